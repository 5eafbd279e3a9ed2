// The application number a received document names about itself. Internal
// to src/ebz/.
#pragma once
#include <optional>
#include <string>

namespace ebz {

// "Antragsnummer_Mitteilungsnummer" of the answer (`answer`) or error
// document in `text`, read as ReadEBZAntwort / ReadEBZFehler read it: empty
// when the document names none, no value when the text is no such document.
std::optional<std::string> DocumentAntragsnummer(const std::string& text, bool answer);

}  // namespace ebz
