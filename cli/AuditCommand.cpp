// moxfremd audit list|verify|export: the journal of patient data handed to
// programs and services outside the suite (host/audit/AuditJournal.h).
#include <iostream>
#include <nlohmann/json.hpp>

#include "Command.h"
#include "host/audit/AuditJournal.h"
#include "host/records/KtDatabase.h"
#include "support/Clock.h"
#include "support/CodePage.h"

namespace cli {
namespace {

namespace audit = host::audit;

constexpr const char* kUsage =
    "usage: audit list [--patient KEY] [--from YYYYMMDD] [--to YYYYMMDD] [--target NAME] | audit verify | "
    "audit export --patient KEY [--format csv|json]";

// "YYYY-MM-DD HH:MM:SS" of a stored "YYYYMMDDHHMMSS"; other text as it is.
std::string ShownTime(const std::string& at) {
  // Only a 14-character text is reformatted, by fixed positions (4 year, 2 month, 2 day, then 2
  // each for the time); any other length is shown as it is.
  if (at.size() != 14) return at;
  return at.substr(0, 4) + "-" + at.substr(4, 2) + "-" + at.substr(6, 2) + " " + at.substr(8, 2) + ":" + at.substr(10, 2) +
         ":" + at.substr(12, 2);
}

store::Connection* Journal(const std::string& command) {
  if (!OpenPracticeDatabase(command)) return nullptr;
  // The journal is read through the read-only connection; null means the database could not be
  // opened, and that message has already been printed.
  return dbDatabaseRO.Connection();
}

// A day must be exactly 8 characters and parse as a date.
bool IsDay(const std::string& text) { return text.size() == 8 && support::ParseDateTime(text).has_value(); }

int List(const std::vector<std::string>& args) {
  audit::Filter filter;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Every option needs a value, so an unknown word, or a known option in last place, is a usage
    // error.
    if (i + 1 >= args.size() || (a != "--patient" && a != "--from" && a != "--to" && a != "--target"))
      return UsageError("audit list: unexpected '" + a + "' (" + kUsage + ")");
    const std::string value = support::Utf8ToAnsi(args[++i]);
    if ((a == "--from" || a == "--to") && !IsDay(value)) return UsageError("audit list: " + a + " needs a date YYYYMMDD");
    (a == "--patient" ? filter.patient : a == "--from" ? filter.from : a == "--to" ? filter.to : filter.receiver) = value;
  }
  // Both values were checked as 8-digit YYYYMMDD, so comparing them as strings puts them in date
  // order.
  if (!filter.from.empty() && !filter.to.empty() && filter.from > filter.to)
    return UsageError("audit list: --from lies after --to");
  store::Connection* c = Journal("audit list");
  if (!c) return kExitFailed;
  auto entries = audit::List(*c, filter);
  if (!entries) return Failure("audit list: " + entries.error().message);
  for (const auto& e : *entries)
    std::cout << e.seq << "\t" << LineField(ShownTime(e.at)) << "\t" << LineField(e.workstation) << "\t" << LineField(e.user)
              << "\t" << LineField(e.patient) << "\t" << e.patients << "\t" << LineField(e.receiver) << "\t"
              << LineField(e.operation) << "\t" << LineField(e.kinds) << "\t" << LineField(e.outcome) << "\n";
  return kExitOk;
}

int Verify() {
  store::Connection* c = Journal("audit verify");
  if (!c) return kExitFailed;
  auto broken = audit::Verify(*c);
  if (!broken) return Failure("audit verify: " + broken.error().message);
  // The outer result carries a read error; the inner value is set only when an entry breaks the
  // journal, and gives its sequence number and the reason.
  if (*broken) {
    std::cout << "broken=" << (*broken)->seq << "\n";
    return Failure("audit verify: " + (*broken)->reason);
  }
  // After an unbroken check the entries are counted, which takes a second read of the journal.
  auto entries = audit::List(*c);
  if (!entries) return Failure("audit verify: " + entries.error().message);
  std::cout << "entries=" << entries->size() << "\n";
  std::cout << "whole=true\n";
  return kExitOk;
}

// A CSV field (RFC 4180): quoted when it holds a separator, quote or line break.
std::string CsvField(const std::string& utf8) {
  // A field is quoted only when needed, and an inner quote is doubled: a"b becomes "a""b".
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string out = "\"";
  for (char ch : utf8) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

int Export(const std::vector<std::string>& args) {
  std::string patient, format = "csv";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size() || (a != "--patient" && a != "--format"))
      return UsageError("audit export: unexpected '" + a + "' (" + kUsage + ")");
    (a == "--patient" ? patient : format) = args[++i];
  }
  if (patient.empty()) return UsageError("audit export: --patient KEY is required (" + std::string(kUsage) + ")");
  if (format != "csv" && format != "json") return UsageError("audit export: --format is csv or json");
  store::Connection* c = Journal("audit export");
  if (!c) return kExitFailed;
  audit::Filter filter;
  // The filter takes the CP1252 key, while the JSON "patient" field keeps the UTF-8 argument.
  filter.patient = support::Utf8ToAnsi(patient);
  auto entries = audit::List(*c, filter);
  if (!entries) return Failure("audit export: " + entries.error().message);

  auto text = [](const std::string& ansi) { return support::AnsiToUtf8(ansi); };
  if (format == "csv") {
    // Rows end in CRLF as RFC 4180 requires; the columns follow the order of the header, and seq
    // and the patient count are left out.
    std::cout << "time,workstation,user,patient,receiver,operation,kinds,outcome\r\n";
    for (const auto& e : *entries)
      std::cout << CsvField(ShownTime(e.at)) << "," << CsvField(text(e.workstation)) << "," << CsvField(text(e.user)) << ","
                << CsvField(text(e.patient)) << "," << CsvField(text(e.receiver)) << "," << CsvField(text(e.operation)) << ","
                << CsvField(text(e.kinds)) << "," << CsvField(text(e.outcome)) << "\r\n";
    return kExitOk;
  }
  nlohmann::ordered_json doc;
  doc["patient"] = patient;
  doc["exported"] = ShownTime(support::Now().Text());
  doc["entries"] = nlohmann::ordered_json::array();
  for (const auto& e : *entries) {
    nlohmann::ordered_json kinds = nlohmann::ordered_json::array();
    // kinds is split at commas: "a,b" gives ["a","b"], an empty text gives [], "a," gives ["a"]
    // because the loop stops at the end, and ",a" gives ["","a"].
    for (size_t start = 0; start < e.kinds.size();) {
      size_t end = e.kinds.find(',', start);
      if (end == std::string::npos) end = e.kinds.size();
      kinds.push_back(text(e.kinds.substr(start, end - start)));
      start = end + 1;
    }
    // No entry repeats the patient, since the top-level "patient" field already names it.
    doc["entries"].push_back({{"time", ShownTime(e.at)},
                              {"workstation", text(e.workstation)},
                              {"user", text(e.user)},
                              {"receiver", text(e.receiver)},
                              {"operation", text(e.operation)},
                              {"kinds", kinds},
                              {"outcome", text(e.outcome)}});
  }
  // ordered_json keeps the keys in insertion order, and dump(2) indents by two spaces.
  std::cout << doc.dump(2) << "\n";
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "list") return List(args);
  // verify takes no further words.
  if (args.size() == 1 && args[0] == "verify") return Verify();
  if (!args.empty() && args[0] == "export") return Export(args);
  return UsageError(kUsage);
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("audit", "audit list|verify|export             the journal of patient data handed outside the suite", cli::Run);
