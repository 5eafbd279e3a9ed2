/*
 * Describes the archiv and quamadoku tables for CKtRSet, and finds an archive entry from a patient
 * number, an archive id and the disk and file ids held in the entry's reference text. Each
 * Description builds its layout once, and each constructor hands that layout to CKtRSet. GetByIds
 * walks the patient's entries and calls ParseReferenz on the two reference columns.
 */
#include "host/records/ZArchiv.h"

#include <charconv>

const KtTable& CZArchiv::Description() {
  // The lambda runs only on the first call, and every later call returns the same table.
  static const KtTable table = [] {
    KtTable t;
    t.table = "archiv";
    t.fields = {
      KT_TEXT(CZArchiv, PatNr, 0),
      KT_TEXT(CZArchiv, LfdNr, 0),
      KT_TEXT(CZArchiv, ArchivId, 0),
      KT_TEXT(CZArchiv, Referenz, 0),
      KT_TEXT(CZArchiv, Referenz20, 0),
      KT_TEXT(CZArchiv, TypNr, 0),
      KT_TEXT(CZArchiv, Beschreibung, 0),
      KT_TEXT(CZArchiv, Datum, 0),
      KT_TEXT(CZArchiv, Text1, 0),
      KT_TEXT(CZArchiv, Text2, 0),
      KT_TEXT(CZArchiv, Dateiname, 0)};
    t.keys = {{"PatNr", "LfdNr"}, {"PatNr", "Datum", "LfdNr"}, {"ArchivId"}};
    return t;
  }();
  return table;
}

CZArchiv::CZArchiv(CKtDatabase& db) : CKtRSet(db, Description()) {}

bool CZArchiv::ParseReferenz(const std::string& ref, long& diskId, long& fileId) {
  // Leading and trailing blanks are dropped and the rest must be one whole number: "  42 " gives
  // 42, but "4 2", "" or a value beyond the range of long gives false.
  auto number = [](const std::string& s, long& out) {
    size_t b = s.find_first_not_of(' ');
    size_t e = s.find_last_not_of(' ');
    // When the text is empty or all blank, e is npos too, so the lambda stops before using it as
    // an offset.
    if (b == std::string::npos) return false;
    const char* first = s.data() + b;
    const char* last = s.data() + e + 1;
    auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
  };
  size_t a = ref.find('/');
  if (a != std::string::npos) {
    size_t z = ref.rfind('/');
    if (z == a) return number(ref.substr(a + 1), diskId) && number(ref.substr(z + 1), fileId);
    // When there are several slashes, the disk id is the text between the first and second slash:
    // "a/12/34" gives disk 12 and file 34.
    return number(ref.substr(a + 1, ref.find('/', a + 1) - a - 1), diskId) && number(ref.substr(z + 1), fileId);
  }
  // Without a slash, only the fixed 20-character form is accepted: "        12        34" gives
  // disk 12 and file 34.
  if (ref.size() != 20) return false;
  return number(ref.substr(0, 10), diskId) && number(ref.substr(10), fileId);
}

int CZArchiv::GetByIds(const std::string& patNr, long archivId, long diskId, long fileId) {
  ClearAll();
  m_PatNr = patNr;
  for (int st = GetByK1(kKtLeading); st == kKtOk; st = Next()) {
    long disk = 0, file = 0;
    if (store::ValueInt(std::string(m_ArchivId)) != archivId) continue;
    // m_Referenz20 is tried only when m_Referenz does not parse. If m_Referenz parses to a
    // different pair, the entry is skipped.
    if ((ParseReferenz(m_Referenz, disk, file) || ParseReferenz(m_Referenz20, disk, file)) && disk == diskId && file == fileId)
      return kKtOk;
  }
  // Any status other than kKtOk ends the scan, so a read error is also reported as not found.
  return kKtNotFound;
}

const KtTable& CZQuaMaDoku::Description() {
  static const KtTable table = [] {
    KtTable t;
    t.table = "quamadoku";
    t.fields = {
      KT_TEXT(CZQuaMaDoku, DokId, 0),
      KT_TEXT(CZQuaMaDoku, Titel, 0),
      KT_TEXT(CZQuaMaDoku, Art, 0),
      KT_TEXT(CZQuaMaDoku, Datei, 0),
      KT_TEXT(CZQuaMaDoku, Datum, 0),
      KT_TEXT(CZQuaMaDoku, PersNr, 0)};
    t.keys = {{"DokId"}, {"PersNr", "Datum"}};
    return t;
  }();
  return table;
}

CZQuaMaDoku::CZQuaMaDoku(CKtDatabase& db) : CKtRSet(db, Description()) {}
