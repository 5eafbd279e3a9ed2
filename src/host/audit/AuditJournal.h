// The audit journal: which patient's data went to which program or service
// outside the suite, when, from which workstation, by whom, and what kinds of
// data. Kept in the practice database (tables auditjournal and
// auditjournalhead), only ever appended, each entry chained to the one before
// by a SHA-256 (see Hash), so a practice can tell a patient what was disclosed
// about them and prove the list whole.
//
// Texts are CP1252 like every record text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/Sql.h"
#include "support/Result.h"

namespace host::audit {

// The kinds of data a hand-off carries (bits; text: the words below, joined
// by ",", in this order).
enum DataKind : unsigned {
  kIdentity = 1u << 0,   // name, birth date, patient number
  kAddress = 1u << 1,
  kInsurance = 1u << 2,  // insurer, card data, insurance status
  kFindings = 1u << 3,   // diagnoses, findings, treatment
  kImages = 1u << 4,
  kDocuments = 1u << 5,
  kBilling = 1u << 6,
};
// "identity,address" ...; unknown bits are left out.
std::string KindsText(unsigned kinds);

// The patient of an entry that names many: the patient field holds this and
// `patients` the count.
inline constexpr const char* kManyPatients = "many";
// The outcome of an entry written before the data leaves.
inline constexpr const char* kOutcomeSent = "sent";

struct Entry {
  std::int64_t seq = 0;      // position in the chain, from 1 (set by Append)
  std::string at;            // YYYYMMDDHHMMSS (the host's clock)
  std::string workstation;   // the workstation's name
  std::string user;          // who handed it over
  std::string patient;       // patient number, or kManyPatients
  std::int64_t patients = 1; // how many patients the hand-off carries
  std::string receiver;      // the program or service the data went to
  std::string operation;     // what was done ("Pat2VDDSmedia", "send", ...)
  std::string kinds;         // KindsText
  std::string outcome;       // kOutcomeSent, ...
  std::string prevHash;      // hex SHA-256 of the entry before (64 zeros for the first)
  std::string hash;          // hex SHA-256 of this entry (Hash)
};

// The hash before the first entry.
extern const std::string kGenesisHash;

// The lower-case hex SHA-256 over every field of `entry` (seq and prevHash
// included, hash itself not), each as its length in decimal, ":" and its bytes,
// so no two different entries give the same input.
std::string Hash(const Entry& entry);

// Appends `entry` (its seq, prevHash and hash are set here) in a transaction
// of its own, or a savepoint inside the caller's: the outermost Begin holds
// the database's write lock, so the head read and the entry appended are one
// step for every workstation and the chain never forks. Returns the entry as
// stored. Fails (nothing stored) on a read-only or full database, or when the
// head does not name the newest entry.
support::Result<Entry> Append(store::Connection& connection, Entry entry);

struct Filter {
  std::string patient;   // empty: every patient
  std::string from;      // YYYYMMDD (inclusive), empty: no bound
  std::string to;        // YYYYMMDD (inclusive), empty: no bound
  std::string receiver;  // empty: every receiver (exact, case-blind)
};

// The entries matching `filter`, in chain order.
support::Result<std::vector<Entry>> List(store::Connection& connection, const Filter& filter = {});

struct Break {
  std::int64_t seq = 0;  // the first entry that does not match (for a
                         // removed last entry: the one the head names)
  std::string reason;    // UTF-8
};

// Walks the chain from the first entry: every seq one above the last, every
// prevHash the hash before, every hash the entry's own, the head naming the
// last. Nothing when whole; the first break otherwise. Reads in one snapshot
// when the connection is read-only.
support::Result<std::optional<Break>> Verify(store::Connection& connection);

}  // namespace host::audit
