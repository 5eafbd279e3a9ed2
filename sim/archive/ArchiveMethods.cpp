/*
 * Builds the simulated archive's automation object: each method number is bound to a handler
 * working on one shared Session that holds the index fields, the open archive id, the last
 * search's hits and the poll counters. The calls build on each other: method 5 sets index fields
 * and 8 the archive before 68 files a document or 9 starts a capture, and 10 or 44 fills the hits
 * that 23 counts and 18 writes out. Every call is logged and checked against the configured faults
 * first. Only then is it answered with a boolean, a text, a number or nothing.
 */
#include "ArchiveMethods.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <thread>

#include "ArchiveFiles.h"
#include "ArchiveStore.h"

namespace archive_sim {
namespace {

namespace fs = std::filesystem;
using compat::Variant;
using compat::automation::Invocation;
using compat::automation::ServerObject;

// One connection's state: the index fields set so far, the open archive, the
// last search's hits and the polls still to answer "not yet".
struct Session {
  // Members are initialized in declaration order, so root is set before ReadSettings and
  // ProgramFolder use it; moving root below settings or store would hand them an object not yet
  // constructed.
  explicit Session(fs::path r) : root(std::move(r)), settings(ReadSettings(root)), store(ProgramFolder(root)) {}
  fs::path root;
  Settings settings;
  Store store;
  // Index field values by number, as set by method 5; a later call with the same number overwrites
  // the earlier value.
  std::map<int, std::string> fields;
  int archiveId = 0;
  std::vector<StoredDocument> found;
  // Counts down in method 23 and is reset from the settings by every method 10.
  int selectionPolls = 0;
  int capturePolls = -1;  // -1: no capture running
  std::string source;

