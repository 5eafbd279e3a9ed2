/*
 * Appends one line per plan-module opening to planmodules.log, two folders above the shared object
 * that holds this code. dladdr finds that object's path from the address of a static inside it.
 * Each number passes through Field first, which keeps at most 31 characters.
 */
#define _GNU_SOURCE
#include "PlanModuleLog.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

static const int g_anchor = 0;

/* A number as a log field: digits and blanks only, anything else as "?". */
static void Field(char* out, size_t size, const char* text) {
  size_t n = 0;
  /* Null reads as empty. Each non-digit becomes '?', and the text is cut at size - 1 characters. */
  for (const char* p = text ? text : ""; *p && n + 1 < size; ++p) out[n++] = (*p >= '0' && *p <= '9') ? *p : '?';
  out[n] = '\0';
}

void PlanModuleLog(const char* module, const char* entry, const char* patNr, const char* planNr) {
  Dl_info info;
  if (!dladdr(&g_anchor, &info) || !info.dli_fname) return;
  char path[4096];
  snprintf(path, sizeof path, "%s", info.dli_fname);
  /* For example, /ws/plugins/libx.so loses /libx.so and then /plugins, leaving /ws. */
  for (int up = 0; up < 2; ++up) {
    char* slash = strrchr(path, '/');
    if (!slash) return;
    *slash = '\0';
  }
  strncat(path, "/planmodules.log", sizeof path - strlen(path) - 1);
  char pat[32], plan[32];
  Field(pat, sizeof pat, patNr);
  Field(plan, sizeof plan, planNr);
  FILE* log = fopen(path, "a");
  if (!log) return;
  fprintf(log, "%s %s patient=%s plan=%s\n", module, entry, pat, plan);
  fclose(log);
}
