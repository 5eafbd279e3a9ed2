// Who owns a file: for checks that a key or token file is the user's own.
#pragma once
#include <filesystem>

namespace compat::posix {

struct FileOwnership {
  bool exists = false;
  bool ownedByThisUser = false;  // owner is the effective user of this process
  unsigned mode = 0;             // permission bits (07777)
};

// The owner and mode of `file` (symbolic links followed).
FileOwnership OwnershipOf(const std::filesystem::path& file);

}  // namespace compat::posix
