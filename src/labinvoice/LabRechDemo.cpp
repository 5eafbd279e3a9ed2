// `moxfremd init --demo`: files the demo practice's lab invoices (member
// "labInvoices" of the demo practice file) under their order folders, as if
// they had been received. Each entry names patient, plan and laboratory order
// and holds the invoice's XML with "{Auftragsnummer}" where the order number
// goes: the number is built here from the practice's own records, so the
// invoices belong to the plans whatever prefix the practice's data give.
// A demo practice file without the member files nothing.
#include <nlohmann/json.hpp>

#include "compat/RootSetup.h"
#include "compat/posix/AtomicFile.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/DemoPractice.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/LabRechKZBV.h"
#include "support/CodePage.h"

namespace labinvoice {
namespace {

using Json = nlohmann::json;
using support::Errc;
using support::MakeError;

constexpr std::string_view kPlatzhalter = "{Auftragsnummer}";

// The member alone: the records are skipped while parsing, not built.
support::Result<Json> Rechnungen(const std::string& text) {
  Json doc = Json::parse(
      text,
      [](int depth, Json::parse_event_t event, Json& parsed) {
        return !(depth == 1 && event == Json::parse_event_t::key && parsed == "records");
      },
      false);
  if (doc.is_discarded() || !doc.is_object()) return MakeError(Errc::Parse, "not valid JSON");
  if (!doc.contains("labInvoices")) return Json::array();
  Json list = std::move(doc["labInvoices"]);
  if (!list.is_array()) return MakeError(Errc::Parse, "\"labInvoices\" is not a list");
  return list;
}

std::string Text(const Json& entry, const char* name) {
  auto it = entry.find(name);
  return it != entry.end() && it->is_string() ? support::Utf8ToAnsi(it->get<std::string>()) : std::string();
}

support::Status Ablegen(const Json& entry, std::size_t nummer) {
  const std::string wo = "lab invoice " + std::to_string(nummer + 1);
  const std::string patNr = Text(entry, "PatNr"), lfdPlan = Text(entry, "LfdPlan"), lfdNr = Text(entry, "LfdNr");
  auto xml = entry.find("XML");
  auto vomLabor = entry.find("VomLabor");
  if (patNr.empty() || lfdPlan.empty() || lfdNr.empty() || xml == entry.end() || !xml->is_string() ||
      vomLabor == entry.end() || !vomLabor->is_boolean())
    return MakeError(Errc::Parse, wo + ": needs PatNr, LfdPlan, LfdNr, VomLabor and XML");
  std::string text = xml->get<std::string>();
  const auto platz = text.find(kPlatzhalter);
  if (platz == std::string::npos) return MakeError(Errc::Parse, wo + ": the XML has no " + std::string(kPlatzhalter));
  const std::string auftrag = CLabRechKZBV::GetAuftragsnummer(patNr, lfdPlan, lfdNr);
  const std::string pfad = CLabRechKZBV::CreateAuftragspfad(patNr, lfdPlan, lfdNr, vomLabor->get<bool>());
  if (auftrag.empty() || pfad.empty())
    return MakeError(Errc::InvalidArgument, wo + ": no order number for patient " + support::AnsiToUtf8(patNr) +
                                                ", plan " + support::AnsiToUtf8(lfdPlan) + " (plan or dentist missing)");
  text.replace(platz, kPlatzhalter.size(), auftrag);  // the order number is ASCII: the same in UTF-8
  if (!SaveTextFileDB(pfad, text))
    return MakeError(Errc::Io, wo + ": cannot store " + support::AnsiToUtf8(pfad) + ": " + GetLastDBFileError());
  return {};
}

support::Status FileDemoInvoices(const compat::RootSetupOptions& options) {
  if (!options.demo) return {};
  const auto file = host::DemoPracticeFile();
  auto text = compat::posix::ReadWholeFile(file);
  if (!text) return MakeError(Errc::NotFound, "demo practice not found: " + file.string());
  auto liste = Rechnungen(*text);
  if (!liste) return MakeError(liste.error().code, file.filename().string() + ": " + liste.error().message);
  if (liste->empty()) return {};
  if (auto st = host::EnsurePracticeDatabase(); !st) return st;
  for (std::size_t i = 0; i < liste->size(); ++i) {
    if (auto st = Ablegen((*liste)[i], i); !st)
      return MakeError(st.error().code, file.filename().string() + ": " + st.error().message);
  }
  return {};
}

// After the demo practice's records (its plans and dentists name the orders).
const compat::RootSetupRegistrar g_demoInvoices(535, "demo lab invoices", FileDemoInvoices);

}  // namespace
}  // namespace labinvoice
