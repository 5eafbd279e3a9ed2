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

// PostgreSQL numbers its marks: every `?` outside quotes becomes $1, $2, ...
// ("?N" becomes $N). `count` gets the highest number.
std::string NumberedMarks(std::string_view sql, int& count);

}  // namespace store
