// Import of the practice JSON. The document is read event by event (SAX):
// each record is collected on its own, checked when its object ends and
// stored at once, all inside one transaction that is committed only after
// the whole document turned out right. So memory holds one record (and the
// first keys seen, to find a key given twice), never the whole document,
// and any error leaves the database as it was.
#include <climits>
#include <istream>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/records/PracticeJson.h"
#include "host/records/PracticeJsonFormat.h"
#include "host/records/RecordCatalog.h"
#include "support/CodePage.h"

namespace host {
namespace {

using Json = nlohmann::ordered_json;
using support::Errc;
using support::MakeError;

const RecordClass* FindClass(const std::string& name) {
  for (const auto& c : TableRecordClasses())
    if (c.name == name) return &c;
  return nullptr;
}

std::string KeyText(CKtRSet& r) {
  std::string out;
  for (const auto& name : r.Table().keys[0]) {
    if (!out.empty()) out += ", ";
    out += name + " \"" + support::AnsiToUtf8(r.GetText(name)) + "\"";
  }
  return out;
}

support::Result<store::Value> CheckValue(const KtField& f, const Json& v) {
  switch (f.type) {
    case KtFieldType::Text: {
      if (!v.is_string()) return MakeError(Errc::Parse, "expected a string");
      const std::string& utf8 = v.get_ref<const std::string&>();
      std::string ansi = support::Utf8ToAnsi(utf8);
      if (support::AnsiToUtf8(ansi) != utf8) return MakeError(Errc::Parse, "holds characters that code page 1252 cannot hold");
      return store::Value(std::move(ansi));
    }
    case KtFieldType::Long: {
      if (!v.is_number_integer()) return MakeError(Errc::Parse, "expected an integer");
      if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(LONG_MAX))
        return MakeError(Errc::Parse, "integer out of range");
      auto n = v.get<std::int64_t>();
      if (n < LONG_MIN || n > LONG_MAX) return MakeError(Errc::Parse, "integer out of range");
      return store::Value(n);
    }
    case KtFieldType::Betrag: {
      if (!v.is_string()) return MakeError(Errc::Parse, "expected an amount as a string (\"12.50\")");
      std::string text = v.get<std::string>();
      CDBetrag b;
      if (!text.empty() && !b.FromDb(text)) return MakeError(Errc::Parse, "not an amount: \"" + text + "\"");
      return store::Value(std::move(text));
    }
  }
  return MakeError(Errc::Internal, "unknown field type");
}

// Compared by value: an integer beyond 64 bits is not wrapped onto n.
bool IsNumber(const Json& v, std::int64_t n) {
  if (v.is_number_unsigned()) return n >= 0 && v.get<std::uint64_t>() == static_cast<std::uint64_t>(n);
  return v.is_number_integer() && v.get<std::int64_t>() == n;
}

// The SAX handler. Depth counts the open containers: 1 the document,
// 2 "records", 3 a class's array, 4 a record. A value the import does not
// look into (an unknown top-level member, a nested value inside a record
// field) is skipped by counting its own containers.
class Importer {
 public:
  explicit Importer(CKtDatabase& db) : m_db(db) {}

