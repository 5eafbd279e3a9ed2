// The calling thread's last error, as GetLastError/SetLastError keep it, for
// the Win32-shaped functions of compat/ whose callers may look at it. Values
// are the Win32 error numbers. Functions set it only where Windows does; a
// caller must not rely on it after a successful read (Windows versions differ).
#pragma once
#include <cstdint>

namespace compat {

std::uint32_t GetLastError();
void SetLastError(std::uint32_t error);

constexpr std::uint32_t ERROR_SUCCESS = 0;
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_INVALID_DATA = 13;
constexpr std::uint32_t ERROR_BAD_LENGTH = 24;
constexpr std::uint32_t ERROR_WRITE_FAULT = 29;
constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_MORE_DATA = 234;

}  // namespace compat
