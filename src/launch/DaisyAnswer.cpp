// DaisyBegruendung and DaisyAnalogierechner: DAISY is started in an answer
// folder, awaited, and its JSON answer read back.
#include <filesystem>
#include <nlohmann/json.hpp>

#include "compat/CommandLine.h"
#include "compat/PathMap.h"
#include "compat/Process.h"
#include "compat/posix/AtomicFile.h"
#include "host/ExportGuard.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/ProgramWait.h"
#include "host/Trace.h"
#include "launch/Daisy.h"
#include "launch/LaunchHelpers.h"
#include "moxfremd/SidePrograms.h"
#include "support/Atoi.h"
#include "support/CodePage.h"
#include "support/JsonDepth.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFirstCalculatorVersion = 4;

// An answer is one flat object of a few texts and numbers. A file larger or
// deeper than any answer is not parsed at all: a parser's tree of it could
// take the whole memory of the host.
constexpr std::uintmax_t kMaxAnswerBytes = 1u << 20;
constexpr int kMaxAnswerDepth = 8;

// The answer's object; null (traced) when the file is missing, too large,
// too deep or no JSON object.
nlohmann::json ReadAnswer(const std::string& file) {
  auto text = compat::posix::ReadWholeFile(compat::MapPath(file), kMaxAnswerBytes);
  if (!text) {
    MOX_TRACE(1, "DAISY", "answer %s: %s", file.c_str(), text.error().message.c_str());
    return nullptr;
  }
  if (!support::JsonWithinDepth(*text, kMaxAnswerDepth)) {
    MOX_TRACE(1, "DAISY", "answer %s nests deeper than %d levels", file.c_str(), kMaxAnswerDepth);
    return nullptr;
  }
  nlohmann::json answer = nlohmann::json::parse(*text, nullptr, false);
  if (!answer.is_object()) return nullptr;
  return answer;
}

// The answer folder, made when missing, without an old answer in it.
bool PrepareAnswer(const std::string& file) {
  std::error_code ec;
  const fs::path native = compat::MapPath(GetMoxTempPath() + "Daisy\\" + file);
  fs::create_directories(native.parent_path(), ec);
  fs::remove(native, ec);
  return fs::is_directory(native.parent_path(), ec) && !fs::exists(native, ec);
}

// Runs DAISY with `arguments` in the answer folder and parses its answer.
// Null (after a message) on any failure.
nlohmann::json AskDaisy(const launch::DaisySettings& daisy, const std::string& arguments, const std::string& file) {
  const std::string folder = GetMoxTempPath() + "Daisy\\";
  auto process = PrepareAnswer(file) ? launch::Start(compat::QuoteProgram(daisy.program) + " " + arguments, folder)
                                     : nullptr;
  if (!process) {
    HaltE(kMsgStdCaption, support::Ansi("Fehler beim Starten von DAISY!"));
    return nullptr;
  }
  if (!host::WaitForProgram(*process)) {
    HaltE(kMsgStdCaption, support::Ansi("DAISY hat innerhalb der Wartezeit nicht geantwortet!"));
    return nullptr;
  }
  nlohmann::json answer = ReadAnswer(folder + file);
  if (answer.is_null()) {
    HaltE(kMsgStdCaption, support::Ansi("Fehler beim Lesen der Leistungsdaten!"));
    return nullptr;
  }
  return answer;
}

// A value of the answer as 8-bit text: strings converted from UTF-8, numbers
// as JSON writes them; empty when missing.
std::string Text(const nlohmann::json& answer, const char* key) {
  auto it = answer.find(key);
  if (it == answer.end() || it->is_null()) return {};
  return support::Utf8ToAnsi(it->is_string() ? it->get<std::string>() : it->dump());
}

bool FindLocalDaisy(launch::DaisySettings& daisy) {
  daisy = launch::LookUpDaisy("Daisy");
  if (daisy.variant == 1) {
    HaltE(kMsgStdCaption, support::Ansi("Fehler beim Starten von DAISY!"));
    return false;
  }
  if (daisy.variant == 5) {
    HaltE(kMsgStdCaption, support::Ansi("Funktioniert nicht mit der DAISY-Onlinevariante!"));
    return false;
  }
  return true;
}

}  // namespace

bool DaisyBegruendung(std::string& text) {
  return host::GuardedExport("DAISY", "DaisyBegruendung", false, [&] {
    launch::DaisySettings daisy;
    if (!FindLocalDaisy(daisy)) return false;
    nlohmann::json answer = AskDaisy(daisy, "_bg caller=moxpro", "begruendung.json");
    if (answer.is_null()) return false;
    text = Text(answer, "text");
    return true;
  });
}

bool DaisyAnalogierechner(SDaisyAnalogie& result) {
  return host::GuardedExport("DAISY", "DaisyAnalogierechner", false, [&] {
    launch::DaisySettings daisy;
    if (!FindLocalDaisy(daisy)) return false;
    if (support::Atoi(daisy.version) < kFirstCalculatorVersion) {
      HaltE(kMsgStdCaption, support::Ansi("Veraltete DAISY-Version!"));
      return false;
    }
    nlohmann::json answer = AskDaisy(daisy, "?link=/analogie/rechner caller=moxpro", "analogie.json");
    if (answer.is_null()) return false;
    result = {Text(answer, "gebuehrenordnung"), Text(answer, "analogziffer"), Text(answer, "punkte"),
              Text(answer, "honorar_einfach"),  Text(answer, "faktor"),       Text(answer, "honorar"),
              Text(answer, "text")};
    return true;
  });
}
