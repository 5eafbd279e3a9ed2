// moxfremd-insurer --root DIR [--answer approved|missing|rejected|error|fatal]
//                  [--subsidy CODE] [--reasons CODE,...] [--omit-creation-date]
//                  [--now YYYYMMDDHHMMSS]
//
// Takes each message of the KIM outbox of the workstation root
// (DIR/kim/outbox/<message>/: message.ini and the signed file), answers it
// into DIR/kim/inbox/ (a delivery notice, then the answer or error document
// as configured) and moves it to DIR/kim/insurer/. A message whose signature
// (against DIR/drive_c/Mox/DataRO/Telematik/test-ca.pem) or document (against
// the frame schema of that folder) does not verify gets an error document,
// never an answer. `error` answers with an error document naming the
// application, `fatal` with one that names none. Prints one line per
// message: the application number and what it got. Exit 1 when the outbox
// cannot be read, 2 on a usage error.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "Insurer.h"

namespace fs = std::filesystem;
using namespace insurer;

namespace {

constexpr std::uintmax_t kMaxMessage = 16u << 20;

int Usage() {
  std::cerr << "usage: moxfremd-insurer --root DIR [--answer approved|missing|rejected|error|fatal] "
               "[--subsidy CODE] [--reasons CODE,...] [--omit-creation-date] [--now YYYYMMDDHHMMSS]\n";
  return 2;
}

bool Digits(const std::string& s, size_t n) {
  return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Now() {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
  return stamp;
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--omit-creation-date") o.omitCreationDate = true;
    else if (a == "--root" && hasValue) o.root = argv[++i];
    else if (a == "--answer" && hasValue) o.answer = argv[++i];
    else if (a == "--subsidy" && hasValue) o.subsidy = argv[++i];
    else if (a == "--now" && hasValue) o.now = argv[++i];
    else if (a == "--reasons" && hasValue) {
      std::stringstream list(argv[++i]);
      for (std::string code; std::getline(list, code, ',');)
        if (!code.empty()) o.reasons.push_back(code);
    } else return false;
  }
  static const char* const kAnswers[] = {"approved", "missing", "rejected", "error", "fatal"};
  const bool known = std::any_of(std::begin(kAnswers), std::end(kAnswers), [&](const char* k) { return o.answer == k; });
  if (o.now.empty()) o.now = Now();
  return !o.root.empty() && known && Digits(o.now, 14);
}

std::map<std::string, std::string> ReadIni(const fs::path& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq != std::string::npos && line[0] != '[') values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

bool ReadFile(const fs::path& file, std::string& bytes) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > kMaxMessage) return false;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return static_cast<bool>(in);
}

// One inbox message: message.ini (type, antrag, file) and the document.
bool Post(const Options& o, const std::string& type, const std::string& antrag, const std::string& document) {
  static int counter = 0;
  char seq[16];
  std::snprintf(seq, sizeof seq, "%04d", ++counter);
  const fs::path inbox = o.root / "kim" / "inbox";
  const std::string id = o.now + "-" + std::to_string(getpid()) + "-" + seq;
  std::error_code ec;
  fs::create_directories(inbox / ("." + id), ec);
  std::ofstream ini(inbox / ("." + id) / "message.ini", std::ios::binary);
  ini << "[message]\r\ntype=" << type << "\r\nantrag=" << antrag << "\r\n";
  if (!document.empty()) {
    ini << "file=" << type << ".xml\r\n";
    std::ofstream(inbox / ("." + id) / (type + ".xml"), std::ios::binary) << document;
  }
  ini.close();
  fs::rename(inbox / ("." + id), inbox / id, ec);
  return !ec;
}

// The application number the envelope names: "EEBZ0_<30 characters>...".
std::string EnvelopeAntrag(const std::string& file) {
  if (file.rfind("EEBZ0_", 0) != 0 || file.size() < 36) return {};
  const std::string antrag = file.substr(6, 30);
  const bool plain = std::all_of(antrag.begin(), antrag.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  return plain ? antrag : std::string();
}

std::string Answer(const Options& o, const fs::path& message) {
  auto ini = ReadIni(message / "message.ini");
  Application app;
  app.antrag = EnvelopeAntrag(ini["file"]);
  Post(o, "delivered", app.antrag, {});
  const fs::path telematik = o.root / "drive_c" / "Mox" / "DataRO" / "Telematik";
  std::string der, content, error;
  const bool plainName = ini["file"].find('/') == std::string::npos && !ini["file"].empty();
  if (!plainName || !ReadFile(message / ini["file"], der)) error = "Nachricht ohne Dokument";
  else if (VerifySignature(der, telematik / "test-ca.pem", content, error) && CheckDocument(content, telematik, app, error))
    error.clear();
  if (!error.empty()) {
    Post(o, "error", app.antrag, ErrorDocument(o, app.antrag, "900", error, ""));
    return "error " + error;
  }
  if (o.answer == "error") {
    Post(o, "error", app.antrag, ErrorDocument(o, app.antrag, "101", "Antrag fehlerhaft", "/Nutzdaten/Antrag"));
    return "error";
  }
  if (o.answer == "fatal") {
    Post(o, "error", "", ErrorDocument(o, "", "999", "Nachricht nicht verarbeitbar", ""));
    return "fatal";
  }
  Post(o, "answer", app.antrag, AnswerDocument(o, app));
  return o.answer;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) return Usage();
  const fs::path outbox = o.root / "kim" / "outbox", done = o.root / "kim" / "insurer";
  std::error_code ec;
  std::vector<fs::path> messages;
  for (const auto& entry : fs::directory_iterator(outbox, ec))
    if (entry.is_directory() && entry.path().filename().string()[0] != '.') messages.push_back(entry.path());
  if (ec && ec != std::errc::no_such_file_or_directory) {
    std::cerr << "moxfremd-insurer: cannot read " << outbox << ": " << ec.message() << '\n';
    return 1;
  }
  std::sort(messages.begin(), messages.end());
  fs::create_directories(done, ec);
  for (const auto& message : messages) {
    const std::string result = Answer(o, message);
    std::cout << message.filename().string() << ' ' << result << '\n';
    fs::rename(message, done / message.filename(), ec);
  }
  return 0;
}
