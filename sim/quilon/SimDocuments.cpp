// Documents, findings and electronic invoices of the simulated platform.
// Uploaded files are copied into DIR/received (under a name of the
// simulator's own) and, where the node asks for it, removed at the sender
// as the platform client does after receiving them.
#include "SimCommands.h"
#include "support/CodePage.h"

namespace quilonsim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPlatform = "host:quilon";

// The institution uid as Any finds it anywhere in the command.
std::string Uid(const WireCommand& cmd) { return Any(cmd, "qlinstitutionuid"); }

// Prefers "qlpatientuid" and falls back to "qlPatientUid" only when the first is empty, so
// commands spelling it either way reach the same patient.
std::string PatientUid(const WireCommand& cmd) {
  std::string uid = Any(cmd, "qlpatientuid");
  return uid.empty() ? Any(cmd, "qlPatientUid") : uid;
}

// Replaces any pairs already set, so the answer carries only the error code and message.
void Error(WireAnswer& a, const std::string& code, const std::string& message) {
  a.pairs = {{"error-code", code}, {"errormessage", message}};
}

// Copies the node's file into DIR/received as `id` with its extension; the
// stored path, or empty when the file could not be read.
std::string Receive(Context& c, const SComplexCustomParam& node, const std::string& id) {
  fs::path source = Child(node, "path");
  // The stored name is the id plus the source's extension, e.g. id "X" and source "scan.pdf" give
  // "received/X.pdf"; a file already there under that name is overwritten.
  fs::path target = c.folder / "received" / (id + source.extension().string());
  std::error_code ec;
  // Errors here only land in ec; a directory that could not be made shows up as a failed copy
  // below.
  fs::create_directories(target.parent_path(), ec);
  // A source that is not a regular file and a failed copy both give an empty path, which callers
  // answer with error code 2.
  if (!fs::is_regular_file(source, ec) || !fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec))
    return {};
  // The sender's file is removed only after a successful copy, and only when the node's flag is
  // exactly "true".
  if (Child(node, "deleteafterrecieve") == "true") fs::remove(source, ec);
  return target.string();
}

void UploadMedical(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // Each "document" node is stored in turn; an unreadable file stops the loop with error 2, while
  // rows already written for earlier nodes stay.
  for (const auto* node : Nodes(cmd, "document")) {
    std::string id = c.NewId("DOC-");
    std::string path = Receive(c, *node, id);
    if (path.empty()) return Error(a, "2", "Datei nicht lesbar: " + Child(*node, "path"));
    // sharedby 'practice' keeps these rows out of getEsFindings, which lists only rows the patient
    // shared.
    c.state.Exec("INSERT INTO document(id, institution, patient, name, description, comment, date, path, datarecordid, "
                 "sharedby) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 'practice')",
                 {id, Uid(cmd), PatientUid(cmd), Child(*node, "name"), Child(*node, "description"),
                  Child(*node, "comment"), Child(*node, "date"), path, Child(*node, "datarecordid")});
  }
}

void HealthRecord(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // Only an unknown patient uid gets pairs; a known one is answered with none.
  if (!c.state.First("SELECT 1 FROM patient WHERE uid = ?", {PatientUid(cmd)})) Error(a, "40", "Patient unbekannt");
}

// The findings patients shared since "from" (YYYYMMDD).
void Findings(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // The first eight characters of the stored date are compared as text with "from", which orders
  // YYYYMMDD values correctly; an empty "from" matches every date, and rowid order returns the
  // findings in insertion order.
  for (auto& r : c.state.Query("SELECT * FROM document WHERE patient = ? AND sharedby = 'patient' AND "
                               "substr(date, 1, 8) >= ? ORDER BY rowid", {PatientUid(cmd), Any(cmd, "from")}))
    a.tree.push_back({"document", "",
                      {{"date", r["date"]}, {"description", r["description"]}, {"name", r["name"]},
                       {"comment", r["comment"]}, {"datarecordid", r["datarecordid"]}, {"path", r["path"]}}});
}