  bool null() { return Scalar(Json(nullptr)); }
  bool boolean(bool v) { return Scalar(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Scalar(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Scalar(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return Scalar(Json(v)); }
  bool string(std::string& v) { return Scalar(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return Scalar(Json::binary({})); }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k);
  bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) {
    // 406: a number beyond a double (1e400); named where it stands.
    if (e.id == 406) return Refuse(MakeError(Errc::Parse, Where() + ": number out of range: " + token));
    return Refuse(MakeError(Errc::Parse, std::string("not valid JSON: ") + e.what()));
  }

  // After a successful parse: the document's head was right.
  support::Status Finish();
  const support::Error& Failure() const { return m_failure; }
  std::size_t Stored() const { return m_stored; }

 private:
  bool Refuse(support::Error e) {
    m_failure = std::move(e);
    return false;
  }
  bool Scalar(Json v);
  bool Open(bool object);
  std::string Where() const;
  bool KeyTwice();
  bool Close();
  support::Status CheckHead() const;
  bool BeginClass(const std::string& name);
  bool StoreRecord();

  CKtDatabase& m_db;
  support::Error m_failure;
  int m_depth = 0;
  int m_skip = 0;  // open containers of a skipped value
  std::string m_key;
  std::set<std::string> m_headKeys;  // members of the document met so far
  bool m_formatSeen = false, m_versionSeen = false, m_recordsSeen = false;
  Json m_format, m_version;
  std::set<std::string> m_classesSeen;
  const RecordClass* m_class = nullptr;
  std::unique_ptr<CKtRSet> m_record;
  std::set<std::vector<std::string>> m_keysSeen;
  std::size_t m_number = 0;  // record number within its class
  Json m_fields;             // the record being read
  std::size_t m_stored = 0;
};

bool Importer::key(std::string& k) {
  if (m_skip > 0) return true;
  m_key = std::move(k);
  if (KeyTwice()) return Refuse(MakeError(Errc::Parse, Where() + ": given twice"));
  return m_depth != 2 || BeginClass(m_key);
}

// A member given twice in the document or in a record would silently lose
// one of its values (a class twice is refused by BeginClass).
bool Importer::KeyTwice() {
  if (m_depth == 1) return !m_headKeys.insert(m_key).second;
  return m_depth == 4 && m_fields.contains(m_key);
}

// Where the parse stands, for messages: the record and field, or the member.
std::string Importer::Where() const {
  if (m_depth >= 3 && m_class) {
    std::string where = m_class->name + " record " + std::to_string(m_number + (m_depth == 3 ? 1 : 0));
    return m_depth == 4 ? where + ", field \"" + m_key + "\"" : where;
  }
  if (m_depth >= 1 && !m_key.empty()) return "member \"" + m_key + "\"";
  return "the document";
}

bool Importer::Scalar(Json v) {
  if (m_skip > 0) return true;
  switch (m_depth) {
    case 0: return Refuse(MakeError(Errc::Parse, "the document is not a JSON object"));
    case 1:
      if (m_key == "format") m_formatSeen = true, m_format = std::move(v);
      else if (m_key == "version") m_versionSeen = true, m_version = std::move(v);
      else if (m_key == "records") return Refuse(MakeError(Errc::Parse, "\"records\" must be an object"));
      return true;
    case 2: return Refuse(MakeError(Errc::Parse, m_key + ": expected an array of records"));
    case 3:
      ++m_number;
      return Refuse(MakeError(Errc::Parse, m_class->name + " record " + std::to_string(m_number) + ": expected an object"));
    default: m_fields[m_key] = std::move(v); return true;
  }
}

bool Importer::Open(bool object) {
  if (m_skip > 0) {
    ++m_skip;
    return true;
  }
  switch (m_depth) {
    case 0:
      if (!object) return Refuse(MakeError(Errc::Parse, "the document is not a JSON object"));
      break;
    case 1:
      if (m_key != "records") {
        // "format" or "version" as a container is simply wrong; others are not ours.
        if (m_key == "format") m_formatSeen = true, m_format = Json::object();
        if (m_key == "version") m_versionSeen = true, m_version = Json::object();
        m_skip = 1;
        return true;
      }
      if (!object) return Refuse(MakeError(Errc::Parse, "\"records\" must be an object"));
      if (auto st = CheckHead(); !st) return Refuse(st.error());
      m_recordsSeen = true;
      break;
    case 2:
      if (object) return Refuse(MakeError(Errc::Parse, m_key + ": expected an array of records"));
      break;
    case 3:
      ++m_number;
      if (!object) return Refuse(MakeError(Errc::Parse, m_class->name + " record " + std::to_string(m_number) + ": expected an object"));
      m_fields = Json::object();
      break;
    default:
      // A container as a field value: its type is all the check needs.
      m_fields[m_key] = object ? Json::object() : Json::array();
      m_skip = 1;
      return true;
  }
  ++m_depth;
  return true;
}

bool Importer::Close() {
  if (m_skip > 0) {
    --m_skip;
    return true;
  }
  if (m_depth == 4 && !StoreRecord()) return false;
  --m_depth;
  return true;
}

// The head members met so far; Finish asks for all of them.
support::Status Importer::CheckHead() const {
  if (m_formatSeen && !(m_format.is_string() && m_format.get_ref<const std::string&>() == kPracticeJsonFormat))
    return MakeError(Errc::Parse, std::string("\"format\" must be \"") + kPracticeJsonFormat + "\"");
  if (m_versionSeen && !IsNumber(m_version, kPracticeJsonVersion))
    return MakeError(Errc::Unsupported,
                     "unknown \"version\" (this program reads version " + std::to_string(kPracticeJsonVersion) + ")");
  return {};
}

support::Status Importer::Finish() {
  if (!m_formatSeen) return MakeError(Errc::Parse, std::string("\"format\" must be \"") + kPracticeJsonFormat + "\"");
  if (!m_versionSeen)
    return MakeError(Errc::Unsupported,
                     "unknown \"version\" (this program reads version " + std::to_string(kPracticeJsonVersion) + ")");
  if (auto st = CheckHead(); !st) return st;
  if (!m_recordsSeen) return MakeError(Errc::Parse, "\"records\" must be an object");
  return {};
}

bool Importer::BeginClass(const std::string& name) {
  m_class = FindClass(name);
  if (!m_class) return Refuse(MakeError(Errc::Parse, "unknown record class \"" + name + "\""));
  if (!m_classesSeen.insert(name).second) return Refuse(MakeError(Errc::Parse, "record class \"" + name + "\" appears twice"));
  m_record = m_class->make(m_db);
  m_keysSeen.clear();
  m_number = 0;
  return true;
}

bool Importer::StoreRecord() {
  CKtRSet& r = *m_record;
  const KtTable& table = r.Table();
  const std::string where = m_class->name + " record " + std::to_string(m_number);
  std::vector<std::pair<const KtField*, const Json*>> given;
  for (const auto& [fieldName, value] : m_fields.items()) {
    const KtField* f = table.Find(fieldName);
    if (!f) return Refuse(MakeError(Errc::Parse, where + ": unknown field \"" + fieldName + "\""));
    given.emplace_back(f, &value);
  }
  r.ClearAll();
  for (const auto& [f, value] : given) {
    auto v = CheckValue(*f, *value);
    if (!v) {
      // Named by its key where the record gives one, wherever it stands.
      std::string id = where;
      const std::string& key0 = table.keys[0][0];
      if (m_fields.contains(key0) && m_fields[key0].is_string()) id += " (" + key0 + " \"" + m_fields[key0].get<std::string>() + "\")";
      return Refuse(MakeError(Errc::Parse, id + ", field \"" + f->name + "\": " + v.error().message));
    }
    r.SetValue(*f, *v);
  }
  std::vector<std::string> key;
  for (const auto& name : table.keys[0]) key.push_back(r.GetText(name));
  if (!m_keysSeen.insert(std::move(key)).second)
    return Refuse(MakeError(Errc::Conflict, where + " (" + KeyText(r) + "): the key appears twice"));

  int st = r.Write("import");
  if (st == kKtDuplicate) st = r.Rewrite("import");
  if (st != kKtOk)
    return Refuse(MakeError(Errc::Io, where + " (" + KeyText(r) + "): cannot store (status " + std::to_string(st) + "): " + r.LastError()));
  ++m_stored;
  return true;
}

// Parses from any input nlohmann reads, in one transaction.
template <class Parse>
support::Result<std::size_t> Import(CKtDatabase& db, Parse parse) {
  store::Connection* c = db.Connection();
  if (!c) return MakeError(Errc::InvalidArgument, "practice database not open");
  store::Transaction tx(*c);
  if (auto st = tx.Begin(); !st) return st.error();
  // Any record refused ends the whole import: no write needs to be undone alone.
  c->SetAllOrNothing();
  Importer importer(db);
  if (!parse(importer)) return importer.Failure();
  if (auto st = importer.Finish(); !st) return st.error();
  if (auto st = tx.Commit(); !st) return st.error();
  return importer.Stored();
}

}  // namespace

support::Result<std::size_t> ImportPracticeJson(CKtDatabase& db, std::string_view json) {
  return Import(db, [&](Importer& i) { return Json::sax_parse(json.begin(), json.end(), &i); });
}

support::Result<std::size_t> ImportPracticeJson(CKtDatabase& db, std::istream& in) {
  auto stored = Import(db, [&](Importer& i) { return Json::sax_parse(in, &i); });
  // A read failure ends the input early: report it as what it is.
  if (in.bad()) return MakeError(Errc::Io, "reading the input failed");
  return stored;
}

}  // namespace host
