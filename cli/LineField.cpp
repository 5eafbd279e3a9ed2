#include "Command.h"
#include "support/CodePage.h"
#include "support/LineEscape.h"

namespace cli {

std::string LineField(const std::string& ansi) { return support::AnsiToUtf8(support::EscapeLineField(ansi)); }

}  // namespace cli
