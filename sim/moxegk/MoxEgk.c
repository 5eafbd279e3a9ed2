/* Stand-in for the telematics module: answers the practice's KIM address
   from its settings file "moxegk.ini" beside the library:

     [KIM]
     Adresse=praxis@example.kim.telematik

   An empty or missing address answers nothing (the caller then knows no
   address). Signing is in MoxEgkSign.cpp, KIM sending and receiving in
   MoxEgkKim.cpp. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "MoxEgkSettings.h"

static void Trim(char* text) {
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '\t'))
    text[--n] = '\0';
  size_t start = 0;
  while (text[start] == ' ' || text[start] == '\t') ++start;
  memmove(text, text + start, strlen(text + start) + 1);
}

static const int g_anchor = 0;

int MoxEgkPluginDir(char* dir, size_t size) {
  Dl_info info;
  if (!dladdr(&g_anchor, &info) || !info.dli_fname) return 0;
  snprintf(dir, size, "%s", info.dli_fname);
  char* slash = strrchr(dir, '/');
  if (!slash) return 0;
  *slash = '\0';
  return 1;
}

int MoxEgkReadSetting(const char* section, const char* key, char* value, size_t size) {
  char path[4096];
  if (!MoxEgkPluginDir(path, sizeof path - 16)) return 0;
  strcat(path, "/moxegk.ini");
  FILE* file = fopen(path, "rb");
  if (!file) return 0;
  char line[1024];
  int inSection = 0, found = 0;
  while (!found && fgets(line, sizeof line, file)) {
    Trim(line);
    if (line[0] == '[') {
      char* end = strchr(line, ']');
      if (end) *end = '\0';
      inSection = strcasecmp(line + 1, section) == 0;
      continue;
    }
    char* eq = strchr(line, '=');
    if (!inSection || !eq) continue;
    *eq = '\0';
    Trim(line);
    if (strcasecmp(line, key) != 0) continue;
    char* v = eq + 1;
    Trim(v);
    snprintf(value, size, "%s", v);
    found = 1;
  }
  fclose(file);
  return found;
}

/* The practice's KIM address for the telematics client. Writes it with a
   terminating NUL into buffer when it fits and returns its length (0: none);
   a length of size or more asks for a larger buffer. */
MOXEGK_EXPORT int MoxGetKIMMailAddressEBZEAU(const char* clientId, int kind, char* buffer, int size) {
  (void)clientId;
  (void)kind;
  char address[1024] = "";
  if (!MoxEgkReadSetting("KIM", "Adresse", address, sizeof address)) address[0] = '\0';
  const int length = (int)strlen(address);
  if (buffer && size > length) memcpy(buffer, address, (size_t)length + 1);
  return length;
}
