#include "host/MoxStrings.h"

#include "compat/ModuleState.h"
#include "support/CodePage.h"

// Texts are looked up in the current resource module's string table, as the
// framework's LoadString does: an export that loads its texts switches to
// this library's resources first (compat/ModuleState.h).
bool LoadMoxString(unsigned id, std::string& text) {
  return compat::FindResourceString(compat::AfxGetResourceHandle(), id, text);
}

std::string LoadMoxString(unsigned id) {
  std::string text;
  LoadMoxString(id, text);
  return text;
}

namespace host {

bool RegisterMoxString(unsigned id, std::string_view utf8Text) {
  return compat::AddResourceString(compat::LibraryResourceHandle(), id, support::Utf8ToAnsi(utf8Text));
}

}  // namespace host
