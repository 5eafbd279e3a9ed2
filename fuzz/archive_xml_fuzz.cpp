// The archive integration-file reader on arbitrary bytes: it never crashes or
// leaks, a failed read says why, and a file it accepts saves with every
// document marked and reads back without any patient.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCheck.h"
#include "compat/Services.h"
#include "moxfremd/XMLArchivIntegrationFile.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Root() { return FuzzRoot("archive_xml_fuzz"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(Root() / "drive_c" / "In" / "KTTREFFE.XML", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CXMLArchivIntegrationFile file;
  if (!file.LoadXMLIntegrationFile("C:\\In\\KTTREFFE.XML")) {
    Check(!file.GetLastResult().empty(), "a failed read names its reason");
    Check(file.GetXMLArchivPatients().empty(), "a failed read leaves no patients");
    return 0;
  }
  for (auto& p : file.GetXMLArchivPatients()) {
    for (auto& d : p.documents) {
      Check(!d.newDocType.empty(), "every document has a type");
      d.m_bDelete = true;
    }
  }
  if (!file.SaveXMLIntegrationFile("C:\\In\\saved.xml")) return 0;
  Check(file.GetXMLArchivPatients().empty(), "marked documents and emptied patients are gone");
  CXMLArchivIntegrationFile again;
  Check(again.LoadXMLIntegrationFile("C:\\In\\saved.xml"), "a saved file reads back");
  Check(again.GetXMLArchivPatients().empty(), "no patient survives the removal of all documents");
  return 0;
}
