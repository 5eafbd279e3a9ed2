// File access shared by the two faces of the profile functions (Profile.h):
// every call reads the file afresh, and every change replaces the file
// atomically. Internal to compat/.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "compat/IniDocument.h"
#include "compat/Profile.h"
#include "support/Result.h"

namespace compat {

struct LoadedIni {
  bool exists = false;  // a regular file was there and could be read
  IniDocument doc;
  std::string bytes;  // the file as read
  support::Status status;  // why a file that is there was not read (exists = false)
};

// Reads the file a profile file name stands for; a missing file (or "") gives
// exists = false and an empty document, and so does one that cannot be read,
// with the reason in `status`.
LoadedIni LoadProfile(std::string_view file);

// Reads the file, applies the edit and writes the result back atomically,
// unless the bytes did not change and the file existed. A missing file is
// created (its directory must exist). "" fails with AccessDenied; a file that
// cannot be read, or a result over the size limit, fails and changes nothing.
support::Status EditProfile(std::string_view file, const std::function<void(IniDocument&)>& edit);

// Value rules shared by both faces.
std::string StripQuotes(std::string value);
// A default as Windows uses it: trailing blanks and surrounding quotes removed.
std::string ProfileDefault(std::string_view defaultValue);
// Leading decimal digits with an optional sign, modulo 2^32; "" -> the default.
std::uint32_t ParseProfileInt(std::string_view text, int defaultValue);

}  // namespace compat
