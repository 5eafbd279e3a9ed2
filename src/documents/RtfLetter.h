// Letters from RTF templates: the template folder, RTF text for values, and
// the filling rule (see ShowRTFFileEx in moxfremd/Documents.h).
#pragma once
#include <string>
#include <string_view>

#include "host/audit/HandOff.h"
#include "moxfremd/Documents.h"
#include "support/Result.h"

namespace documents {

// The template's Windows path: <data path>rtfvorlagen\<name>. InvalidArgument
// for an empty name or one with a ".." component (a template never lies
// outside the template folder).
support::Result<std::string> TemplatePath(std::string_view templateName);

// `value` (CP1252) as RTF text: "\" "{" "}" escaped, bytes from 0x80 as
// "\'hh", line breaks (CR LF, CR or LF) as "\line ", tabs as "\tab ", other
// control characters left out.
std::string RtfText(std::string_view value);

// Replaces, entry by entry in the map's order, every occurrence of the
// placeholder by the value as RTF text. One pass per entry from left to right
// that goes on after each inserted value, so a value holding its own
// placeholder is inserted once, while a later entry still finds its
// placeholder inside an earlier value. Empty placeholders are skipped.
std::string FillTemplate(std::string text, const CMapStringToString& values);

// Loads the template, fills it and saves the letter at `outputPath`
// (database-held under the data path). NotFound when the template cannot be
// read; Io when the letter cannot be saved.
support::Status MakeLetter(std::string_view templateName, const CMapStringToString& values,
                           const std::string& outputPath);

// The journal entry of a letter opened in the word processor: the letter's
// values name no patient key, so the entry names the template (patient left
// empty) and the address data a letter carries.
host::audit::HandOff LetterHandOff(std::string_view templateName);

// A fresh temporary name for a letter: "<temp>\mox<4 hex>.rtf".
support::Result<std::string> TempLetterPath();

}  // namespace documents
