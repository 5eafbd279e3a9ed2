// Replaces a file's content so that readers see the old or the new bytes,
// never a half-written file: write a temporary beside it, flush it to disk,
// rename it over the target.
#pragma once
#include <filesystem>
#include <string_view>

#include "support/Result.h"

namespace compat::posix {

support::Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace compat::posix
