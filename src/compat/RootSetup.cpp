#include "compat/RootSetup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "compat/PathMap.h"

namespace compat {
namespace {

struct Entry {
  int order;
  std::string name;
  RootSetupStep step;
};

std::vector<Entry>& Steps() {
  static std::vector<Entry> steps;
  return steps;
}

// Registrations refused because their number was taken.
std::vector<Entry>& Refused() {
  static std::vector<Entry> refused;
  return refused;
}

// The Windows part of a root: drive C: with its Windows directory, the
// plug-in folder for libraries loaded by name, and empty registry hives.
support::Status SetUpWindowsTree(const RootSetupOptions&) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path root = RootDir();
  for (const char* dir : {"drive_c/Windows", "drive_c/Windows/Temp", "plugins"}) {
    fs::create_directories(root / dir, ec);
    if (ec) return support::MakeError(support::Errc::Io, "cannot create " + (root / dir).string() + ": " + ec.message(), ec.value());
  }
  for (const char* hive : {"system.reg", "user.reg"}) {
    fs::path file = root / hive;
    if (fs::exists(file)) continue;
    std::ofstream out(file, std::ios::binary);
    out << "REGEDIT4\n\n";
    if (!out) return support::MakeError(support::Errc::Io, "cannot write " + file.string());
  }
  return {};
}

const RootSetupRegistrar g_windowsTree(100, "windows", SetUpWindowsTree);

}  // namespace

bool RegisterRootSetupStep(int order, std::string name, RootSetupStep step) {
  const bool taken = std::any_of(Steps().begin(), Steps().end(), [&](const Entry& e) { return e.order == order; });
  (taken ? Refused() : Steps()).push_back(Entry{order, std::move(name), std::move(step)});
  return !taken;
}

void RemoveRootSetupStep(int order) {
  for (auto* list : {&Steps(), &Refused()})
    list->erase(std::remove_if(list->begin(), list->end(), [&](const Entry& e) { return e.order == order; }), list->end());
}

support::Status SetUpRoot(const RootSetupOptions& options) {
  namespace fs = std::filesystem;
  if (!Refused().empty()) {
    const Entry& second = Refused().front();
    const auto first = std::find_if(Steps().begin(), Steps().end(), [&](const Entry& e) { return e.order == second.order; });
    return support::MakeError(support::Errc::Internal, "two set-up steps with number " + std::to_string(second.order) + ": " +
                                                           (first != Steps().end() ? first->name : std::string("?")) +
                                                           ", " + second.name);
  }
  auto steps = Steps();
  std::stable_sort(steps.begin(), steps.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
  // A new root is made whole or not at all: a half-made one would pass for a
  // workstation root. A root set up again keeps what it had.
  const fs::path root = RootDir();
  std::error_code ec;
  const bool existed = fs::exists(root, ec);
  const bool fresh = !existed || fs::is_empty(root, ec);
  for (const auto& e : steps) {
    auto st = e.step(options);
    if (st) continue;
    if (fresh) {
      if (existed) {
        for (const auto& entry : fs::directory_iterator(root, ec)) fs::remove_all(entry.path(), ec);
      } else {
        fs::remove_all(root, ec);
      }
    }
    return support::MakeError(st.error().code, e.name + ": " + st.error().message, st.error().osError);
  }
  return {};
}

}  // namespace compat
