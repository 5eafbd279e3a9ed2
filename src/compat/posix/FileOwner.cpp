/*
 * Reads a file's owner and permission bits with stat; a failed stat gives exists false.
 */
#include "compat/posix/FileOwner.h"

#include <sys/stat.h>
#include <unistd.h>

namespace compat::posix {

FileOwnership OwnershipOf(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  return {true, st.st_uid == ::geteuid(), static_cast<unsigned>(st.st_mode & 07777)};
}

}  // namespace compat::posix
