/* The plan-module stand-ins record every opening in "planmodules.log" of the
   workstation root (the folder above the plug-in folder), one line each:
   "<module> <entry> patient=<number> plan=<number>". */
#pragma once

#define PLANMODULE_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

void PlanModuleLog(const char* module, const char* entry, const char* patNr, const char* planNr);

#ifdef __cplusplus
}
#endif
