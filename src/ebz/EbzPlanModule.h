// Stand-in for the host's plan modules: between FillAntrag and AntragsEnde a
// plan module writes the plan-specific content of the document. This one
// writes a small block from the plan record in the module namespace of the
// document kind, enough to carry a plan through the procedure.
#pragma once
#include <string>

class CEplanAntrag;

namespace ebz {

// Writes <kind:Plan> with the plan's number, date, description and amount.
// False when the plan record is missing or the writer failed.
bool WritePlanBlock(CEplanAntrag& rec, const std::string& patNr, const std::string& planNr,
                    const std::string& nachrichtentyp);

}  // namespace ebz
