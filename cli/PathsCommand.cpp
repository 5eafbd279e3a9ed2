// moxfremd paths [--native]: the host folders as name=path lines (Windows
// paths as the library sees them, or with --native the folders on this machine).
#include <iostream>

#include "Command.h"
#include "compat/PathMap.h"
#include "host/Paths.h"
#include "support/CodePage.h"

namespace cli {
namespace {

int RunPaths(const std::vector<std::string>& args) {
  bool native = false;
  for (const auto& a : args) {
    if (a == "--native") native = true;
    else return UsageError("paths: unknown argument '" + a + "' (usage: moxfremd paths [--native])");
  }
  const std::pair<const char*, std::string (*)()> folders[] = {
      {"data", GetMoxDataPath}, {"data-ro", GetMoxDataROPath},   {"temp", GetMoxTempPath},       {"html", GetMoxHTMLPath},
      {"doku", GetMoxDokuPath}, {"log", GetMoxLogPath},          {"lock", GetMoxLockPath},       {"ppt-demos", GetMoxPPTDemosPath},
      {"quilon", GetMoxQuilonPath}, {"keltoconnect", GetMoxKeltoConnectPath}};
  for (const auto& [name, get] : folders) {
    std::string path = get();
    std::cout << name << "=" << (native ? compat::MapPath(path).string() : support::AnsiToUtf8(path)) << "\n";
  }
  return kExitOk;
}

}  // namespace

MOX_CLI_COMMAND("paths", "paths [--native]                   print the host folders as name=path lines", RunPaths);

}  // namespace cli
