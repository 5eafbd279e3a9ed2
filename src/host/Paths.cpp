#include "host/Paths.h"

#include <filesystem>
#include <vector>

#include "compat/Doctor.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"

namespace {

const char* const kFolders[] = {"Data", "DataRO", "Temp", "HTML", "Doku", "Log", "Lock", "PPTDemos", "Quilon", "KeltoConnect"};

std::string Folder(const char* name) { return std::string("C:\\Mox\\") + name + "\\"; }

support::Status SetUpFolders(const compat::RootSetupOptions&) {
  std::error_code ec;
  for (const char* f : kFolders) {
    auto native = compat::MapPath(Folder(f));
    std::filesystem::create_directories(native, ec);
    if (ec) return support::MakeError(support::Errc::Io, "cannot create " + native.string() + ": " + ec.message(), ec.value());
  }
  return {};
}

const compat::RootSetupRegistrar g_folders(300, "host folders", SetUpFolders);

std::vector<compat::DoctorFinding> CheckFolders() {
  std::vector<std::string> missing;
  for (const char* f : kFolders) {
    std::error_code ec;
    if (!std::filesystem::is_directory(compat::MapPath(Folder(f)), ec)) missing.push_back(Folder(f));
  }
  if (missing.empty()) return {compat::DoctorOk("the suite's folders under C:\\Mox are there")};
  std::string list;
  for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
  return {compat::DoctorFail("missing folders: " + list, "run 'moxfremd init' on this root to make them")};
}

const compat::DoctorCheckRegistrar g_folderCheck("workstation", "folders", CheckFolders);

}  // namespace

std::string GetMoxDataPath() { return Folder("Data"); }
std::string GetMoxDataROPath() { return Folder("DataRO"); }
std::string GetMoxTempPath() { return Folder("Temp"); }
std::string GetMoxHTMLPath() { return Folder("HTML"); }
std::string GetMoxDokuPath() { return Folder("Doku"); }
std::string GetMoxLogPath() { return Folder("Log"); }
std::string GetMoxLockPath() { return Folder("Lock"); }
std::string GetMoxPPTDemosPath() { return Folder("PPTDemos"); }
std::string GetMoxQuilonPath() { return Folder("Quilon"); }
std::string GetMoxKeltoConnectPath() { return Folder("KeltoConnect"); }

bool ContainsMoxDataPath(std::string_view path) {
  std::string data = GetMoxDataPath();
  if (path.size() < data.size()) return false;
  for (size_t i = 0; i < data.size(); ++i) {
    char a = path[i] == '/' ? '\\' : path[i];
    if (compat::ToUpperAnsi(a) != compat::ToUpperAnsi(data[i])) return false;
  }
  return true;
}
