// moxfremd fingerprint installed | enrol USER IMAGE1 IMAGE2 | identify IMAGE
// Drives the fingerprint dialog with the simulated sensor of an `init --demo`
// root: the images (greyscale PGM files) are placed into the sensor's folder
// as captures, and the dialog is worked until it has handled them.
#include <filesystem>
#include <iostream>

#include "Command.h"
#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "fingerprint/FingerPrintSetup.h"
#include "fingerprint/PrintRecord.h"
#include "fingerprint/diaFingerPrint.h"
#include "host/HostServices.h"
#include "host/dialog/DialogDriver.h"
#include "moxfremd/FingerPrint.h"
#include "support/CodePage.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "fingerprint: usage: moxfremd fingerprint installed | enrol USER IMAGE1 IMAGE2 | identify IMAGE";
constexpr auto kCaptureLimit = std::chrono::seconds(20);

// Empties the sensor folder and places the images as captures 1, 2, ... .
bool PlaceCaptures(const std::vector<std::string>& images) {
  const fs::path folder = compat::MapPath(fingerprint::kSimSensorFolder);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Failure("fingerprint: no simulated sensor in this root (init --demo)"), false;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".pgm") fs::remove(entry.path(), ec);
  for (size_t i = 0; i < images.size(); ++i) {
    auto bytes = compat::posix::ReadWholeFile(images[i], 64u << 20);
    if (!bytes) return Failure("fingerprint: " + bytes.error().message), false;
    // Written whole, then renamed: the sensor never takes half a file.
    if (auto st = compat::posix::WriteFileAtomic(folder / ("capture" + std::to_string(i + 1) + ".pgm"), *bytes); !st)
      return Failure("fingerprint: " + st.error().message), false;
  }
  return true;
}

// A driver that lets the dialog handle `captures` images, then finishes it.
std::shared_ptr<host::CScriptedDialogDriver> CaptureDriver(int captures, bool save) {
  auto driver = std::make_shared<host::CScriptedDialogDriver>();
  driver->WaitUntil(
      [captures](CWPFMoxDialog& d) { return static_cast<CdiaFingerPrint&>(d).CapturesHandled() >= captures; },
      kCaptureLimit);
  driver->Call([save](CWPFMoxDialog& d) {
    auto& dialog = static_cast<CdiaFingerPrint&>(d);
    std::cerr << "Status|" << support::AnsiToUtf8(dialog.Status().GetWindowText()) << "\n";
    if (save && dialog.RecordsComplete()) dialog.OnSaveAndExit();
    else dialog.EndDialog(compat::IDCANCEL);
  });
  driver->OnError([](const std::string& message) { std::cerr << "moxfremd: fingerprint: " << message << "\n"; });
  return driver;
}

int Scan(compat::HWND owner, const std::string& user, int captures) {
  host::HostServices services = host::CurrentHost();
  services.dialogs = CaptureDriver(captures, user != fingerprint::kIdentifyUserId);
  host::ScopedHost scope(services);
  return ScanFingerPrints(owner, user.c_str());
}

int Enrol(const std::vector<std::string>& args) {
  const std::string user = support::Utf8ToAnsi(args[1]);
  if (!fingerprint::IsValidUserId(user)) return UsageError("fingerprint: USER is three letters, digits or blanks");
  if (!OpenPracticeDatabase("fingerprint") || !PlaceCaptures({args[2], args[3]})) return kExitFailed;
  const bool enrolled = Scan(nullptr, user, 2);
  std::cout << (enrolled ? "true" : "false") << "\n";
  return enrolled ? kExitOk : kExitFailed;
}

int Identify(const std::string& image) {
  if (!OpenPracticeDatabase("fingerprint") || !PlaceCaptures({image})) return kExitFailed;
  std::string user;
  compat::HWND owner = compat::CreateMessageWindow([&user](compat::HWND, compat::UINT msg, compat::WPARAM w, compat::LPARAM) {
    if (msg == CdiaFingerPrint::kMsgIdentified && w) user = reinterpret_cast<const char*>(w);
    return compat::LRESULT{0};
  });
  Scan(owner, fingerprint::kIdentifyUserId, 1);
  compat::DestroyWindow(owner);
  if (user.empty()) return kExitOk;
  // The id is the first three bytes of a stored print file, which anyone with
  // access to the data folder can write: only a user id is taken as one.
  if (!fingerprint::IsValidUserId(user))
    return Failure("fingerprint identify: the matching print record holds no user id but \"" + LineField(user) + "\"");
  std::cout << "user=" << support::AnsiToUtf8(user) << "\n";
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "installed") {
    const bool installed = IsFingerPrintInstalled();
    std::cout << (installed ? "true" : "false") << "\n";
    return installed ? kExitOk : kExitFailed;
  }
  if (args.size() == 4 && args[0] == "enrol") return Enrol(args);
  if (args.size() == 2 && args[0] == "identify") return Identify(args[1]);
  return UsageError(kUsage);
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("fingerprint", "fingerprint installed|enrol USER IMAGE1 IMAGE2|identify IMAGE", cli::Run);
