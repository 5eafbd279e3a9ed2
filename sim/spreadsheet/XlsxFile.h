// Writes a sheet as an .xlsx file with libxlsxwriter: columns with their
// number format (in the file's notation), width and style, cells with their
// values (a number when the text is one and the cell's format is not text
// "@"), fonts and fills. Texts are converted from CP1252 to UTF-8.
#pragma once
#include <filesystem>
#include <string>

#include "Sheet.h"

namespace sheet {

// Writes `sheet` to `file` through a temporary file beside it, so a failed
// write leaves an existing file as it was. Empty on success, else why not.
std::string WriteXlsx(const Sheet& sheet, const std::filesystem::path& file);

}  // namespace sheet
