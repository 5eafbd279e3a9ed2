// CMoxKto: loading the bank-data library and the single checks. The checks
// behind the input boxes are in MoxKtoDialog.cpp.
#include "moxfremd/MoxKto.h"

#include <vector>

#include "compat/Library.h"
#include "host/KtText.h"
#include "host/Trace.h"
#include "payment/BankFile.h"
#include "payment/SevDtaApi.h"

// The loaded bank-data library with its resolved entries. Copies of CMoxKto share it through
// m_library, so the library is closed only once, when the last copy goes.
struct CMoxKto::Library {
  compat::CLoadedLibrary module;
  // Set only after init succeeded; the destructor calls close only then, so a failed open never
  // calls close.
  bool ready = false;
  SEVDTA_INIT* init = nullptr;
  SEVDTA_BLZSETPATH* setPath = nullptr;
  SEVDTA_BLZGETINFO* getInfo = nullptr;
  SEVDTA_BLZGETINFOEX* getInfoEx = nullptr;
  SEVDTA_CHECKKONTONR* checkKontoNr = nullptr;
  SEVDTA_CHECKIBAN* checkIban = nullptr;
  SEVSEPA_CALCIBAN* calcIban = nullptr;
  SEVSEPA_IBANISVALID* ibanIsValid = nullptr;
  SEVSEPA_EXPECTEDBIC* expectedBic = nullptr;
  SEVDTA_CLOSE* close = nullptr;

  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (ready) close();
  }

  void Resolve() {
    init = module.Proc<SEVDTA_INIT>("sevDTA_Init");
    setPath = module.Proc<SEVDTA_BLZSETPATH>("sevDTA_BLZSetPath");
    getInfo = module.Proc<SEVDTA_BLZGETINFO>("sevDTA_BLZGetInfo");
    getInfoEx = module.Proc<SEVDTA_BLZGETINFOEX>("sevDTA_BLZGetInfoEx");
    checkKontoNr = module.Proc<SEVDTA_CHECKKONTONR>("sevDTA_CheckKontoNr");
    checkIban = module.Proc<SEVDTA_CHECKIBAN>("sevDTA_CheckIBAN");
    calcIban = module.Proc<SEVSEPA_CALCIBAN>("sevSEPA_CalcIBAN");
    ibanIsValid = module.Proc<SEVSEPA_IBANISVALID>("sevSEPA_IBANIsValid");
    expectedBic = module.Proc<SEVSEPA_EXPECTEDBIC>("sevSEPA_ExpectedBIC");
    close = module.Proc<SEVDTA_CLOSE>("sevDTA_Close");
  }
  // ibanIsValid and expectedBic are not required here; callers test those two before use.
  bool Complete() const {
    return init && setPath && getInfo && getInfoEx && checkKontoNr && checkIban && close && calcIban;
  }
};

