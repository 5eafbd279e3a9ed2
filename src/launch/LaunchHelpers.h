// What the side-program launchers share: paths, the shell, the process start
// with a folder, and waiting for a program's window.
#pragma once
#include <chrono>
#include <memory>
#include <string>

namespace compat {
class IProcess;
}

namespace launch {

// `folder` with a backslash, then `file`.
std::string InFolder(std::string folder, const std::string& file);
bool DirExistsWin(const std::string& path);
// Shell "open" of a file or URL; false when it cannot be opened.
bool ShellOpen(const std::string& target, const std::string& parameters = {});
// Starts a command line in `directory` (empty: ours); null when it fails.
std::shared_ptr<compat::IProcess> Start(const std::string& commandLine, const std::string& directory = {});
// Looks every 500 ms for a window of `className` until one exists (true),
// the process ends or `timeout` runs out (false).
bool WaitForWindow(compat::IProcess& process, const char* className, std::chrono::milliseconds timeout);
// The text value of a parameter-pool entry of this workstation (group 0,
// "prefix%03d"); empty when missing or the database is closed.
std::string WorkstationValue(const std::string& prefix);
// A name for a file in a fixed folder: no separators, drive or "..".
bool IsPlainFileName(const std::string& name);

}  // namespace launch