  // An unset field reads as empty, which Import and method 9 treat as no patient.
  std::string Field(int n) const {
    auto it = fields.find(n);
    return it == fields.end() ? std::string() : it->second;
  }
  fs::path XmlFile() const { return ProgramFolder(root) / "Integration" / "KTTREFFE.XML"; }
  PatientData Patient() const {
    std::string d = Field(8);  // DD.MM.YYYY
    // DD.MM.YYYY is reordered to YYYY-MM-DD by fixed positions; a value that is not exactly 10
    // characters long gives an empty date.
    std::string iso = d.size() == 10 ? d.substr(6, 4) + "-" + d.substr(3, 2) + "-" + d.substr(0, 2) : std::string();
    return {Field(3), Field(4), Field(5), iso};
  }
};

using Method = std::function<bool(Session&, Invocation&)>;

// Reads archive (I2), disk and file (I4) from arguments 0 to 2; a missing or differently typed one
// gives no document. A configured page count replaces the stored one, so Property and
// ExportDocument see it.
std::optional<StoredDocument> DocOf(Session& s, const Invocation& call) {
  auto a = call.I2(0);
  auto disk = call.I4(1), file = call.I4(2);
  if (!a || !disk || !file) return std::nullopt;
  auto doc = s.store.Find(*a, *disk, *file);
  if (doc && s.settings.pages > 0) doc->pages = s.settings.pages;
  return doc;
}

// Files the file named by argument 0 under the index fields set so far (3 patient, 80 folder, 12
// category, 9 label, 11 file kind) and returns the new reference in the three out arguments.
// Exactly four arguments are required, and field 3 must be set.
bool Import(Session& s, Invocation& call) {
  auto path = call.Bstr(0);
  if (!path || call.args.size() != 4) return false;
  StoredDocument d;
  d.archiveId = s.archiveId;
  d.patientNr = s.Field(3);
  d.folder = s.Field(80);
  d.category = s.Field(12);
  d.label = s.Field(9);
  d.fileKind = s.Field(11);
  if (d.patientNr.empty() || !s.store.Add(d, Native(s.root, *path))) return false;
  call.args[1] = Variant::I4(static_cast<std::int32_t>(d.diskId));
  call.args[2] = Variant::I4(static_cast<std::int32_t>(kFileOfDocument));
  call.args[3] = Variant::I2(static_cast<std::int16_t>(d.archiveId));
  return true;
}

bool Version(Session& s, Invocation& call) {
  if (call.args.size() != 3) return false;
  int parts[3] = {0, 0, 0};
  // sscanf fills as many parts as the version text has, so "5.10" leaves the third part at 0.
  std::sscanf(s.settings.version.c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
  for (int i = 0; i < 3; ++i) call.args[i] = Variant::I2(static_cast<std::int16_t>(parts[i]));
  return true;
}

bool WriteSelection(Session& s, Invocation& call) {
  auto path = call.Bstr(0);
  if (!path || call.args.size() != 2) return false;
  // With selectionCount 2 and five hits, the first two are written; a count above the hits is cut
  // to their number, so 7 with five hits writes all five.
  int count = s.settings.selectionCount < 0 ? static_cast<int>(s.found.size()) : s.settings.selectionCount;
  std::vector<StoredDocument> picked(s.found.begin(), s.found.begin() + std::min<size_t>(count, s.found.size()));
  call.args[1] = Variant::I2(static_cast<std::int16_t>(picked.size()));
  PatientData patient = s.Patient();
  // When there is a first hit, the patient number comes from it, so the file names the same
  // patient as its documents.
  if (!picked.empty()) patient.number = picked.front().patientNr;
  return WriteIntegrationFile(Native(s.root, *path), patient, picked);
}

bool SearchCondition(Session& s, Invocation& call) {
  std::string c = call.Bstr(0).value_or("");
  // The offsets 11 and 15 are the lengths of the two markers, so parsing starts right after them.
  // Inside the quoted patient id a doubled quote stands for one quote and a single quote ends it:
  // 'A''B' gives A'B.
  size_t a = c.find("ArchiveId =");
  size_t p = c.find("PatientenId = '");
  if (a == std::string::npos || p == std::string::npos) return false;
  int archiveId = std::atoi(c.c_str() + a + 11);
  std::string patient;
  for (size_t i = p + 15; i < c.size(); ++i) {
    if (c[i] == '\'' && i + 1 < c.size() && c[i + 1] == '\'') patient += c[i++];
    else if (c[i] == '\'') break;
    else patient += c[i];
  }
  // An archive id of 0, which is also what atoi gives for an unreadable number, searches all
  // archives.
  s.found = s.store.OfPatient(patient, archiveId);
  return true;
}

bool Property(Session& s, Invocation& call) {
  auto doc = DocOf(s, call);
  auto name = call.Bstr(3);
  // Argument 3 names the property and argument 4 receives it as text; an unknown name answers
  // false.
  if (!doc || !name || call.args.size() < 5) return false;
  std::map<std::string, std::string> props{{"Pages", std::to_string(doc->pages)}, {"Label", doc->label},
                                           {"Category", doc->category}, {"Folder", doc->folder},
                                           {"FileName", doc->fileName}};
  auto it = props.find(*name);
  if (it == props.end()) return false;
  call.args[4] = Variant::Bstr(it->second);
  return true;
}

bool Export(Session& s, Invocation& call) {
  auto doc = DocOf(s, call);
  auto path = call.Bstr(3);
  auto format = call.I2(4);
  if (!doc || !path || !format) return false;
  // Argument 3 is the target path and argument 4 the format (I2); the Windows path is mapped under
  // the root first.
  return ExportDocument(s.store.FileOf(*doc), *doc, Native(s.root, *path), *format);
}

// A capture finishes: the scanned page is filed and reported in the integration file.
bool FinishCapture(Session& s) {
  // Every capture rewrites the same placeholder bitmap; Store::Add files a copy of it, so later
  // captures leave earlier filed scans as they are.
  fs::path scan = ProgramFolder(s.root) / "scan.bmp";
  { std::ofstream(scan, std::ios::binary) << "BM scan"; }
  StoredDocument d;
  d.archiveId = s.archiveId;
  d.patientNr = s.Field(3);
  d.category = "Scan";
  d.label = s.source.empty() ? "Erfassung" : s.source;
  d.docType = "23";
  if (!s.store.Add(d, scan)) return false;
  // The scan is reported as a patient element of its own, appended to KTTREFFE.XML.
  return AppendToIntegrationFile(s.XmlFile(), s.Patient(), {d});
}

bool True(Session&, Invocation&) { return true; }

const std::map<int, Method>& BoolMethods() {
  // The map is built once on first use and shared by every object; handlers keep no state of their
  // own, only the Session passed in.
  static const std::map<int, Method> methods{
      {2, True}, {3, True}, {22, True}, {35, True}, {57, True}, {75, True}, {80, True}, {70, True}, {73, True},
      {4, [](Session& s, Invocation& c) { return DocOf(s, c).has_value(); }},
      {86, [](Session& s, Invocation& c) { return DocOf(s, c).has_value(); }},
      {5, [](Session& s, Invocation& c) {
         auto n = c.I2(0);
         auto v = c.Bstr(1);
         if (!n || !v) return false;
         s.fields[*n] = *v;
         return true;
       }},
      {6, [](Session& s, Invocation& c) { return (s.source = c.Bstr(0).value_or("")), true; }},
      {8, [](Session& s, Invocation& c) {
         s.archiveId = c.I2(0).value_or(0);
         return s.archiveId > 0;
       }},
      {9, [](Session& s, Invocation&) { return (s.capturePolls = s.settings.capturePolls), !s.Field(3).empty(); }},
      {10, [](Session& s, Invocation&) {
         // Searches for field 3's patient in the open archive; without field 3 this searches for
         // an empty patient number.
         s.found = s.store.OfPatient(s.Field(3), s.archiveId);
         // Restarts the countdown of method 23, so each new search again answers "not yet" that
         // many times.
         s.selectionPolls = s.settings.selectionPolls;
         return true;  // without a patient the search window opens empty
       }},
      {15, Version}, {18, WriteSelection}, {44, SearchCondition}, {64, Property}, {88, Property},
      {25, Export}, {87, Export}, {68, Import},
      {23, [](Session& s, Invocation& c) {
         if (c.args.size() != 1) return false;
         c.args[0] = Variant::I2(static_cast<std::int16_t>(
             s.settings.selectionCount < 0 ? s.found.size() : static_cast<size_t>(s.settings.selectionCount)));
         // The counter is post-decremented: with selectionPolls 1 the first call sees 1 and
         // answers false, the second sees 0 and answers true, and later calls stay true as it goes
         // negative.
         return s.selectionPolls-- <= 0;
       }},
      {24, [](Session& s, Invocation&) {
         // Answers false while no capture runs (-1) and while polls remain. With capturePolls 1
         // from method 9, the first call drops it to 0 and the second ends the capture, filing the
         // scan and answering with that result.
         if (s.capturePolls < 0) return false;
         if (s.capturePolls-- > 0) return false;
         s.capturePolls = -1;
         return FinishCapture(s);
       }},
      {76, [](Session& s, Invocation&) { return s.settings.webViewer; }},
  };
  return methods;
}

// Methods answered with a text.
std::string TextOf(Session& s, int id, Invocation& call) {
  fs::path folder = fs::path(kWinFolder) / "Integration";
  std::string base = std::string(kWinFolder) + "\\Integration\\";
  // 14 and 67 name the DAT and XML integration files as Windows paths; 71 and 72 name the DICOM
  // file of the archive given in argument 0, or of archive 0 when it is missing.
  if (id == 14) return base + "KTTREFFE.DAT";
  if (id == 67) return base + "KTTREFFE.XML";
  (void)s;
  // The client workstation's variant names the same file: here the client
  // and the archive share the one root.
  return DicomFileName(call.I2(0).value_or(0));
}

// Every call goes to calls.log as "METHOD|ARG|ARG...", so the practice
// system's calls can be checked from outside.
void LogCall(const Session& s, int id, const Invocation& call) {
  // Opened and closed on every call, so the line is written before the fault checks in Faulted can
  // end the process.
  std::ofstream log(ProgramFolder(s.root) / "calls.log", std::ios::binary | std::ios::app);
  log << id;
  for (const auto& a : call.args) log << '|' << a.AsString();
  log << "\n";
}

// The configured faults come first: an answer of false, the end of the
// program, or no answer at all.
bool Faulted(const Session& s, int id, Invocation& call) {
  LogCall(s, id, call);
  // Checks run in this order, so a method set both to die and to fail ends the process. Settings
  // left at 0 match no method, as no member has number 0.
  if (id == s.settings.dieInMethod) _exit(9);
  if (id == s.settings.silentInMethod)
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  if (id != s.settings.failMethod) return false;
  call.result = Variant::Bool(false);
  return true;
}

// The method is done; its caller hears of it only once the file exists.
void HoldAnswer(const std::string& until) {
  // The .held file carrying the process id shows an outside waiter that the answer is being held;
  // then up to 6000 checks 10 ms apart, 60 s in all, before answering anyway.
  std::ofstream(until + ".held", std::ios::binary) << getpid() << "\n";
  std::error_code ec;
  for (int i = 0; i < 6000 && !fs::exists(until, ec); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void AddMethods(ServerObject& o, std::shared_ptr<Session> s) {
  // Every member captures the same Session, so all methods of one object share its state; the hold
  // runs after the result is set and only delays its delivery.
  for (const auto& [id, method] : BoolMethods())
    o.AddMember(id, {}, [s, id = id, method = method](Invocation& call) {
      if (Faulted(*s, id, call)) return S_OK;
      call.result = Variant::Bool(method(*s, call));
      if (id == s->settings.holdAfterMethod) HoldAnswer(s->settings.holdUntil);
      return S_OK;
    });
  for (int id : {14, 67, 71, 72})
    o.AddMember(id, {}, [s, id](Invocation& call) {
      // A faulted text method keeps the false result Faulted set; otherwise the answer is the
      // text.
      if (!Faulted(*s, id, call)) call.result = Variant::Bstr(TextOf(*s, id, call));
      return S_OK;
    });
  o.AddMember(27, {}, [s](Invocation& call) {
    // Unless faulted, method 27 answers the number 0.
    if (!Faulted(*s, 27, call)) call.result = Variant::I2(0);
    return S_OK;
  });
  for (int id : {60, 61, 62})
    o.AddMember(id, {}, [s, id](Invocation& call) {
      Faulted(*s, id, call);
      // Methods 60 to 62 answer with an empty result in every case, replacing even the false set
      // by a configured failure.
      call.result = {};
      return S_OK;
    });
}

}  // namespace

std::shared_ptr<ServerObject> MakeArchiveObject(const fs::path& root) {
  auto object = std::make_shared<ServerObject>();
  // Each object made gets a new Session, which reads the settings and opens the store as it is
  // built.
  AddMethods(*object, std::make_shared<Session>(root));
  return object;
}

}  // namespace archive_sim
