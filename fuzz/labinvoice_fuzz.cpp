// The lab invoice reader on arbitrary bytes: it never crashes or leaks, a
// failed read always says why, and an invoice it accepts writes out and reads
// back to the same plain text.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "compat/Services.h"
#include "moxfremd/LabRechKZBV.h"
#include "FuzzCheck.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Root() { return FuzzRoot("labinvoice_fuzz"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path native = Root() / "drive_c" / "In" / "r.xml";
  {
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CLabRechKZBV rech;
  if (!rech.FromXMLFile("C:\\In\\r.xml")) {
    Check(!rech.m_ErrorText.empty(), "a failed read names its reason");
    return 0;
  }
  Check(rech.m_FileName == "C:\\In\\r.xml", "file name after a read");
  const std::string text = rech.KlarText();
  if (!rech.ToXMLFile("C:\\In\\w.xml")) return 0;
  CLabRechKZBV wieder;
  Check(wieder.FromXMLFile("C:\\In\\w.xml"), "a written invoice reads back");
  Check(wieder.KlarText() == text, "written and read back unchanged");
  return 0;
}
