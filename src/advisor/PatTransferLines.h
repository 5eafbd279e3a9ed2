// CPatTransfer as name=value lines for the CLI: the members the answer file
// can set, then each head's values with plan items one a line ("plan" and
// "plan1" per item as "KEY,TEXT").
#pragma once
#include <string>
#include <utility>
#include <vector>

class CPatTransfer;

namespace advisor {

std::vector<std::pair<std::string, std::string>> TransferLines(const CPatTransfer& transfer);

}  // namespace advisor
