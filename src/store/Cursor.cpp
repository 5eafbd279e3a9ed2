// store::Cursor: a forward-only read that steps its statement row by row and
// takes in its remaining rows when the connection is about to change.
#include <algorithm>

#include "store/Sql.h"

namespace store {

support::Result<std::unique_ptr<Cursor>> Cursor::Open(Connection& c, std::string_view sql, const std::vector<Value>& args) {
  auto stmt = c.Prepare(sql);
  if (!stmt) return stmt.error();
  if (auto st = (*stmt)->BindAll(args); !st) return st.error();
  return std::unique_ptr<Cursor>(new Cursor(c, std::move(*stmt)));
}

Cursor::Cursor(Connection& c, std::unique_ptr<Statement> statement)
    : m_connection(&c), m_statement(std::move(statement)), m_columns(m_statement->ColumnCount()) {
  m_connection->m_cursors.push_back(this);
}

Cursor::~Cursor() { Release(); }

void Cursor::Release() {
  if (!m_statement) return;
  if (m_onStatementRow) m_current = TakeRow();
  m_onStatementRow = false;
  m_statement.reset();
  auto& list = m_connection->m_cursors;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Cursor::Buffered Cursor::TakeRow() {
  m_columns = m_statement->ColumnCount();  // a backend may know it only once a row is there
  Buffered row;
  row.reserve(static_cast<size_t>(m_columns));
  for (int i = 0; i < m_columns; ++i) row.emplace_back(m_statement->ColumnText(i));
  return row;
}

support::Result<bool> Cursor::Next() {
  if (m_statement) {
    auto step = m_statement->Step();
    if (!step) {
      m_onStatementRow = false;
      Release();
      return step.error();
    }
    m_onStatementRow = *step;
    if (!*step) {
      m_finished = true;
      Release();
      return false;
    }
    ++m_passed;
    return true;
  }
  if (!m_rest.empty()) {
    m_current = std::move(m_rest.front());
    m_rest.pop_front();
    ++m_passed;
    return true;
  }
  m_current.clear();
  if (m_error) return *m_error;
  return false;
}

std::string_view Cursor::Text(int column) const {
  if (m_onStatementRow) return m_statement->ColumnText(column);
  if (column < 0 || static_cast<size_t>(column) >= m_current.size()) return {};
  return m_current[static_cast<size_t>(column)];
}

std::int64_t Cursor::Int(int column) const {
  if (m_onStatementRow) return ValueInt(m_statement->Column(column));  // no trip through text
  return TextInt(Text(column));
}

support::Status Cursor::Detach() {
  if (!m_statement) return {};
  if (m_onStatementRow) m_current = TakeRow();
  m_onStatementRow = false;
  for (;;) {
    auto step = m_statement->Step();
    if (!step) {
      // The rows taken in so far stay readable; Next reports the failure
      // after them.
      m_error = step.error();
      Release();
      return step.error();
    }
    if (!*step) break;
    m_rest.push_back(TakeRow());
  }
  m_finished = true;
  Release();
  return {};
}

std::unique_ptr<Cursor> Cursor::Copy() {
  (void)Detach();  // a failure stays in m_error and is copied with it
  std::unique_ptr<Cursor> c(new Cursor());
  c->m_columns = m_columns;
  c->m_current = m_current;
  c->m_rest = m_rest;
  c->m_passed = m_passed;
  c->m_finished = m_finished;
  c->m_error = m_error;
  return c;
}

std::optional<std::int64_t> Cursor::KnownCount() const {
  if (!m_finished) return std::nullopt;
  return m_passed + static_cast<std::int64_t>(m_rest.size());
}

}  // namespace store
