// KIM mail of the stand-in telematics module.
//
// Sending puts each message into the outbox, one folder per message: the
// signed file and "message.ini" (service=, sender=, receiver=, file=,
// patient=, document=). The folder is written under a hidden name and then
// renamed, so a reader never sees half a message. The transport result is
// the setting [KIM] Ergebnis= (1 sent, 2 cancelled, -1 failed, -2 no
// receiving address; default 1); only 1 puts anything into the outbox.
//
// Receiving works the inbox: every message folder (message.ini: type=
// delivered|answer|error, antrag=, file= the document beside it) is handed
// to the exports of the library that loaded the module (EBZVersandErfolgt,
// EBZVersandFehler, EBZAntwortErhalten) and then moved to the processed
// folder. An error message without application number is reported with
// the number "0000000FEH" + the message's folder name.
//
// Folders: [KIM] Ausgang=, Eingang=, Erledigt=; by default kim/outbox,
// kim/inbox and kim/processed of the workstation root (the folder above
// the plug-in folder).
//
// For tests of what the caller does around a send: [KIM] WartenAuf=FILE
// makes a send first create FILE.wartet and then wait until FILE exists (at
// most 30 s); [KIM] AbbruchNachVersand=1 ends the calling process right
// after the message is in the outbox, before the send returns.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MoxEgkSettings.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxDocument = 16u << 20;

fs::path Folder(const char* key, const char* fallback) {
  char value[4096] = "";
  if (MoxEgkReadSetting("KIM", key, value, sizeof value) && value[0]) return value;
  char dir[4096];
  if (!MoxEgkPluginDir(dir, sizeof dir)) return {};
  return fs::path(dir).parent_path() / "kim" / fallback;
}

int TransportResult() {
  char value[32] = "";
  if (!MoxEgkReadSetting("KIM", "Ergebnis", value, sizeof value) || !value[0]) return 1;
  const int n = std::atoi(value);
  return n == 1 || n == 2 || n == -1 || n == -2 ? n : -1;
}

// A value for one line of message.ini: line breaks would start a new key.
std::string OneLine(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string NewMessageId() {
  static int counter = 0;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
  return std::string(stamp) + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

bool WriteMessage(const fs::path& outbox, const std::string& ini, const fs::path& signedFile, const std::string& name) {
  std::error_code ec;
  fs::create_directories(outbox, ec);
  const std::string id = NewMessageId();
  const fs::path tmp = outbox / ("." + id);
  fs::create_directory(tmp, ec);
  if (ec) return false;
  fs::copy_file(signedFile, tmp / name, ec);
  std::ofstream out(tmp / "message.ini", std::ios::binary);
  out << ini;
  out.close();
  if (!ec && out) fs::rename(tmp, outbox / id, ec);
  if (ec || !out) fs::remove_all(tmp, ec);
  return !ec && out;
}

std::map<std::string, std::string> ReadIni(const fs::path& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq != std::string::npos && line[0] != '[' && line[0] != ';') values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

bool ReadDocument(const fs::path& folder, const std::string& name, std::string& text) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
  std::error_code ec;
  const auto size = fs::file_size(folder / name, ec);
  if (ec || size > kMaxDocument) return false;
  std::ifstream in(folder / name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return static_cast<bool>(in);
}

// [KIM] WartenAuf: announce the wait, then wait for the release file.
void WaitForRelease() {
  char file[4096] = "";
  if (!MoxEgkReadSetting("KIM", "WartenAuf", file, sizeof file) || !file[0]) return;
  std::ofstream(std::string(file) + ".wartet", std::ios::binary) << getpid() << "\n";
  std::error_code ec;
  for (int i = 0; i < 3000 && !fs::exists(file, ec); ++i) usleep(10000);
}

using Report = void (*)(void* ctx, const char* kind, const char* antrag, const char* patNr);
using Erfolgt = bool (*)(const char*, bool);
using Fehler = std::string (*)(const char*, const char*, const char*, bool);
using Antwort = std::string (*)(const char*, const char*, const char*);

// Hands one message to the library; false when its exports are missing.
bool Deliver(const fs::path& folder, Report report, void* ctx) {
  auto erfolgt = reinterpret_cast<Erfolgt>(dlsym(RTLD_DEFAULT, "EBZVersandErfolgt"));
  auto fehler = reinterpret_cast<Fehler>(dlsym(RTLD_DEFAULT, "EBZVersandFehler"));
  auto antwort = reinterpret_cast<Antwort>(dlsym(RTLD_DEFAULT, "EBZAntwortErhalten"));
  if (!erfolgt || !fehler || !antwort) return false;
  auto ini = ReadIni(folder / "message.ini");
  const std::string type = ini["type"];
  std::string antrag = ini["antrag"], text;
  const bool withDocument = ReadDocument(folder, ini["file"], text);
  std::string patNr;
  if (type == "delivered") {
    erfolgt(antrag.c_str(), false);
  } else if (type == "answer" && withDocument) {
    patNr = antwort(nullptr, antrag.c_str(), text.c_str());
  } else {
    if (antrag.empty()) antrag = "0000000FEH" + folder.filename().string();
    patNr = fehler(nullptr, antrag.c_str(), text.c_str(), withDocument);
  }
  if (report) report(ctx, type.c_str(), antrag.c_str(), patNr.c_str());
  return true;
}

}  // namespace

extern "C" MOXEGK_EXPORT int MoxGematikSendTIEBZ(void* progress, int serviceCode, const char* sender,
                                                 const char* patNr, const char* const* receivers, int receiverCount,
                                                 const char* documentName, const char* signedPath, const char* extra,
                                                 int one) {
  (void)progress;
  (void)extra;
  (void)one;
  WaitForRelease();
  const int result = TransportResult();
  if (result != 1) return result;
  if (!signedPath || !receivers || receiverCount < 1 || !receivers[0] || !*receivers[0]) return -2;
  const fs::path signedFile(signedPath);
  std::ostringstream ini;
  ini << "[message]\r\nservice=" << serviceCode << "\r\nsender=" << OneLine(sender) << "\r\nreceiver="
      << OneLine(receivers[0]) << "\r\nfile=" << OneLine(signedFile.filename().c_str()) << "\r\npatient="
      << OneLine(patNr) << "\r\ndocument=" << OneLine(documentName) << "\r\n";
  const bool written = WriteMessage(Folder("Ausgang", "outbox"), ini.str(), signedFile, signedFile.filename().string());
  char abort[8] = "";
  if (written && MoxEgkReadSetting("KIM", "AbbruchNachVersand", abort, sizeof abort) && std::string(abort) == "1") _exit(9);
  return written ? 1 : -1;
}

// Works the inbox; returns the number of messages handed on, -1 when the
// library's exports cannot be found.
extern "C" MOXEGK_EXPORT int MoxGematikReceiveEBZ(void* progress, Report report, void* ctx) {
  (void)progress;
  const fs::path inbox = Folder("Eingang", "inbox"), done = Folder("Erledigt", "processed");
  std::error_code ec;
  std::vector<fs::path> messages;
  for (const auto& entry : fs::directory_iterator(inbox, ec))
    if (entry.is_directory() && entry.path().filename().string()[0] != '.') messages.push_back(entry.path());
  std::sort(messages.begin(), messages.end());
  int handled = 0;
  fs::create_directories(done, ec);
  for (const auto& folder : messages) {
    if (!Deliver(folder, report, ctx)) return -1;
    ++handled;
    fs::rename(folder, done / folder.filename(), ec);
    if (ec) fs::remove_all(folder, ec);
  }
  return handled;
}
