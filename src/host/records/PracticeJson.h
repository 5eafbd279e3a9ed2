// The practice records as one JSON document (UTF-8), generic over every
// table-owning record class through its field table:
//
//   {"format": "moxfremd-practice", "version": 1,
//    "records": {"CZMoxSystem": [{"SystemId": "1", ...}], "CZPraxis": [...], ...}}
//
// Text fields are JSON strings, Long fields integers, amounts strings in the
// storage form ("1234.50"). Export lists every class (empty ones as []),
// records in the order of their first key, fields in table order, so an
// export of an imported export is the same file.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "host/records/KtDatabase.h"
#include "support/Result.h"

namespace host {

// `records`, when given, receives the number of records written.
support::Result<std::string> ExportPracticeJson(CKtDatabase& db, std::size_t* records = nullptr);

// Loads a document as ExportPracticeJson writes it. A record whose first key
// exists replaces it; others are added; records not named stay. Fields left
// out of a record are stored empty. The input is read as it comes, each
// record checked and stored in one transaction that commits only at the end
// of a correct document: on any error (message naming class, record number,
// key and field) nothing changes. Returns the number of records stored.
support::Result<std::size_t> ImportPracticeJson(CKtDatabase& db, std::string_view json);
support::Result<std::size_t> ImportPracticeJson(CKtDatabase& db, std::istream& in);

}  // namespace host
