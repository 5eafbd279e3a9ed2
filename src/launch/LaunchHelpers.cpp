/*
 * Helpers shared by the side-program launchers: Windows-style paths are mapped to native ones
 * before any file check, shell opens and process starts go through the compat shell and process
 * tables, and workstation settings are read from the parameter pool of the read-only practice
 * database. WaitForWindow polls a window lookup against a started process and a deadline.
 */
#include "launch/LaunchHelpers.h"

#include <filesystem>
#include <thread>

#include "compat/PathMap.h"
#include "compat/Process.h"
#include "compat/WindowTable.h"
#include "frame/FremdProg.h"
#include "frame/WorkstationSwitch.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"

namespace launch {

std::string InFolder(std::string folder, const std::string& file) {
  frame::AppendBackslash(folder);
  return folder + file;
}

bool DirExistsWin(const std::string& path) {
  std::error_code ec;
  // An empty path is false before mapping, and a file-system error counts as no folder.
  return !path.empty() && std::filesystem::is_directory(compat::MapPath(path), ec);
}

bool ShellOpen(const std::string& target, const std::string& parameters) {
  return compat::Shell().Execute("open", target, parameters, {}).ok();
}

std::shared_ptr<compat::IProcess> Start(const std::string& commandLine, const std::string& directory) {
  auto process = compat::Processes().Start(compat::ProcessStart{commandLine, directory});
  // A failed start yields null, and its error is dropped.
  return process ? *process : nullptr;
}

bool WaitForWindow(compat::IProcess& process, const char* className, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (compat::FindWindow(className, nullptr)) return true;
    // The window is checked before the process end, so a window that appears just as the program
    // exits still counts; with the 500 ms sleep, the deadline can be overrun by up to about half a
    // second.
    if (process.Wait(std::chrono::milliseconds(0)) || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

std::string WorkstationValue(const std::string& prefix) {
  // A closed database gives an empty value without opening a pool.
  if (!dbDatabaseRO.IsOpen()) return {};
  CZParPool pool(dbDatabaseRO);
  std::string value;
  return pool.RestoreParam(0, frame::WorkstationSwitchName(prefix), value) ? value : std::string();
}

bool IsPlainFileName(const std::string& name) {
  // Rejects ".", ".." and any name containing a backslash, slash or colon; e.g. "Implantate.pps"
  // passes, "..\\x" and "C:x" do not.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace launch
