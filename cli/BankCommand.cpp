// moxfremd bank check BLZ ACCOUNT | iban BLZ ACCOUNT | checkiban IBAN |
// bic IBAN | update FILE: German bank data through the bank-data library
// (CMoxKto), and loading a published Bundesbank bank-code file into it. The
// library's texts come from that file: escaped as record text.
#include <iostream>

#include "Command.h"
#include "moxfremd/MoxKto.h"
#include "payment/BankFile.h"
#include "support/CodePage.h"

namespace cli {
namespace {

using support::Utf8ToAnsi;

constexpr const char* kUsage =
    "usage: bank check BLZ ACCOUNT | bank iban BLZ ACCOUNT | bank checkiban IBAN | bank bic IBAN | bank update FILE";

// The protected checks, for printing their result codes.
struct Kto : CMoxKto {
  using CMoxKto::CalcIBAN;
  using CMoxKto::IsBlzOK;
  using CMoxKto::IsKontoNrOK;
};

int Check(const std::string& blz, const std::string& account) {
  Kto kto;
  std::string name, bic;
  const int found = kto.IsBlzOK(Utf8ToAnsi(blz), name, bic);
  std::cout << "blz=" << found << "\nname=" << LineField(name) << "\nbic=" << LineField(bic)
            << "\naccount=" << kto.IsKontoNrOK(Utf8ToAnsi(blz), Utf8ToAnsi(account)) << "\n";
  return kExitOk;
}

int Iban(const std::string& blz, const std::string& account) {
  std::string iban;
  const int result = Kto().CalcIBAN(Utf8ToAnsi(blz), Utf8ToAnsi(account), iban);
  std::cout << "iban=" << LineField(iban) << "\nresult=" << result << "\n";
  return kExitOk;
}

int Update(const std::string& file) {
  auto loaded = payment::UpdateBankDirectory(file);
  if (!loaded) return Failure("bank update: " + file + ": " + loaded.error().message);
  std::cout << "records=" << loaded->records << "\nbanks=" << loaded->banks << "\n";
  return kExitOk;
}

int RunBank(const std::vector<std::string>& args) {
  const std::string verb = args.empty() ? "" : args[0];
  if (args.size() == 3 && verb == "check") return Check(args[1], args[2]);
  if (args.size() == 3 && verb == "iban") return Iban(args[1], args[2]);
  if (args.size() == 2 && verb == "checkiban") {
    const bool ok = CMoxKto().IsIbanOK(Utf8ToAnsi(args[1]));
    std::cout << (ok ? "true" : "false") << "\n";
    return ok ? kExitOk : kExitFailed;
  }
  if (args.size() == 2 && verb == "bic") {
    std::cout << LineField(CMoxKto().GetBic(Utf8ToAnsi(args[1]))) << "\n";
    return kExitOk;
  }
  if (args.size() == 2 && verb == "update") return Update(args[1]);
  return UsageError(kUsage);
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("bank", "bank check BLZ ACCOUNT | iban BLZ ACCOUNT | checkiban IBAN | bic IBAN | update FILE  bank data",
                cli::RunBank);
