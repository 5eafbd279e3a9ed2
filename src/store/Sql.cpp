#include "store/Sql.h"

#include <charconv>

namespace store {

std::string ValueText(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  if (auto* b = std::get_if<Blob>(&v)) return b->bytes;
  return {};
}

std::int64_t ValueInt(const Value& v) {
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (auto* s = std::get_if<std::string>(&v)) {
    std::int64_t out = 0;
    const char* b = s->data();
    while (b < s->data() + s->size() && *b == ' ') ++b;
    std::from_chars(b, s->data() + s->size(), out);
    return out;
  }
  return 0;
}

support::Status Statement::BindAll(const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    auto st = Bind(static_cast<int>(i + 1), values[i]);
    if (!st) return st;
  }
  return {};
}

Transaction::~Transaction() {
  if (m_open) (void)m_connection.Rollback();
}

support::Status Transaction::Begin() {
  auto st = m_connection.Begin();
  m_open = st.ok();
  return st;
}

support::Status Transaction::Commit() {
  if (!m_open) return support::MakeError(support::Errc::Internal, "commit without transaction");
  auto st = m_connection.Commit();
  // A failed commit still ends our level: the destructor's rollback undoes it.
  if (st) m_open = false;
  return st;
}

support::Result<std::vector<Row>> Query(Connection& c, std::string_view sql, const std::vector<Value>& args) {
  auto stmt = c.Prepare(sql);
  if (!stmt) return stmt.error();
  auto st = (*stmt)->BindAll(args);
  if (!st) return st.error();
  std::vector<Row> rows;
  for (;;) {
    auto step = (*stmt)->Step();
    if (!step) return step.error();
    if (!*step) break;
    Row row;
    int n = (*stmt)->ColumnCount();
    row.reserve(n);
    for (int i = 0; i < n; ++i) row.push_back((*stmt)->Column(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

support::Result<std::int64_t> Execute(Connection& c, std::string_view sql, const std::vector<Value>& args) {
  auto stmt = c.Prepare(sql);
  if (!stmt) return stmt.error();
  auto st = (*stmt)->BindAll(args);
  if (!st) return st.error();
  for (;;) {
    auto step = (*stmt)->Step();
    if (!step) return step.error();
    if (!*step) break;
  }
  return c.Changes();
}

}  // namespace store
