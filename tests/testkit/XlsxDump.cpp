#include "testkit/XlsxDump.h"

#include <sys/wait.h>

#include <cstdio>

#include "testkit/TestRoot.h"

namespace testkit {
namespace {

constexpr const char* kScript = R"PY(
import sys, openpyxl
try:
    wb = openpyxl.load_workbook(sys.argv[1])
except Exception as e:
    print("error: %s" % e); sys.exit(0)
ws = wb.active
print("sheet " + ws.title)
for key in sorted(ws.column_dimensions, key=lambda k: (len(k), k)):
    d = ws.column_dimensions[key]
    if d.customWidth:
        print("width %s %g" % (key, round(d.width - 0.7109375, 2)))
def rgb(c):
    if c is None or c.rgb is None or not isinstance(c.rgb, str): return "-"
    return c.rgb[-6:]
for row in ws.iter_rows():
    for c in row:
        if c.value is None: continue
        v = ("n:%r" % c.value) if isinstance(c.value, (int, float)) else "s:" + str(c.value)
        f = c.font
        font = "%s,%g,%d,%d,%s" % (f.name, f.sz or 0, 1 if f.b else 0, 1 if f.u else 0, rgb(f.color))
        fill = rgb(c.fill.fgColor) if c.fill and c.fill.fill_type == "solid" else "-"
        print("cell\t%s\t%s\t%s\t%s\t%s" % (c.coordinate, v, c.number_format, font, fill))
)PY";

}  // namespace

std::string DumpXlsx(const std::filesystem::path& file) {
  const auto script = file.parent_path() / "dump_xlsx.py";
  WriteFileBytes(script, kScript);
  const std::string cmd = "timeout 60 /usr/bin/python3 '" + script.string() + "' '" + file.string() + "' 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "error: cannot run python3";
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int st = pclose(p);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return "error: python3 ended with " + std::to_string(st) + ": " + out;
  return out;
}

}  // namespace testkit
