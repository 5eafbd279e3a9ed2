// What the two SQL dialects of the store do differently, kept in one place.
// Statements and migrations are written once, in SQL both understand with
// `?` marks; only the few forms below differ.
#pragma once
#include <string>
#include <string_view>

#include "store/Sql.h"

namespace store {

// A schema script (migrations are written with SQLite's type words) in the
// connection's dialect. PostgreSQL: INTEGER PRIMARY KEY becomes an identity
// row id, INTEGER BIGINT, BLOB BYTEA, and TEXT orders byte-wise (COLLATE "C"),
// as SQLite compares text. Only the upper-case type words change.
std::string SchemaScript(Dialect dialect, std::string_view sql);

// A query with one mark (the table name) giving one row whose first column
// is 1 when the table exists (in the connection's schema), else 0.
std::string_view TableExistsSql(Dialect dialect);

// A condition with two marks (a length N, then a text): the first N bytes of
// the CP1252 text in `column` equal the text.
std::string BytePrefixCondition(Dialect dialect, std::string_view column);

// A query giving the names of the tables in the connection's schema.
std::string_view TablesSql(Dialect dialect);

// After rows were stored with their ids: a statement (one mark, the table
// name) that makes new rows of `table` take ids above them; empty when the
// dialect needs none (SQLite takes the next id above the highest).
std::string RowIdsFollowSql(Dialect dialect, std::string_view table);

// Whether a query beside an unfinished read of the same connection sees the
// data as that read does (SQLite: one read snapshot while a statement is
// open). PostgreSQL takes in the unfinished read's rows before the next
// query, which sees the data as it stands then.
bool ReadsShareASnapshot(Dialect dialect);

// PostgreSQL numbers its marks: every `?` outside quotes becomes $1, $2, ...
// ("?N" becomes $N). `count` gets the highest number.
std::string NumberedMarks(std::string_view sql, int& count);

}  // namespace store
