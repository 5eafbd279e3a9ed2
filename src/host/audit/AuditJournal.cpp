#include "host/audit/AuditJournal.h"

#include <algorithm>
#include <cctype>

#include "host/CryptoModule.h"
#include "host/KtText.h"

namespace host::audit {
namespace {

using store::Value;

constexpr const char* kColumns =
    "seq, at, workstation, username, patient, patients, receiver, operation, kinds, outcome, prevhash, hash";

constexpr const char* kKindWords[] = {"identity", "address", "insurance", "findings", "images", "documents", "billing"};

void AddField(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

std::string Hex(const unsigned char* bytes, unsigned size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

Entry FromRow(const store::Row& r) {
  Entry e;
  e.seq = store::ValueInt(r[0]);
  e.at = store::ValueText(r[1]);
  e.workstation = store::ValueText(r[2]);
  e.user = store::ValueText(r[3]);
  e.patient = store::ValueText(r[4]);
  e.patients = store::ValueInt(r[5]);
  e.receiver = store::ValueText(r[6]);
  e.operation = store::ValueText(r[7]);
  e.kinds = store::ValueText(r[8]);
  e.outcome = store::ValueText(r[9]);
  e.prevHash = store::ValueText(r[10]);
  e.hash = store::ValueText(r[11]);
  return e;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

struct Head {
  std::int64_t seq = 0;
  std::string hash = kGenesisHash;
  bool present = false;
};

support::Result<Head> ReadHead(store::Connection& c) {
  auto rows = store::Query(c, "SELECT seq, hash FROM auditjournalhead WHERE id = 1");
  if (!rows) return rows.error();
  Head head;
  if (rows->empty()) return head;
  head.seq = store::ValueInt((*rows)[0][0]);
  head.hash = store::ValueText((*rows)[0][1]);
  head.present = true;
  return head;
}

support::Error Refused(const support::Error& e) {
  return support::MakeError(e.code, "the audit journal cannot be written: " + e.message, e.osError);
}

}  // namespace

const std::string kGenesisHash(64, '0');

std::string KindsText(unsigned kinds) {
  std::string out;
  for (unsigned i = 0; i < std::size(kKindWords); ++i) {
    if (!(kinds & (1u << i))) continue;
    if (!out.empty()) out += ',';
    out += kKindWords[i];
  }
  return out;
}

std::string Hash(const Entry& e) {
  std::string input;
  AddField(input, std::to_string(e.seq));
  AddField(input, e.at);
  AddField(input, e.workstation);
  AddField(input, e.user);
  AddField(input, e.patient);
  AddField(input, std::to_string(e.patients));
  AddField(input, e.receiver);
  AddField(input, e.operation);
  AddField(input, e.kinds);
  AddField(input, e.outcome);
  AddField(input, e.prevHash);
  // Without the cryptography module there is no hash: the entry is refused.
  const host::CryptoModule* crypto = host::Crypto();
  const std::string digest = crypto ? crypto->sha256(input) : std::string();
  return Hex(reinterpret_cast<const unsigned char*>(digest.data()), static_cast<unsigned>(digest.size()));
}

support::Result<Entry> Append(store::Connection& c, Entry entry) {
  store::Transaction tx(c);
  if (auto st = tx.Begin(); !st) return Refused(st.error());
  auto head = ReadHead(c);
  if (!head) return Refused(head.error());
  // The head is changed only with the entry it names; when the newest entry is
  // another, someone changed the journal outside this program: appending would
  // hide that behind a fresh hash.
  auto last = store::Query(c, "SELECT coalesce(max(seq), 0) FROM auditjournal");
  if (!last) return Refused(last.error());
  if (store::ValueInt((*last)[0][0]) != head->seq)
    return support::MakeError(support::Errc::Conflict,
                              "the audit journal cannot be written: its newest entry is not the one its head names (moxfremd audit verify)");
  entry.seq = head->seq + 1;
  entry.prevHash = head->hash;
  entry.hash = Hash(entry);
  if (entry.hash.empty()) return support::MakeError(support::Errc::Internal, "the audit journal cannot be written: no SHA-256");
  auto ins = store::Execute(c,
                            std::string("INSERT INTO auditjournal (") + kColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {entry.seq, entry.at, entry.workstation, entry.user, entry.patient, entry.patients,
                             entry.receiver, entry.operation, entry.kinds, entry.outcome, entry.prevHash, entry.hash});
  if (!ins) return Refused(ins.error());
  auto moved = head->present
                   ? store::Execute(c, "UPDATE auditjournalhead SET seq = ?, hash = ? WHERE id = 1", {entry.seq, entry.hash})
                   : store::Execute(c, "INSERT INTO auditjournalhead (id, seq, hash) VALUES (1, ?, ?)", {entry.seq, entry.hash});
  if (!moved) return Refused(moved.error());
  if (auto st = tx.Commit(); !st) return Refused(st.error());
  return entry;
}

support::Result<std::vector<Entry>> List(store::Connection& c, const Filter& filter) {
  std::string sql = std::string("SELECT ") + kColumns + " FROM auditjournal";
  std::vector<Value> args;
  if (!Trim(filter.patient).empty()) {
    sql += " WHERE patient = ?";
    args.emplace_back(Trim(filter.patient));
  }
  sql += " ORDER BY seq";
  auto cursor = store::Cursor::Open(c, sql, args);
  if (!cursor) return cursor.error();
  std::vector<Entry> out;
  for (;;) {
    auto more = (*cursor)->Next();
    if (!more) return more.error();
    if (!*more) break;
    store::Row row;
    for (int i = 0; i < 12; ++i) row.emplace_back(std::string((*cursor)->Text(i)));
    Entry e = FromRow(row);
    const std::string day = e.at.substr(0, 8);
    if (!filter.from.empty() && day < filter.from) continue;
    if (!filter.to.empty() && day > filter.to) continue;
    if (!filter.receiver.empty() && !EqualNoCase(e.receiver, filter.receiver)) continue;
    out.push_back(std::move(e));
  }
  return out;
}

support::Result<std::optional<Break>> Verify(store::Connection& c) {
  // A read-only connection reads the head and the entries in one snapshot;
  // a read-write one in one transaction, so no append falls between them.
  store::Transaction tx(c);
  if (auto st = tx.Begin(); !st) return st.error();
  auto head = ReadHead(c);
  if (!head) return head.error();
  auto cursor = store::Cursor::Open(c, std::string("SELECT ") + kColumns + " FROM auditjournal ORDER BY seq", {});
  if (!cursor) return cursor.error();
  std::int64_t expected = 1;
  std::string prev = kGenesisHash;
  for (;;) {
    auto more = (*cursor)->Next();
    if (!more) return more.error();
    if (!*more) break;
    store::Row row;
    for (int i = 0; i < 12; ++i) row.emplace_back(std::string((*cursor)->Text(i)));
    Entry e = FromRow(row);
    if (e.seq > expected)
      return std::optional<Break>(Break{expected, "entry " + std::to_string(expected) + " is missing: entry " + std::to_string(e.seq) +
                                                      " follows entry " + std::to_string(expected - 1)});
    if (e.seq != expected)
      return std::optional<Break>(Break{e.seq, "entry " + std::to_string(e.seq) + " is out of place: entry " +
                                                   std::to_string(expected) + " was due"});
    if (e.prevHash != prev)
      return std::optional<Break>(Break{e.seq, "entry " + std::to_string(e.seq) + " does not carry the hash of the entry before it"});
    if (Hash(e) != e.hash)
      return std::optional<Break>(Break{e.seq, "entry " + std::to_string(e.seq) + " was changed: its content does not match its hash"});
    prev = e.hash;
    ++expected;
  }
  const std::int64_t last = expected - 1;
  if (head->seq != last || head->hash != prev) {
    if (head->seq > last)
      return std::optional<Break>(Break{head->seq, "entry " + std::to_string(head->seq) + " is missing: the journal ends with entry " +
                                                       std::to_string(last)});
    return std::optional<Break>(Break{last, "entry " + std::to_string(last) + " is not the entry the journal's head names"});
  }
  if (auto st = tx.Commit(); !st) return st.error();
  return std::optional<Break>();
}

}  // namespace host::audit
