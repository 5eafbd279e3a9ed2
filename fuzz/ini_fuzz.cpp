// The INI reader and writer on arbitrary bytes: the document writes back the
// bytes it read, enumerations stay consistent, a written value reads back, a
// deleted key or section is gone, and the buffer functions never write past
// the buffer (ASan) and end every answer with NUL.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "compat/IniDocument.h"
#include "compat/Profile.h"
#include "FuzzCheck.h"

using compat::IniDocument;

namespace {

// Gives the form a written value should read back as: leading blanks are dropped one by one, then
// TrimIni is applied to the rest.
std::string ReadBack(std::string_view value) {
  while (!value.empty() && compat::IsIniBlank(value.front())) value.remove_prefix(1);
  return std::string(compat::TrimIni(value));
}

// One file per process, since the pid is in its name; the path is built on the first call and
// reused by every later run.
const std::string& TempIni() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("ini_fuzz_" + std::to_string(getpid()) + ".ini")).string();
  return path;
}

void CheckBufferFunctions(const std::string& bytes, const std::string& section, const std::string& key,
                          std::uint32_t size) {
  // If the file cannot be opened, the reads below see whatever the file already held.
  if (std::FILE* f = std::fopen(TempIni().c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Exactly sized heap buffers, so ASan sees any byte written past the end.
  std::string buf(size, '\xCC');
  // A size of 0 passes a null buffer, so each function must return 0 without writing anything.
  char* b = size ? buf.data() : nullptr;
  std::uint32_t n = compat::GetPrivateProfileString(section.c_str(), key.c_str(), "d", b, size, TempIni().c_str());
  // For example, with size 8 the value may fill at most 7 bytes, and buf[n] must then be the NUL.
  Check(size == 0 ? n == 0 : n < size && buf[n] == '\0', "value fits and ends with NUL");
  // A null key asks for the section's key list instead of one value.
  n = compat::GetPrivateProfileString(section.c_str(), nullptr, "d", b, size, TempIni().c_str());
  Check(size == 0 || n < size, "key list fits");
  // Here a size of 0 passes the empty string's data instead of null.
  n = compat::GetPrivateProfileSection(section.c_str(), b ? b : buf.data(), size, TempIni().c_str());
  Check(size == 0 || (n < size && buf[n] == '\0'), "section list ends with NUL");
  n = compat::GetPrivateProfileSectionNames(b, size, TempIni().c_str());
  Check(size == 0 || (n < size && buf[n] == '\0'), "section names end with NUL");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  std::string section = fdp.ConsumeRandomLengthString(16);
  std::string key = fdp.ConsumeRandomLengthString(16);
  std::string value = fdp.ConsumeRandomLengthString(32);
  // Section and key take up to 16 bytes and the value up to 32; whatever is left becomes the INI
  // text.
  std::uint32_t bufSize = fdp.ConsumeIntegralInRange<std::uint32_t>(0, 64);
  std::string bytes = fdp.ConsumeRemainingBytesAsString();

  IniDocument doc = IniDocument::Parse(bytes);
  Check(doc.Serialize() == bytes, "parse and serialize give the same bytes");
  auto names = doc.SectionNames();
  for (const auto& n : names) Check(doc.HasSection(n) && doc.KeyNames(n).has_value(), "listed section is found");
  doc.FindValue(section, key);
  doc.SectionLines(section);

  // Names holding a NUL are skipped, since the C-string calls would cut them short.
  if (section.find('\0') == std::string::npos && key.find('\0') == std::string::npos)
    CheckBufferFunctions(bytes, section, key, bufSize);

  if (IniDocument::IsWritableSection(section) && IniDocument::IsWritableEntry(key, value)) {
    // The edit goes to a copy, so `names` still lists the sections of the unedited document.
    IniDocument edited = doc;
    edited.SetValue(section, key, value);
    IniDocument reread = IniDocument::Parse(edited.Serialize());
    Check(reread.FindValue(section, key) == ReadBack(value), "a written value reads back");
    for (const auto& n : names) Check(reread.HasSection(n), "no section lost by a write");
    reread.DeleteKey(section, key);
    // Each removal is checked after serializing and parsing again, so it must survive a round
    // trip.
    Check(!IniDocument::Parse(reread.Serialize()).FindValue(section, key), "a deleted key is gone");
    reread.DeleteSection(section);
    Check(!IniDocument::Parse(reread.Serialize()).HasSection(section), "a deleted section is gone");
  }
  return 0;
}
