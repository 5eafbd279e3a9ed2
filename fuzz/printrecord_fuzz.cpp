// The print-record reader on arbitrary file bytes, with the stand-in SDK
// (libGrFinger.so) decoding and scoring: it never crashes, a record it
// accepts holds a three-character id and a template of at most 10000 bytes,
// and scoring that template either fails cleanly or gives 0..200.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "compat/InstallDirs.h"
#include "compat/Services.h"
#include "fingerprint/PrintRecord.h"
#include "FuzzCheck.h"

namespace fs = std::filesystem;

namespace {

fingerprint::CGrFinger& Sdk() {
  static fingerprint::CGrFinger sdk = [] {
    fs::path root = fs::temp_directory_path() / ("printrecord_fuzz_" + std::to_string(getpid()));
    fs::create_directories(root / "plugins");
    const fs::path plugin = compat::FindPlugin("MOXFREMD_GRFINGER", "libGrFinger.so");
    Check(!plugin.empty(), "libGrFinger.so built");
    fs::copy_file(plugin, root / "plugins" / "libGrFinger.so", fs::copy_options::overwrite_existing);
    compat::Services services = compat::CurrentServices();
    services.root = root;
    compat::SetServices(services);
    return fingerprint::CGrFinger{};
  }();
  static const bool ready = [] {
    Check(sdk.Load() && sdk.Initialize(), "SDK loaded");
    std::string pixels(64 * 64, '\0'), tpl;
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>((i * 37) ^ (i / 64 * 11));
    Check(sdk.Extract(reinterpret_cast<const unsigned char*>(pixels.data()), 64, 64, 500, tpl) >= 0, "extract");
    Check(sdk.IdentifyPrepare(tpl), "prepare");
    return true;
  }();
  (void)ready;
  return sdk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fingerprint::CGrFinger& sdk = Sdk();
  auto record = fingerprint::ReadPrintRecord(sdk, std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) return 0;
  Check(record->userId.size() == 3, "three-character id");
  Check(!record->tpl.empty() && record->tpl.size() <= fingerprint::kTemplateBuffer, "template size");
  const int score = sdk.Identify(record->tpl);
  Check(score < 0 || score <= 200, "score on the SDK's scale");
  return 0;
}
