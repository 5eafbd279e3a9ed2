#include "store/PracticeCopy.h"

#include "store/Dialect.h"
#include "store/Migrations.h"

namespace store {
namespace {

using support::Errc;
using support::MakeError;

// Table and column names come from the database's catalogue and go into
// statement text: only plain names are taken.
bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > 63 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

support::Result<std::vector<std::string>> Tables(Connection& c) {
  auto rows = Query(c, TablesSql(c.Dialect()));
  if (!rows) return rows.error();
  std::vector<std::string> out;
  for (const auto& row : *rows) {
    std::string name = ValueText(row[0]);
    if (name == "schema_version") continue;
    if (!PlainName(name)) return MakeError(Errc::Unsupported, "copy: a table with an unusual name: " + name);
    out.push_back(name);
  }
  return out;
}

support::Result<std::int64_t> Count(Connection& c, const std::string& table) {
  auto rows = Query(c, "SELECT count(*) FROM " + table);
  if (!rows) return rows.error();
  return ValueInt((*rows)[0][0]);
}

std::string InsertSql(const std::string& table, const Statement& row) {
  std::string cols, marks;
  for (int i = 0; i < row.ColumnCount(); ++i) {
    cols += (i ? ", " : "") + row.ColumnName(i);
    marks += i ? ", ?" : "?";
  }
  return "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
}

support::Status CopyTable(Connection& from, Connection& to, const std::string& table) {
  auto read = from.Prepare("SELECT * FROM " + table + " ORDER BY id");
  if (!read) return read.error();
  std::unique_ptr<Statement> write;
  for (;;) {
    auto more = (*read)->Step();
    if (!more) return more.error();
    if (!*more) break;
    if (!write) {
      for (int i = 0; i < (*read)->ColumnCount(); ++i)
        if (!PlainName((*read)->ColumnName(i))) return MakeError(Errc::Unsupported, "copy: a column with an unusual name in " + table);
      auto prepared = to.Prepare(InsertSql(table, **read));
      if (!prepared) return prepared.error();
      write = std::move(*prepared);
    }
    for (int i = 0; i < (*read)->ColumnCount(); ++i)
      if (auto st = write->Bind(i + 1, (*read)->Column(i)); !st) return st;
    for (auto step = write->Step(); !step || *step; step = write->Step())
      if (!step) return MakeError(step.error().code, table + ": " + step.error().message);
    if (auto st = write->Reset(); !st) return st;
  }
  std::string follow = RowIdsFollowSql(to.Dialect(), table);
  if (follow.empty()) return {};
  auto done = Query(to, follow, {table});
  if (!done) return done.error();
  return {};
}

}  // namespace

support::Result<std::vector<TableCount>> CopyPractice(Connection& from, Connection& to) {
  if (!from.ReadOnly())
    return MakeError(Errc::InvalidArgument, "copy: the source must be opened read-only, so that it is read as one snapshot");
  Transaction snapshot(from);
  if (auto st = snapshot.Begin(); !st) return st.error();
  auto fromVersion = SchemaVersion(from);
  auto toVersion = SchemaVersion(to);
  if (!fromVersion) return fromVersion.error();
  if (!toVersion) return toVersion.error();
  if (*fromVersion != *toVersion)
    return MakeError(Errc::Unsupported, "copy: schema version " + std::to_string(*fromVersion) + " to " + std::to_string(*toVersion));
  auto tables = Tables(from);
  if (!tables) return tables.error();
  Transaction tx(to);
  if (auto st = tx.Begin(); !st) return st.error();
  for (const auto& table : *tables) {
    auto held = Count(to, table);
    if (!held) return held.error();
    if (*held > 0)
      return MakeError(Errc::Conflict, "the target already holds a practice (" + std::to_string(*held) + " rows in " + table + ")");
  }
  for (const auto& table : *tables)
    if (auto st = CopyTable(from, to, table); !st) return st.error();
  // Counted in the source's snapshot and in the target's transaction, so a
  // difference is the copy's own; returning undoes it.
  std::vector<TableCount> counts;
  for (const auto& table : *tables) {
    auto a = Count(from, table);
    auto b = Count(to, table);
    if (!a) return a.error();
    if (!b) return b.error();
    if (*a != *b)
      return MakeError(Errc::Io, "copy: " + table + " has " + std::to_string(*a) + " rows, the copy " + std::to_string(*b) +
                                     "; nothing was copied");
    counts.push_back({table, *b});
  }
  if (auto st = tx.Commit(); !st) return st.error();
  return counts;
}

}  // namespace store
