/* Stand-ins for the host's plan modules opened after a received EBZ
   document: each entry records that it was opened (PlanModuleLog.h). One
   source, built once per module with PLANMODULE_KFO, _KBR or _PAR. */
#include "PlanModuleLog.h"

#if defined(PLANMODULE_KFO)
PLANMODULE_EXPORT void MoxStartKFOPlan2(const char* patNr, const char* planNr) {
  PlanModuleLog("moxkfoplan", "MoxStartKFOPlan2", patNr, planNr);
}
#elif defined(PLANMODULE_KBR)
PLANMODULE_EXPORT void MoxStartKbrPlanWithNr(const char* patNr, const char* planNr) {
  PlanModuleLog("MoxKbr", "MoxStartKbrPlanWithNr", patNr, planNr);
}
#elif defined(PLANMODULE_PAR)
PLANMODULE_EXPORT void MoxPaPlan(const char* patNr, const char* planNr) {
  PlanModuleLog("MoxPaPlan", "MoxPaPlan", patNr, planNr);
}
/* Told when a UPT extension application went out. */
PLANMODULE_EXPORT void SetUPTVerlaengerungsAntragVersendet(const char* patNr, const char* planNr) {
  PlanModuleLog("MoxPaPlan", "SetUPTVerlaengerungsAntragVersendet", patNr, planNr);
}
#endif
