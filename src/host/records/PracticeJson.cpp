// Export of the practice JSON (the import reads it in PracticeJsonImport.cpp).
#include "host/records/PracticeJson.h"

#include <nlohmann/json.hpp>

#include "host/records/PracticeJsonFormat.h"
#include "host/records/RecordCatalog.h"
#include "support/CodePage.h"

namespace host {

using Json = nlohmann::ordered_json;
using support::Errc;
using support::MakeError;

support::Result<std::string> ExportPracticeJson(CKtDatabase& db, std::size_t* written) {
  if (!db.IsOpen()) return MakeError(Errc::InvalidArgument, "practice database not open");
  Json records = Json::object();
  std::size_t count = 0;
  // Classes go in catalog order. Each class is read forward from its first key, and a class with
  // no records still gets its member, as an empty array.
  for (const auto& cls : TableRecordClasses()) {
    auto rec = cls.make(db);
    Json list = Json::array();
    rec->SetKey(1);
    rec->SetForwardOnly(true);
    int st = rec->GetAll();
    for (; st == kKtOk; st = rec->Next()) {
      Json o = Json::object();
      for (const auto& f : rec->Table().fields) {
        store::Value v = rec->GetValue(f);
        // Long fields become JSON integers. Every other type, amounts included, goes out as its
        // stored text converted from the code page to UTF-8.
        if (f.type == KtFieldType::Long) o[f.name] = store::ValueInt(v);
        else o[f.name] = support::AnsiToUtf8(store::ValueText(v));
      }
      list.push_back(std::move(o));
      ++count;
    }
    // End of file or not found ends a class normally, as with an empty table. Any other status
    // stops the export with the class name and error, and no document is returned.
    if (st != kKtEndOfFile && st != kKtNotFound) return MakeError(Errc::Io, cls.name + ": " + rec->LastError());
    records[cls.name] = std::move(list);
  }
  Json doc = Json::object();
  doc["format"] = kPracticeJsonFormat;
  doc["version"] = kPracticeJsonVersion;
  doc["records"] = std::move(records);
  // The count covers the records of every class together.
  if (written) *written = count;
  // ordered_json keeps insertion order, so format, version and records appear in that order;
  // dump(2) indents by two spaces.
  return doc.dump(2) + "\n";
}

}  // namespace host
