/*
 * Builds letters from templates in the database-held "rtfvorlagen" folder. MakeLetter resolves the
 * template with TemplatePath, loads it, replaces placeholders through FillTemplate, which escapes
 * each value with RtfText, and saves the result. ShowRTFFile writes to a fresh name from
 * TempLetterPath, and LetterHandOff describes the journal entry made before the letter is opened.
 */
#include "documents/RtfLetter.h"

#include <filesystem>
#include <system_error>

#include "compat/PathMap.h"
#include "host/KtFiles.h"
#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "support/CodePage.h"

namespace documents {

support::Result<std::string> TemplatePath(std::string_view templateName) {
  if (templateName.empty()) return support::MakeError(support::Errc::InvalidArgument, "no template named");
  size_t start = 0;
  // Checks each component between '\' or '/' separators. "a\..\b" and "../x" are refused, while
  // "..x" and "a..b" pass. The last component has no separator after it, and substr with npos
  // takes the rest of the name.
  for (;;) {
    size_t end = templateName.find_first_of("\\/", start);
    if (templateName.substr(start, end == std::string_view::npos ? end : end - start) == "..")
      return support::MakeError(support::Errc::InvalidArgument,
                                "template outside the template folder: " + support::AnsiToUtf8(templateName));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return GetMoxDataPath() + "rtfvorlagen\\" + std::string(templateName);
}

std::string RtfText(std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\r' || c == '\n') {
      // A CR LF pair becomes one "\line ", so "a\r\nb" gives "a\line b", while "a\n\nb" gives two
      // breaks.
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      out += "\\line ";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 0x80) {
      // A byte from 0x80 up is written as its hex value: CP1252 "Ä" (0xC4) becomes "\'c4".
      out += "\\'";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c >= 0x20) {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string FillTemplate(std::string text, const CMapStringToString& values) {
  for (const auto& [placeholder, value] : values.Entries()) {
    if (placeholder.empty()) continue;
    const std::string rtf = RtfText(value);
    // The search resumes after the inserted text. A placeholder "$N" with value "x$N" turns "$N"
    // into "x$N" once instead of looping. A later entry still searches the whole text, inserted
    // values included.
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + rtf.size()))
      text.replace(at, placeholder.size(), rtf);
  }
  return text;
}

support::Status MakeLetter(std::string_view templateName, const CMapStringToString& values,
                           const std::string& outputPath) {
  auto path = TemplatePath(templateName);
  if (!path) return path.error();
  std::string text;
  // The template is read through the database file layer, so a database-held template is found.
  if (!LoadTextFileDB(*path, text))
    return support::MakeError(support::Errc::NotFound, "template " + support::AnsiToUtf8(*path) +
                                                           " cannot be read: " + GetLastDBFileError());
  if (!SaveTextFileDB(outputPath, FillTemplate(std::move(text), values)))
    return support::MakeError(support::Errc::Io, "letter " + support::AnsiToUtf8(outputPath) +
                                                     " cannot be saved: " + GetLastDBFileError());
  return {};
}

host::audit::HandOff LetterHandOff(std::string_view templateName) {
  // No patient key is filled in. The entry is flagged as carrying identity and address data.
  return {"word processor", "letter " + std::string(templateName), {}, host::audit::kIdentity | host::audit::kAddress};
}

support::Result<std::string> TempLetterPath() {
  // GetTempFilePath hands back a name in the temp folder, reserved by an empty file there.
  std::string name = GetTempFilePath("", "moxfremd");
  if (name.empty()) return support::MakeError(support::Errc::Io, "no temporary file name");
  // The name is ours now; the empty ".tmp" file that reserved it would stay
  // behind for good, since the letter is written under ".rtf".
  std::error_code ec;
  // A failed removal is ignored through `ec`: the name is still usable.
  std::filesystem::remove(compat::MapPath(name), ec);
  // "…\moxAB12.tmp" becomes "…\moxAB12.rtf".
  return CPath(name).RenameExtension(".rtf").Get();
}

}  // namespace documents
