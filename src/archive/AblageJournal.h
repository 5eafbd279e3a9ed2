// The filing journal of this workstation: what the running filing
// (CMoxArchiv::AblageDocument) has done for each of its documents, kept in
// C:\Mox\Temp\ArchivAblage.txt until the run ends well.
//
// Filing a document takes two steps that no transaction spans: the archive
// program imports the file, then the practice writes its archive entry. A run
// cut off between or after them (process killed, archive program gone,
// database busy) leaves its records here, and the next run with the same
// documents continues from them instead of filing them a second time.
//
// One record a line, TAB-separated; the texts escaped (support/LineEscape.h)
// so that none holds a TAB or a line break:
//   state archive-id disk-id file-id running-number patient folder type path description text1 text2
// state "begonnen": the import was asked for, the archive may hold the
// document; "importiert": the archive holds it under the three ids;
// "eingetragen": the practice's entry with that running number exists.
// Lines that do not read as a record are kept as they are.
//
// One filing at a time per workstation root: Open takes the named lock
// "ArchivAblage" for the object's lifetime.
#pragma once
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "compat/NamedLock.h"
#include "support/Result.h"

struct SAblageDocument;

namespace archive {

struct AblageSchritt {
  enum class Stand { Begonnen, Importiert, Eingetragen };
  Stand stand = Stand::Begonnen;
  int archivId = 0;
  long diskId = 0, fileId = 0;
  std::string lfdNr;  // running number without blanks, once entered
  std::string key;    // AblageKey of the document
};

// The identity of a document in a run: the patient, the folder and type it
// is filed under, and its path and texts.
std::string AblageKey(const std::string& patNr, const std::string& folder, int docType, const SAblageDocument& doc);

class AblageJournal {
 public:
  // Files larger than this are not read: filing stops until it is looked at.
  static constexpr std::size_t kMaxFileSize = 1u << 20;

  // Takes the lock and reads the journal (a missing file is an empty one).
  // Fails when another filing holds the lock or the file cannot be read.
  support::Status Open();

  // The record an earlier run left for this key that no document of this
  // run has taken yet; this run takes it. Empty when there is none.
  std::optional<std::size_t> Take(const std::string& key);
  // A new record of this run, state "begonnen".
  std::size_t Add(const std::string& key);
  AblageSchritt& operator[](std::size_t i) { return m_records[i].schritt; }
  // True when another record (of any run) names the archive document.
  bool HoldsDocument(int archivId, long diskId, long fileId, std::size_t except) const;

  // Writes the journal through to the disk, so that what it says outlives
  // the process; the file goes when no record is left.
  support::Status Save();
  // Forgets the records this run took or added (its documents are filed).
  void DropRun();

  // C:\Mox\Temp\ArchivAblage.txt
  static std::string Path();

 private:
  struct Record {
    AblageSchritt schritt;
    std::string raw;     // a line that does not read as a record, kept as it is
    bool ofRun = false;  // taken or added by this run
  };
  compat::NamedLock m_lock{"ArchivAblage"};
  std::deque<Record> m_records;  // references stay valid as records are added
};

}  // namespace archive