void DeleteFinding(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // Only the first row with this patient and datarecordid is removed, by its id.
  auto row = c.state.First("SELECT id FROM document WHERE patient = ? AND datarecordid = ?",
                           {PatientUid(cmd), Param(cmd, "datarecordid")});
  if (!row) return Error(a, "42", "Befund unbekannt: " + Param(cmd, "datarecordid"));
  c.state.Exec("DELETE FROM document WHERE id = ?", {(*row)["id"]});
}

// A number may be sent again only once its invoice was cancelled.
void UploadInvoice(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::string number = Any(cmd, "invoiceNumber");
  // The invoice key is (institution, id), so the same number may exist at another institution.
  auto old = c.state.First("SELECT status FROM invoice WHERE institution = ? AND id = ?", {Uid(cmd), number});
  // Any stored status other than CANCELLED refuses the number with error 41; a cancelled invoice
  // lets it through, and INSERT OR REPLACE below overwrites that row as SUBMITTED.
  if (old && (*old)["status"] != "CANCELLED") return Error(a, "41", support::Utf8ToAnsi("Rechnung bereits übermittelt: ") + number);
  // All images are copied before the invoice row is written, so an unreadable one returns error 2
  // without an invoice row.
  for (const auto* node : Nodes(cmd, "invoiceImage"))
    if (Receive(c, *node, c.NewId("INV-")).empty()) return Error(a, "2", "Datei nicht lesbar: " + Child(*node, "path"));
  std::string total;
  // With several "invoiceDetails" nodes the last one's total is kept; with none the total stays
  // empty.
  for (const auto* node : Nodes(cmd, "invoiceDetails")) total = Child(*node, "invoiceTotal");
  c.state.Exec("INSERT OR REPLACE INTO invoice(id, institution, patient, type, status, total) "
               "VALUES(?, ?, ?, ?, 'SUBMITTED', ?)",
               {number, Uid(cmd), PatientUid(cmd), Any(cmd, "invoiceType"), total});
}

// Unlike the upload lookup, this also requires the patient to match, so another patient's invoice
// number counts as unknown.
std::optional<Row> Invoice(Context& c, const WireCommand& cmd) {
  return c.state.First("SELECT * FROM invoice WHERE institution = ? AND id = ? AND patient = ?",
                       {Uid(cmd), Param(cmd, "invoiceNumber"), PatientUid(cmd)});
}

void CancelInvoice(Context& c, const WireCommand& cmd, WireAnswer& a) {
  if (!Invoice(c, cmd)) return Error(a, "43", "Rechnung unbekannt: " + Param(cmd, "invoiceNumber"));
  // The update matches institution and number only; Invoice above has already checked the patient.
  c.state.Exec("UPDATE invoice SET status = 'CANCELLED' WHERE institution = ? AND id = ?",
               {Uid(cmd), Param(cmd, "invoiceNumber")});
}

void InvoiceStatus(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto row = Invoice(c, cmd);
  // NOTEXISTS also covers a number that belongs to another patient.
  a.pairs = {{"statustype", row ? (*row)["status"] : "NOTEXISTS"}};
}

void DispatchCount(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // COUNT(*) always yields one row; the "0" fallback applies only when Query returns nothing.
  auto row = c.state.First("SELECT COUNT(*) AS n FROM invoice WHERE institution = ? AND status = 'SUBMITTED'", {Uid(cmd)});
  a.pairs = {{"count", row ? (*row)["n"] : "0"}};
}

// Answers with no pairs and no tree, for commands that only need to be accepted.
void Accept(Context&, const WireCommand&, WireAnswer&) {}

const HandlerRegistrar g_documents[] = {
    {kPlatform, "uploadMedicalData", UploadMedical},
    {kPlatform, "showHealthRecord", HealthRecord},
    {kPlatform, "getEsFindings", Findings},
    {kPlatform, "deleteEsFindings", DeleteFinding},
    {kPlatform, "uploadEsInvoice", UploadInvoice},
    {kPlatform, "getDispatchOrderCount", DispatchCount},
    {kPlatform, "showDispatchOrders", Accept},
    {kPlatform, "cancelEsInvoice", CancelInvoice},
    {kPlatform, "getEsInvoiceStatus", InvoiceStatus},
    {kPlatform, "showEsInvoiceDispatchLog", Accept},
};

}  // namespace
}  // namespace quilonsim
