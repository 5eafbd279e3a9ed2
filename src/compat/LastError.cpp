/*
 * Keeps one last-error value per thread, starting at ERROR_SUCCESS in every new thread.
 */
#include "compat/LastError.h"

namespace compat {
namespace {
thread_local std::uint32_t t_lastError = ERROR_SUCCESS;
}

std::uint32_t GetLastError() { return t_lastError; }
void SetLastError(std::uint32_t error) { t_lastError = error; }

}  // namespace compat
