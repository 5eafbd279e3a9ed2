// An insurer's answer or error document from outside into both readers:
// whatever the bytes, each gives one of its documented codes (and records
// it), never crashes, hangs or reads another file, and a finding it accepts
// has exactly three parts.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCheck.h"
#include "compat/Services.h"
#include "moxfremd/EplanAntrag.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Root() {
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("ebz_answer_fuzz_" + std::to_string(getpid()));
    fs::create_directories(r / "drive_c" / "In");
    compat::Services services = compat::CurrentServices();
    services.root = r;
    compat::SetServices(services);
    return r;
  }();
  return root;
}

bool OneOf(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(Root() / "drive_c" / "In" / "a.xml", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CEplanAntrag rec;
  CEBZAntwort antwort;
  const int a = rec.ReadEBZAntwort("C:\\In\\a.xml", antwort);
  Check(OneOf(a, {0, 7, 8, 9, 12}), "ReadEBZAntwort gives a documented code");
  Check(rec.m_nError == a, "ReadEBZAntwort records its code");
  for (const auto& befund : antwort.m_Befunde) Check(befund.size() == 3, "a finding has three parts");
  Check(a == 0 || antwort.m_sAntragsnummer.empty(), "a refused answer fills nothing");
  CEBZFehler fehler;
  const int f = rec.ReadEBZFehler("C:\\In\\a.xml", fehler);
  Check(OneOf(f, {0, 9, 10, 11, 12}), "ReadEBZFehler gives a documented code");
  Check(f == 0 || fehler.m_sFehlertext.empty(), "a refused error document fills nothing");
  Check((a == 12) == (f == 12), "both readers agree on an unreadable file");
  return 0;
}
