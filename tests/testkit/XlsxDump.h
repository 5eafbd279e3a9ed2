// Reads an .xlsx file with a reader we did not write (Debian's
// python3-openpyxl) and gives it as lines, so tests see what any program
// reading the file sees:
//   sheet NAME
//   width COLUMN CHARACTERS            (as declared: the file's padding taken off)
//   cell REF VALUE FORMAT FONT FILL    (tab-separated; VALUE "n:1234.56" or
//                                       "s:text"; FONT "name,size,b,u,RRGGBB";
//                                       FILL "RRGGBB" or "-")
#pragma once
#include <filesystem>
#include <string>

namespace testkit {

// The lines above, or "error: ..." when the file cannot be read.
std::string DumpXlsx(const std::filesystem::path& file);

}  // namespace testkit
