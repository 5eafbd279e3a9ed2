// moxfremd spreadsheet FILE.tsv [--out FILE.xlsx]: a tab-separated list handed
// to the spreadsheet program through CExcelExport. The first line declares
// the columns, "name" or "name:text|integer|decimal" (general without a
// kind); every further line is a row, written by header. The program writes
// the workbook (to FILE.xlsx with --out) and opens it; the file is printed.
// Bad input is refused before the program is started (exit 1, naming the line).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Command.h"
#include "compat/PathMap.h"
#include "moxfremd/ExcelExport.h"
#include "support/CodePage.h"

namespace cli {
namespace {

constexpr const char* kUsage = "spreadsheet: usage: moxfremd spreadsheet FILE.tsv [--out FILE.xlsx]";

struct Table {
  std::vector<std::string> headers;
  std::vector<EnExcelColType> kinds;
  std::vector<std::vector<std::string>> rows;  // CP1252
};

std::vector<std::string> Fields(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(support::Utf8ToAnsi(f));
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

std::string ReadHeader(const std::string& line, Table& t) {
  for (const auto& field : Fields(line)) {
    const auto colon = field.rfind(':');
    const std::string name = field.substr(0, colon), kind = colon == std::string::npos ? "" : field.substr(colon + 1);
    if (name.empty()) return "line 1: a column without a name";
    const auto at = std::find(t.headers.begin(), t.headers.end(), name);
    if (at != t.headers.end()) return "line 1: the column \"" + support::AnsiToUtf8(name) + "\" twice";
    static const std::pair<const char*, EnExcelColType> kinds[] = {
        {"", eExcelColGeneral}, {"text", eExcelColText}, {"integer", eExcelColInteger}, {"decimal", eExcelColDecimal}};
    auto k = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& p) { return kind == p.first; });
    if (k == std::end(kinds)) return "line 1: unknown kind \"" + support::AnsiToUtf8(kind) + "\" (text, integer, decimal)";
    t.headers.push_back(name);
    t.kinds.push_back(k->second);
  }
  return t.headers.empty() ? "line 1: no columns" : "";
}

std::string ReadTable(const std::filesystem::path& file, Table& t) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot read " + file.string();
  std::string line;
  if (!std::getline(in, line)) return file.string() + " is empty";
  if (auto error = ReadHeader(line, t); !error.empty()) return error;
  for (int number = 2; std::getline(in, line); ++number) {
    if (line.empty() || line == "\r") continue;
    t.rows.push_back(Fields(line));
    if (t.rows.back().size() > t.headers.size())
      return "line " + std::to_string(number) + ": more fields than columns";
  }
  return {};
}

// Characters of the widest text of a column (header included), 8 to 60.
int Width(const Table& t, size_t column) {
  size_t width = t.headers[column].size();
  for (const auto& row : t.rows)
    if (column < row.size()) width = std::max(width, row[column].size());
  return static_cast<int>(std::clamp<size_t>(width + 2, 8, 60));
}

int Export(const Table& t, const std::string& out) {
  CExcelExport excel;
  auto failed = [&excel] { return Failure("spreadsheet: " + support::AnsiToUtf8(excel.sGetLastError())); };
  if (!excel.Open()) return failed();
  for (size_t c = 0; c < t.headers.size(); ++c)
    if (!excel.AddColumn(t.headers[c], t.kinds[c], Width(t, c), "", false)) return failed();
  if (!excel.WriteColumnHeader()) return failed();
  for (size_t r = 0; r < t.rows.size(); ++r)
    for (size_t c = 0; c < t.rows[r].size(); ++c)
      if (!excel.WriteCell(t.headers[c], static_cast<int>(r) + 2, t.rows[r][c])) return failed();
  if (!out.empty() && !excel.SaveAs(out)) return failed();
  const std::string file = excel.GetFileName();
  if (!excel.Close(true)) return failed();
  std::cout << support::AnsiToUtf8(file) << "\n";
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  std::string input, out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--out" && i + 1 < args.size() && out.empty())
      out = args[++i];
    else if (input.empty() && !args[i].empty() && args[i][0] != '-')
      input = args[i];
    else
      return UsageError(kUsage);
  }
  if (input.empty()) return UsageError(kUsage);
  Table table;
  if (auto error = ReadTable(input, table); !error.empty()) return Failure("spreadsheet: " + input + ": " + error);
  // The program runs in a folder of its own: a relative file is made absolute here.
  if (!out.empty() && !compat::IsDrivePath(out)) out = std::filesystem::absolute(out).string();
  return Export(table, support::Utf8ToAnsi(out));
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("spreadsheet", "spreadsheet FILE.tsv [--out FILE.xlsx]", cli::Run);
