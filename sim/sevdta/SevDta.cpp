// Stand-in for the bank-data library "SEVDTA20.DLL", built on ktoblzcheck:
// its check-digit methods and IBAN checks, and as bank directory either the
// Bundesbank file "blz.txt" in the folder given to sevDTA_BLZSetPath (name,
// place, BIC, method; put there by `moxfremd bank update`) or, without one,
// ktoblzcheck's own directory (name, place and method, no BICs).
// Result codes: see src/payment/SevDtaApi.h.
#include <ktoblzcheck.h>
#include <iban.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "payment/SevDtaApi.h"

#define SEV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Bank {
  std::string name, postcode, place, bic, method, ibanRule;
};

struct State {
  std::unique_ptr<AccountNumberCheck> checker;
  std::unique_ptr<IbanCheck> iban;
  std::map<std::string, Bank> directory;  // from blz.txt; empty: the library's own
};

std::unique_ptr<State> g_state;
int g_users = 0;  // callers between Init and Close: the state lives while one is left

std::string Text(const char* text) { return text ? text : ""; }
bool Digits(const std::string& text, size_t min, size_t max) {
  return text.size() >= min && text.size() <= max &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void Put(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Records of Merkmal 1 (the bank itself) from the fixed-width file.
std::map<std::string, Bank> ReadDirectory(const std::string& path) {
  std::map<std::string, Bank> banks;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 168 || line[8] != '1') continue;
    Bank bank{line.substr(9, 58), line.substr(67, 5), line.substr(72, 35), line.substr(139, 11), line.substr(150, 2),
              line.size() >= 174 ? line.substr(168, 6) : "000000"};
    banks.emplace(line.substr(0, 8), std::move(bank));
  }
  return banks;
}

// The bank of a code: 0 and the bank, 202 for a bad format, 201 when unknown.
int FindBank(const std::string& blz, Bank& bank) {
  if (!g_state) return 201;
  if (!Digits(blz, 8, 8) || blz[0] == '0') return 202;
  if (!g_state->directory.empty()) {
    auto it = g_state->directory.find(blz);
    if (it == g_state->directory.end()) return 201;
    bank = it->second;
    return 0;
  }
  try {
    const auto& record = g_state->checker->findBank(blz);
    bank = Bank{record.bankName, "", record.location, "", record.method, "000000"};
    return 0;
  } catch (...) {
    return 201;
  }
}

int CheckAccount(const std::string& blz, const std::string& account) {
  Bank bank;
  if (const int found = FindBank(blz, bank); found != 0) return found;
  if (!Digits(account, 1, 10)) return 104;
  switch (g_state->checker->check(blz, account, bank.method)) {
    case AccountNumberCheck::OK: return 0;
    case AccountNumberCheck::ERROR: return 211;
    default: return 212;  // a method the library does not know is not a pass
  }
}

bool IsGermanIban(const std::string& iban) { return iban.size() == 22 && iban.compare(0, 2, "DE") == 0; }

std::string Normalized(const char* iban) {
  std::string out;
  for (const char* p = iban ? iban : ""; *p; ++p)
    if (*p != ' ') out += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
  return out;
}

}  // namespace

SEV_EXPORT int sevDTA_Init(void) {
  if (g_state) {
    ++g_users;
    return 0;
  }
  try {
    auto state = std::make_unique<State>();
    state->checker = std::make_unique<AccountNumberCheck>();
    state->iban = std::make_unique<IbanCheck>();
    if (state->iban->error()) return 1;
    g_state = std::move(state);
    g_users = 1;
    return 0;
  } catch (...) {
    return 1;
  }
}

SEV_EXPORT int sevDTA_BLZSetPath(const char* folder) {
  if (!g_state) return 1;
  g_state->directory = ReadDirectory(Text(folder) + "/blz.txt");
  return 0;
}

SEV_EXPORT int sevDTA_BLZGetInfo(const char* blz, char* name, int nameSize) {
  Bank bank;
  const int result = FindBank(Text(blz), bank);
  Put(result == 0 ? bank.name : "", name, nameSize);
  return result;
}

SEV_EXPORT int sevDTA_BLZGetInfoEx(const char* blz, char* name, int nameSize, char* postcode, int postcodeSize,
                                   char* place, int placeSize, char* bic, int bicSize) {
  Bank bank;
  const int result = FindBank(Text(blz), bank);
  Put(bank.name, name, nameSize);
  Put(bank.postcode, postcode, postcodeSize);
  Put(bank.place, place, placeSize);
  Put(bank.bic, bic, bicSize);
  return result;
}

SEV_EXPORT int sevDTA_CheckKontoNr(const char* blz, const char* account) {
  return CheckAccount(Text(blz), Text(account));
}

SEV_EXPORT int sevDTA_CheckIBAN(const char* text) {
  if (!g_state) return 301;
  const std::string iban = Normalized(text);
  return g_state->iban->check(iban) == IbanCheck::OK ? 0 : 301;
}

SEV_EXPORT int sevSEPA_CalcIBAN(const char* blz, const char* account, char* iban, int ibanSize) {
  Put("", iban, ibanSize);
  const int checked = CheckAccount(Text(blz), Text(account));
  if (checked != 0) return checked;
  Bank bank;
  FindBank(Text(blz), bank);
  const std::string konto = std::string(10 - std::strlen(account), '0') + account;
  // ISO 13616: bank code, account, "DE" as 1314 and 00, mod 97 digit by digit.
  const std::string number = Text(blz) + konto + "131400";
  unsigned remainder = 0;
  for (char c : number) remainder = (remainder * 10 + static_cast<unsigned>(c - '0')) % 97;
  const unsigned check = 98 - remainder;
  Put(std::string("DE") + (check < 10 ? "0" : "") + std::to_string(check) + blz + konto, iban, ibanSize);
  // Banks with their own IBAN rule (other than rule 0000) may need a
  // sub-account this stand-in does not know: the result is not unambiguous.
  return bank.ibanRule.compare(0, 4, "0000") == 0 ? 0 : 401;
}

SEV_EXPORT int sevSEPA_IBANIsValid(const char* text, const char* bicText) {
  if (sevDTA_CheckIBAN(text) != 0) return 301;
  const std::string iban = Normalized(text);
  if (!IsGermanIban(iban)) return 0;
  const std::string blz = iban.substr(4, 8);
  if (const int checked = CheckAccount(blz, iban.substr(12)); checked != 0) return checked;
  Bank bank;
  FindBank(blz, bank);
  std::string bic = Normalized(bicText), expected = bank.bic.substr(0, bank.bic.find(' '));
  if (bic.size() == 8) bic += "XXX";
  if (expected.size() == 8) expected += "XXX";
  if (expected.empty() || bic != expected) return 302;
  return 0;
}

SEV_EXPORT int sevSEPA_ExpectedBIC(const char* text, char* bic, int bicSize) {
  Put("", bic, bicSize);
  const std::string iban = Normalized(text);
  Bank bank;
  if (sevDTA_CheckIBAN(text) != 0 || !IsGermanIban(iban)) return 301;
  if (const int found = FindBank(iban.substr(4, 8), bank); found != 0) return found;
  Put(bank.bic, bic, bicSize);
  return bank.bic.find_first_not_of(' ') == std::string::npos ? 302 : 0;
}

SEV_EXPORT int sevDTA_Close(void) {
  if (--g_users <= 0) {
    g_state.reset();
    g_users = 0;
  }
  return 0;
}
