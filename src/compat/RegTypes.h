// The Win32 scalar types and registry constants that the registry stand-in
// (Registry.h) and its callers use. Values are the Windows ones, so code ported
// from the system compares against the numbers it always did.
#pragma once
#include <cstdint>

#include "compat/LastError.h"

namespace compat {

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BYTE = unsigned char;
using REGSAM = std::uint32_t;

// The ERROR_* statuses the registry functions return: compat/LastError.h.

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;  // accepted, no effect: there is one view
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;  // accepted, no effect
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

}  // namespace compat
