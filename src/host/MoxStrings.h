// The library's text resources (string table). A unit that needs a text by id
// registers it next to its use:
//   static const host::MoxStringRegistrar g_s(kIdsDaisyMissing, "DAISY ist nicht eingerichtet!");
// Texts are written in UTF-8 in the source and kept in CP1252.
#pragma once
#include <string>
#include <string_view>

// Loads text `id` of the current resource module (compat/ModuleState.h) into
// `text`; false (text emptied) when it has no such id.
bool LoadMoxString(unsigned id, std::string& text);
// The text of `id`, empty when there is none.
std::string LoadMoxString(unsigned id);

namespace host {

// Registers a text; a second registration of the same id with another text is
// a programming error and keeps the first (reported by RegisterMoxString's result).
bool RegisterMoxString(unsigned id, std::string_view utf8Text);

struct MoxStringRegistrar {
  MoxStringRegistrar(unsigned id, std::string_view utf8Text) { RegisterMoxString(id, utf8Text); }
};

}  // namespace host
