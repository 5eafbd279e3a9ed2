#include "host/records/PracticeJson.h"

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/records/RecordCatalog.h"
#include "support/CodePage.h"

namespace host {
namespace {

using Json = nlohmann::ordered_json;
using support::Errc;
using support::MakeError;

constexpr const char* kFormat = "moxfremd-practice";
constexpr int kVersion = 1;

const RecordClass* FindClass(const std::string& name) {
  for (const auto& c : TableRecordClasses())
    if (c.name == name) return &c;
  return nullptr;
}

// A record after checking: the values in field-table order.
struct Checked {
  const RecordClass* cls;
  std::vector<store::Value> values;
};

std::string KeyText(CKtRSet& r) {
  std::string out;
  for (const auto& name : r.Table().keys[0]) {
    if (!out.empty()) out += ", ";
    out += name + " \"" + support::AnsiToUtf8(r.GetText(name)) + "\"";
  }
  return out;
}

support::Result<store::Value> CheckValue(CKtRSet& probe, const KtField& f, const Json& v) {
  switch (f.type) {
    case KtFieldType::Text: {
      if (!v.is_string()) return MakeError(Errc::Parse, "expected a string");
      const std::string& utf8 = v.get_ref<const std::string&>();
      std::string ansi = support::Utf8ToAnsi(utf8);
      if (support::AnsiToUtf8(ansi) != utf8) return MakeError(Errc::Parse, "holds characters that code page 1252 cannot hold");
      return store::Value(ansi);
    }
    case KtFieldType::Long: {
      if (!v.is_number_integer()) return MakeError(Errc::Parse, "expected an integer");
      auto n = v.get<std::int64_t>();
      if (n < LONG_MIN || n > LONG_MAX) return MakeError(Errc::Parse, "integer out of range");
      return store::Value(n);
    }
    case KtFieldType::Betrag: {
      if (!v.is_string()) return MakeError(Errc::Parse, "expected an amount as a string (\"12.50\")");
      std::string text = v.get<std::string>();
      CDBetrag b;
      if (!text.empty() && !b.FromDb(text)) return MakeError(Errc::Parse, "not an amount: \"" + text + "\"");
      return store::Value(text);
    }
  }
  return MakeError(Errc::Internal, "unknown field type");
}

support::Result<std::vector<Checked>> Check(CKtDatabase& db, const Json& doc) {
  if (!doc.is_object()) return MakeError(Errc::Parse, "the document is not a JSON object");
  if (doc.value("format", std::string()) != kFormat) return MakeError(Errc::Parse, std::string("\"format\" must be \"") + kFormat + "\"");
  if (!doc.contains("version") || !doc["version"].is_number_integer() || doc["version"].get<int>() != kVersion)
    return MakeError(Errc::Unsupported, "unknown \"version\" (this program reads version " + std::to_string(kVersion) + ")");
  if (!doc.contains("records") || !doc["records"].is_object()) return MakeError(Errc::Parse, "\"records\" must be an object");

  std::vector<Checked> out;
  for (const auto& [className, list] : doc["records"].items()) {
    const RecordClass* cls = FindClass(className);
    if (!cls) return MakeError(Errc::Parse, "unknown record class \"" + className + "\"");
    if (!list.is_array()) return MakeError(Errc::Parse, className + ": expected an array of records");
    auto probe = cls->make(db);
    const KtTable& table = probe->Table();
    std::set<std::vector<std::string>> seen;
    size_t number = 0;
    for (const auto& rec : list) {
      ++number;
      std::string where = className + " record " + std::to_string(number);
      if (!rec.is_object()) return MakeError(Errc::Parse, where + ": expected an object");
      probe->ClearAll();
      Checked c{cls, std::vector<store::Value>(table.fields.size(), store::Value(std::string()))};
      for (size_t i = 0; i < table.fields.size(); ++i) c.values[i] = probe->GetValue(table.fields[i]);
      // Key first, so that a later message can name the record by it.
      std::vector<std::pair<const KtField*, const Json*>> given;
      for (const auto& [fieldName, value] : rec.items()) {
        const KtField* f = table.Find(fieldName);
        if (!f) return MakeError(Errc::Parse, where + ": unknown field \"" + fieldName + "\"");
        given.emplace_back(f, &value);
      }
      for (const auto& [f, value] : given) {
        auto v = CheckValue(*probe, *f, *value);
        if (!v) {
          std::string id = where;
          if (rec.contains(table.keys[0][0]) && rec[table.keys[0][0]].is_string())
            id += " (" + table.keys[0][0] + " \"" + rec[table.keys[0][0]].get<std::string>() + "\")";
          return MakeError(Errc::Parse, id + ", field \"" + f->name + "\": " + v.error().message);
        }
        probe->SetValue(*f, *v);
        c.values[static_cast<size_t>(f - table.fields.data())] = *v;
      }
      std::vector<std::string> key;
      for (const auto& name : table.keys[0]) key.push_back(probe->GetText(name));
      if (!seen.insert(key).second) return MakeError(Errc::Conflict, where + " (" + KeyText(*probe) + "): the key appears twice");
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace

support::Result<std::string> ExportPracticeJson(CKtDatabase& db) {
  if (!db.IsOpen()) return MakeError(Errc::InvalidArgument, "practice database not open");
  Json records = Json::object();
  for (const auto& cls : TableRecordClasses()) {
    auto rec = cls.make(db);
    Json list = Json::array();
    rec->SetKey(1);
    int st = rec->GetAll();
    if (st != kKtOk && st != kKtNotFound) return MakeError(Errc::Io, cls.name + ": " + rec->LastError());
    for (; st == kKtOk; st = rec->Next()) {
      Json o = Json::object();
      for (const auto& f : rec->Table().fields) {
        store::Value v = rec->GetValue(f);
        if (f.type == KtFieldType::Long) o[f.name] = store::ValueInt(v);
        else o[f.name] = support::AnsiToUtf8(store::ValueText(v));
      }
      list.push_back(std::move(o));
    }
    records[cls.name] = std::move(list);
  }
  Json doc = Json::object();
  doc["format"] = kFormat;
  doc["version"] = kVersion;
  doc["records"] = std::move(records);
  return doc.dump(2) + "\n";
}

support::Result<std::size_t> ImportPracticeJson(CKtDatabase& db, std::string_view json) {
  store::Connection* c = db.Connection();
  if (!c) return MakeError(Errc::InvalidArgument, "practice database not open");
  Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded()) {
    // Parse again with exceptions to learn where it broke; the exception
    // stays inside this function.
    try {
      const Json again = Json::parse(json.begin(), json.end());
      (void)again;
    } catch (const Json::parse_error& e) {
      return MakeError(Errc::Parse, std::string("not valid JSON: ") + e.what());
    }
    return MakeError(Errc::Parse, "not valid JSON");
  }
  auto checked = Check(db, doc);
  if (!checked) return checked.error();

  store::Transaction tx(*c);
  if (auto st = tx.Begin(); !st) return st.error();
  std::map<const RecordClass*, std::unique_ptr<CKtRSet>> sets;
  std::map<const RecordClass*, size_t> numbers;
  for (const auto& rec : *checked) {
    auto& r = sets[rec.cls];
    if (!r) r = rec.cls->make(db);
    size_t number = ++numbers[rec.cls];
    r->ClearAll();
    for (size_t i = 0; i < rec.values.size(); ++i) r->SetValue(r->Table().fields[i], rec.values[i]);
    int st = r->Write("import");
    if (st == kKtDuplicate) st = r->Rewrite("import");
    if (st != kKtOk)
      return MakeError(Errc::Io, rec.cls->name + " record " + std::to_string(number) + " (" + KeyText(*r) +
                                     "): cannot store (status " + std::to_string(st) + "): " + r->LastError());
  }
  if (auto st = tx.Commit(); !st) return st.error();
  return checked->size();
}

}  // namespace host
