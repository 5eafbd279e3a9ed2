// The calling thread's last error, as GetLastError/SetLastError keep it, for
// the Win32-shaped functions of compat/ whose callers may look at it. Values
// are the Win32 error numbers. Functions set it only where Windows does; a
// caller must not rely on it after a successful read (Windows versions differ).
#pragma once
#include <cstdint>

namespace compat {

std::uint32_t GetLastError();
void SetLastError(std::uint32_t error);

// The Win32 error numbers, all of them in this one place. Signed like
// Windows' own constants (long literals), so they compare and convert without
// sign warnings both to the DWORD of GetLastError and to the LONG status the
// registry functions return (and deduce as the latter).
constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
constexpr std::int32_t ERROR_INVALID_DATA = 13;
constexpr std::int32_t ERROR_BAD_LENGTH = 24;
constexpr std::int32_t ERROR_WRITE_FAULT = 29;
constexpr std::int32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::int32_t ERROR_NOT_SUPPORTED = 50;
constexpr std::int32_t ERROR_FILE_EXISTS = 80;
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::int32_t ERROR_MOD_NOT_FOUND = 126;
constexpr std::int32_t ERROR_PROC_NOT_FOUND = 127;
constexpr std::int32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr std::int32_t ERROR_FILE_TOO_LARGE = 223;   // over the size limit of its kind of file
constexpr std::int32_t ERROR_MORE_DATA = 234;
constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
constexpr std::int32_t ERROR_DIRECTORY = 267;
constexpr std::int32_t ERROR_BADDB = 1009;        // a hive file that cannot be read
constexpr std::int32_t ERROR_CANTWRITE = 1013;    // a hive file that cannot be written
constexpr std::int32_t ERROR_KEY_DELETED = 1018;  // the open key was deleted meanwhile
constexpr std::int32_t ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr std::int32_t ERROR_SERVICE_DATABASE_LOCKED = 1055;
constexpr std::int32_t ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr std::int32_t ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr std::int32_t ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
constexpr std::int32_t ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr std::int32_t ERROR_SERVICE_NOT_FOUND_MACHINE = 1722;  // RPC server unavailable: another machine

}  // namespace compat