namespace {

// Cuts the text at its first NUL and drops trailing spaces. A text of spaces only becomes empty,
// because npos + 1 wraps to 0.
std::string TrimRight(const std::vector<char>& buffer) {
  std::string text(buffer.data());
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CMoxKto::CMoxKto() = default;
CMoxKto::~CMoxKto() = default;
CMoxKto::CMoxKto(const CMoxKto&) = default;
CMoxKto& CMoxKto::operator=(const CMoxKto&) = default;

// The first call decides for the life of the shared library object. Later calls return the stored
// ready flag, so a failed load is never retried.
bool CMoxKto::OpenSEVDTADLL() {
  if (m_library) return m_library->ready;
  m_library = std::make_shared<Library>();
  Library& lib = *m_library;
  if (!lib.module.Load("SEVDTA20.DLL")) {
    MOX_TRACE(2, "payment", "SEVDTA20.DLL not loaded: %s", compat::LastLoadError().c_str());
    return false;
  }
  lib.Resolve();
  // The bank directory lies beside the libraries (the plug-in folder).
  const std::string folder = payment::BankDirectoryFile().parent_path().string();
  // init reports success with 0. A missing required entry or a non-zero init unloads the module
  // and leaves ready false.
  if (!lib.Complete() || lib.init() != 0) {
    MOX_TRACE(1, "payment", "SEVDTA20.DLL is not usable");
    lib.module.Free();
    return false;
  }
  lib.ready = true;
  // A refused folder is only traced; the library still counts as ready.
  if (lib.setPath(folder.c_str()) != 0) MOX_TRACE(1, "payment", "SEVDTA20.DLL refused the folder %s", folder.c_str());
  return true;
}

// Returns -1 when the library cannot be opened, otherwise the library's own code: 0 when found,
// and in the dialog 201 and 202 mean an unknown code and a malformed one.
int CMoxKto::IsBlzOK(const std::string& blz, std::string& name, std::string& bic) {
  if (!OpenSEVDTADLL()) return -1;
  const Library& lib = *m_library;
  std::vector<char> nameBuffer(59, '\0'), bicBuffer(12, '\0');
  int result = 0;
  if (lib.getInfoEx) {
    std::vector<char> postcode(6, '\0'), place(36, '\0');
    result = lib.getInfoEx(blz.c_str(), nameBuffer.data(), 59, postcode.data(), 6, place.data(), 36, bicBuffer.data(), 12);
  } else {
    nameBuffer.assign(31, '\0');
    result = lib.getInfo(blz.c_str(), nameBuffer.data(), 31);
  }
  name = TrimRight(nameBuffer);
  bic = TrimRight(bicBuffer);
  return result;
}

int CMoxKto::IsKontoNrOK(const std::string& blz, const std::string& kontoNr) {
  if (!OpenSEVDTADLL()) return -1;
  std::vector<char> name(31, '\0');
  // The account number is checked only when the bank code is found (0). Otherwise the lookup's
  // code is passed on, so for example 201 reaches the caller unchanged.
  const int found = m_library->getInfo(blz.c_str(), name.data(), 31);
  return found == 0 ? m_library->checkKontoNr(blz.c_str(), kontoNr.c_str()) : found;
}

int CMoxKto::CalcIBAN(const std::string& blz, const std::string& kontoNr, std::string& iban) {
  iban.clear();
  // Blank inputs return -1 without calling the library, with `iban` left empty.
  if (!OpenSEVDTADLL() || Trim(blz).empty() || Trim(kontoNr).empty()) return -1;
  std::vector<char> buffer(35, '\0');
  const int result = m_library->calcIban(Trim(blz).c_str(), Trim(kontoNr).c_str(), buffer.data(), 35);
  // Forces a terminating NUL in case the library filled all 35 bytes.
  buffer.back() = '\0';
  iban = buffer.data();
  return result;
}

// Only the length and the first six characters are checked, so characters 7 to 11 may be anything;
// no library is needed.
bool CMoxKto::IsBicOK(const std::string& bic) {
  if (bic.size() != 8 && bic.size() != 11) return false;
  for (size_t i = 0; i < 6; ++i)
    if (!IsLetter(bic[i])) return false;
  return true;
}

bool CMoxKto::IsIbanOK(const std::string& iban) {
  // With the library, 0 means valid. Without it only the shape is checked: 4 to 34 characters, two
  // letters, then two digits.
  if (OpenSEVDTADLL()) return m_library->checkIban(iban.c_str()) == 0;
  return iban.size() >= 4 && iban.size() <= 34 && IsLetter(iban[0]) && IsLetter(iban[1]) && IsDigit(iban[2]) &&
         IsDigit(iban[3]);
}

std::string CMoxKto::GetInstitut(const std::string& blz) {
  std::string name, bic;
  // Without the extended lookup no name is given, even though IsBlzOK itself could fall back to
  // the short one.
  if (!OpenSEVDTADLL() || !m_library->getInfoEx) return {};
  return IsBlzOK(blz, name, bic) == 0 ? name : std::string();
}

bool CMoxKto::HasIbanWithBicCheck() { return OpenSEVDTADLL() && m_library->ibanIsValid; }

int CMoxKto::CheckIbanWithBic(const std::string& iban, const std::string& bic) {
  // -1 when the combined check is not available.
  return HasIbanWithBicCheck() ? m_library->ibanIsValid(iban.c_str(), bic.c_str()) : -1;
}

std::string CMoxKto::GetBic(const std::string& iban) {
  if (Trim(iban).empty() || !HasIbanWithBicCheck()) return {};
  // A 302 from the first BIC, or 0 from the first and then 302 from the second, leads to asking
  // for the expected BIC; any other outcome gives an empty text.
  int result = CheckIbanWithBic(iban, "BYLADEM1NES");
  if (result == 0) result = CheckIbanWithBic(iban, "GENODE51KRE");
  if (result != 302 || !m_library->expectedBic) return {};
  std::vector<char> bic(12, '\0');
  // The return value is not checked; the result is whatever the buffer holds, trimmed.
  m_library->expectedBic(iban.c_str(), bic.data(), 12);
  return TrimRight(bic);
}
