/*
 * Copies every table of a read-only source database into an empty target of the same schema
 * version. CopyPractice opens a snapshot transaction on the source, compares schema versions and
 * lists the source's tables through Tables. It then opens one all-or-nothing transaction on the
 * target, refuses a target whose listed tables hold rows, and streams each table through CopyTable
 * into the target's RowWriter. Finally it counts both sides and commits only when every count
 * matches. An early return runs both Transaction destructors, which roll back the target and end
 * the snapshot.
 */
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
  // Only ASCII letters, digits and '_' pass, with no leading digit and at most 63 characters:
  // "2nd", "" and "a-b" are refused, "visit_2" is taken.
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
    // schema_version stays out of the list, so the emptiness check, the copy and the counts all
    // pass it by; each side keeps its own row, already compared equal.
    if (name == "schema_version") continue;
    // One unusual name fails the whole copy instead of skipping that table.
    if (!PlainName(name)) return MakeError(Errc::Unsupported, "copy: a table with an unusual name: " + name);
    out.push_back(name);
  }
  return out;
}

support::Result<std::int64_t> Count(Connection& c, const std::string& table) {
  // The name is pasted into the text; only names that passed PlainName in Tables reach here.
  // count(*) gives one row, so [0][0] is read without a check.
  auto rows = Query(c, "SELECT count(*) FROM " + table);
  if (!rows) return rows.error();
  return ValueInt((*rows)[0][0]);
}

support::Status CopyTable(Connection& from, Connection& to, const std::string& table) {
  // Rows are read in id order.
  auto read = from.Prepare("SELECT * FROM " + table + " ORDER BY id");
  if (!read) return read.error();
  std::unique_ptr<RowWriter> write;
  Row row;
  for (;;) {
    auto more = (*read)->Step();
    if (!more) return more.error();
    if (!*more) break;
    const int n = (*read)->ColumnCount();
    // The writer is made at the first row, once the statement's column names are known; an empty
    // table makes no writer, so nothing is written for it.
    if (!write) {
      std::vector<std::string> columns;
      for (int i = 0; i < n; ++i) {
        columns.push_back((*read)->ColumnName(i));
        if (!PlainName(columns.back())) return MakeError(Errc::Unsupported, "copy: a column with an unusual name in " + table);
      }
      auto writer = to.WriteRows(table, columns);
      if (!writer) return writer.error();
      write = std::move(*writer);
    }
    // The row buffer is reused for every row, and each value is overwritten.
    row.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) row[static_cast<size_t>(i)] = (*read)->Column(i);
    // The writer's code is kept and the table name is put before its message.
    if (auto st = write->Add(row); !st) return MakeError(st.error().code, table + ": " + st.error().message);
  }
  // Finish may store rows still pending and reports any row's failure at the latest, so it must
  // run before the table counts as copied.
  if (write) {
    if (auto st = write->Finish(); !st) return MakeError(st.error().code, table + ": " + st.error().message);
  }
  // When the target's dialect gives a statement for this table, it runs with the table name bound;
  // an empty text means nothing follows the copy.
  std::string follow = RowIdsFollowSql(to.Dialect(), table);
  if (follow.empty()) return {};
  auto done = Query(to, follow, {table});
  if (!done) return done.error();
  return {};
}

}  // namespace

support::Result<std::vector<TableCount>> CopyPractice(Connection& from, Connection& to) {
  // Begin on a read-only connection starts one snapshot, which is what makes the source's reads
  // consistent.
  if (!from.ReadOnly())
    return MakeError(Errc::InvalidArgument, "copy: the source must be opened read-only, so that it is read as one snapshot");
  // The snapshot is never committed; its destructor rolls it back when the function returns.
  Transaction snapshot(from);
  if (auto st = snapshot.Begin(); !st) return st.error();
  // The source's version is read inside the snapshot, so it belongs to the same data the copy
  // reads.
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
  // Set after Begin, because it declares the transaction that is already open.
  to.SetAllOrNothing();  // a table that does not arrive whole leaves the target empty
  for (const auto& table : *tables) {
    // Only the tables listed from the source are checked on the target.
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
  // A mismatch returns before Commit, so tx's destructor rolls back every table already copied.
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
  // A failed commit returns with tx still open, and its destructor rolls it back.
  if (auto st = tx.Commit(); !st) return st.error();
  return counts;
}

}  // namespace store
