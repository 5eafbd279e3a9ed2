// The practice JSON import on arbitrary bytes, into one database kept for
// the whole run: it must not crash, and an import it refuses must leave the
// database exactly as it was (compared through the export).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/records/KtDatabase.h"
#include "host/records/PracticeJson.h"
#include "store/Migrations.h"
#include "store/Sql.h"

namespace {

CKtDatabase& Db() {
  static CKtDatabase* db = [] {
    const auto file = std::filesystem::temp_directory_path() / ("practicejson_fuzz_" + std::to_string(getpid()) + ".sqlite");
    std::filesystem::remove(file);
    auto c = store::OpenSqlite(file, store::OpenMode::ReadWrite);
    if (!c.ok() || !store::Migrate(**c).ok()) std::abort();
    auto* d = new CKtDatabase(false);
    d->Attach(std::move(*c));
    return d;
  }();
  return *db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string json(reinterpret_cast<const char*>(data), size);
  auto before = host::ExportPracticeJson(Db());
  if (!before.ok()) std::abort();
  auto stored = host::ImportPracticeJson(Db(), json);
  if (!stored.ok()) {
    auto after = host::ExportPracticeJson(Db());
    if (!after.ok() || *after != *before) {
      std::fprintf(stderr, "a refused import changed the database: %s\n", stored.error().message.c_str());
      std::abort();
    }
  }
  return 0;
}
