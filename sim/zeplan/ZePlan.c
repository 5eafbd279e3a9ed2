/* MoxZePlan: the plan module's findings for the patient advisor, and its
 * opening after a received EBZ document (MoxZePlanEBZ, recorded in the
 * root's planmodules.log).
 *
 *   int MakeOvBefund(const char* patNr, const char* text, char* befund, int size)
 *
 * `text` lists teeth with their codes, separated by blanks: "18x 26p 36x"
 * (two-digit tooth number, one code character). The findings are 32 codes,
 * upper jaw 18..11, 21..28, then lower jaw 48..41, 31..38, blank where
 * nothing is given. Returns 1 and fills `befund` (32 characters and a NUL,
 * so `size` must be at least 33); 0 for anything it cannot read. */
#include <string.h>

#include "../planmodules/PlanModuleLog.h"

#if defined(__GNUC__)
#define EXPORT __attribute__((visibility("default")))
#else
#define EXPORT
#endif

static int Position(int quadrant, int tooth) {
  if (tooth < 1 || tooth > 8) return -1;
  switch (quadrant) {
    case 1: return 8 - tooth;
    case 2: return 7 + tooth;
    case 4: return 16 + 8 - tooth;
    case 3: return 23 + tooth;
    default: return -1;
  }
}

EXPORT int MakeOvBefund(const char* patNr, const char* text, char* befund, int size) {
  (void)patNr;
  if (!text || !befund || size < 33) return 0;
  memset(befund, ' ', 32);
  befund[32] = '\0';
  for (const char* p = text; *p;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    if (p[0] < '1' || p[0] > '4' || p[1] < '1' || p[1] > '8' || !p[2] || p[2] == ' ') return 0;
    int at = Position(p[0] - '0', p[1] - '0');
    if (at < 0) return 0;
    befund[at] = p[2];
    p += 3;
  }
  return 1;
}

EXPORT void MoxZePlanEBZ(const char* patNr, const char* planNr) {
  PlanModuleLog("moxzeplan", "MoxZePlanEBZ", patNr, planNr);
}
