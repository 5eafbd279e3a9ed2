/* The host's information module as the demo workstation has it: the newer
 * appointment calendar is in use unless the environment says
 * MOXINFO_TIMER_G3=0 (so a demo can show the older settings too). */
#include <stdlib.h>
#include <string.h>

#define MOX_EXPORT __attribute__((visibility("default")))

MOX_EXPORT int MoxUseTimerG3(void) {
  const char* value = getenv("MOXINFO_TIMER_G3");
  return value && strcmp(value, "0") == 0 ? 0 : 1;
}
