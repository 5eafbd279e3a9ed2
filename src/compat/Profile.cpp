// The C++ face of the profile functions.
#include "compat/Profile.h"

#include "compat/IniDocument.h"
#include "compat/PathMap.h"
#include "compat/ProfileFile.h"

namespace fs = std::filesystem;
using support::Errc;
using support::MakeError;
using support::Status;

namespace compat {
namespace {

// The InvalidArgument status every write check returns; `what` names the part that was rejected.
Status InvalidName(std::string_view what) {
  return MakeError(Errc::InvalidArgument, std::string(what) + " cannot be written to an INI file (line break, NUL or structure character)");
}

}  // namespace


namespace profile {

// Loads the file anew on each call. A missing file and a missing key both give nullopt, and a
// found value is passed through StripQuotes.
std::optional<std::string> ReadValue(std::string_view file, std::string_view section, std::string_view key) {
  LoadedIni ini = LoadProfile(file);
  if (!ini.exists) return std::nullopt;
  auto v = ini.doc.FindValue(section, key);
  if (!v) return std::nullopt;
  return StripQuotes(std::move(*v));
}


// The fallback passes through ProfileDefault rather than being returned as given.
std::string ReadString(std::string_view file, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
  auto v = ReadValue(file, section, key);
  return v ? *v : ProfileDefault(defaultValue);
}


namespace {

// Trims both names, joins them with '\n' and uppercases them byte by byte, so (" Main ", "Key")
// and ("MAIN", "key") both become "MAIN\nKEY".
std::string SnapshotKey(std::string_view section, std::string_view key) {
  std::string k(TrimIni(section));
  k += '\n';
  k += TrimIni(key);
  for (char& c : k) c = ToUpperAnsi(c);
  return k;
}

}  // namespace

// Reads the file once; later reads never touch the file again, so writes made after construction
// are not seen.
Snapshot::Snapshot(std::string_view file) {
  LoadedIni ini = LoadProfile(file);
  ini.doc.ForEachValue([this](const std::string& section, const std::string& key, const std::string& value) {
    m_values.emplace(SnapshotKey(section, key), value);  // the first key of a name wins
  });
}

// Applies the same StripQuotes and ProfileDefault steps as the free ReadString.
std::string Snapshot::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  auto it = m_values.find(SnapshotKey(section, key));
  return it != m_values.end() ? StripQuotes(it->second) : ProfileDefault(defaultValue);
}

// A missing value reaches ParseProfileInt as an empty string, and that function decides when the
// default applies.
std::uint32_t ReadInt(std::string_view file, std::string_view section, std::string_view key, int defaultValue) {
  auto v = ReadValue(file, section, key);
  return ParseProfileInt(v ? *v : std::string(), defaultValue);
}

std::vector<std::string> SectionNames(std::string_view file) {
  return LoadProfile(file).doc.SectionNames();
}

std::vector<std::string> KeyNames(std::string_view file, std::string_view section) {
  // A missing section gives an empty list, just as a section without keys does.
  return LoadProfile(file).doc.KeyNames(section).value_or(std::vector<std::string>{});
}

std::vector<std::string> SectionLines(std::string_view file, std::string_view section) {
  return LoadProfile(file).doc.SectionLines(section).value_or(std::vector<std::string>{});
}

bool HasSection(std::string_view file, std::string_view section) {
  return LoadProfile(file).doc.HasSection(section);
}

// Reports only the status from loading the file.
Status CheckFile(std::string_view file) { return LoadProfile(file).status; }

Status WriteString(std::string_view file, std::string_view section, std::string_view key, std::string_view value) {
  // Each check runs before EditProfile, so rejected input never touches the file.
  if (!IniDocument::IsWritableSection(section)) return InvalidName("section name");
  if (!IniDocument::IsWritableEntry(key, value)) return InvalidName("key or value");
  return EditProfile(file, [&](IniDocument& doc) { doc.SetValue(section, key, value); });
}

Status DeleteKey(std::string_view file, std::string_view section, std::string_view key) {
  if (!IniDocument::IsWritableSection(section)) return InvalidName("section name");
  if (!IniDocument::IsWritableKey(key)) return InvalidName("key");
  return EditProfile(file, [&](IniDocument& doc) { doc.DeleteKey(section, key); });
}

Status DeleteSection(std::string_view file, std::string_view section) {
  if (!IniDocument::IsWritableSection(section)) return InvalidName("section name");
  return EditProfile(file, [&](IniDocument& doc) { doc.DeleteSection(section); });
}

Status WriteSection(std::string_view file, std::string_view section, const std::vector<std::string>& lines) {
  if (!IniDocument::IsWritableSection(section)) return InvalidName("section name");
  // An empty line is rejected as well as a line the document cannot write.
  for (const auto& l : lines)
    if (l.empty() || !IniDocument::IsWritableSectionLine(l)) return InvalidName("section line");
  return EditProfile(file, [&](IniDocument& doc) { doc.ReplaceSection(section, lines); });
}

}  // namespace profile
}  // namespace compat
