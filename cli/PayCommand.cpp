// moxfremd pay AMOUNT-CENTS [EXTRA] | storno AMOUNT-CENTS RECEIPT | closing |
// readcard | journal: the card payment terminal (CMoxMKL) on the root's
// terminal library. Paying prints the message (an empty line on success),
// then receipt= and status=; exit 1 when the terminal did not do it. What the
// terminal and the card say is escaped as record text.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Command.h"
#include "compat/PathMap.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/MoxMKL.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: pay AMOUNT-CENTS [EXTRA] | pay storno AMOUNT-CENTS RECEIPT | pay closing | pay readcard | pay journal";

// The simulated terminal's journal beside its libraries.
constexpr const char* kJournal = "mklterm-journal.txt";

// Amounts run from 1 to 2147483647 cents, so zero and negative amounts are rejected and the value
// fits a long.
std::optional<long> Cents(const std::string& text) {
  auto value = support::ParseInteger(text, 1, 2147483647);
  if (!value) return std::nullopt;
  return static_cast<long>(*value);
}

// An empty terminal message means success. The message line is printed even when it is empty.
int Report(const std::string& message) {
  std::cout << LineField(message) << "\n";
  return message.empty() ? kExitOk : kExitFailed;
}

int Pay(const std::vector<std::string>& args) {
  const auto amount = Cents(args[0]);
  // Here args[0] is the amount itself. EXTRA defaults to 0 and otherwise must lie in
  // 0..2147483647. The size test comes after, so "pay 100 5 7" is a usage error.
  const auto extra = args.size() == 2 ? support::ParseInteger(args[1], 0, 2147483647) : std::optional<std::int64_t>(0);
  if (!amount || !extra || args.size() > 2) return UsageError("pay: AMOUNT-CENTS is 1 or more cents (" + std::string(kUsage) + ")");
  CMoxMKL mkl;
  std::string receipt;
  int status = 0;
  const std::string message = mkl.Pay(nullptr, *amount, static_cast<long>(*extra), receipt, status);
  std::cout << LineField(message) << "\nreceipt=" << LineField(receipt) << "\nstatus=" << status << "\n";
  return message.empty() ? kExitOk : kExitFailed;
}

int Storno(const std::vector<std::string>& args) {
  // args is "storno AMOUNT RECEIPT". The size test runs first, so args[2] is read only when
  // present. The receipt must parse as 0..99999999 but is passed on as typed.
  const auto amount = args.size() == 3 ? Cents(args[1]) : std::nullopt;
  if (!amount || !support::ParseInteger(args[2], 0, 99999999)) return UsageError(kUsage);
  return Report(CMoxMKL().Storno(nullptr, *amount, args[2]));
}

int ReadCard() {
  CMoxMKL mkl;
  std::string blz, account, country, iban;
  // A failed card read prints nothing.
  if (!mkl.ReadCard(blz, account, country)) return kExitFailed;
  std::cout << "blz=" << LineField(blz) << "\naccount=" << LineField(account) << "\ncountry=" << LineField(country)
            << "\n";
  // The iban line is printed even when the IBAN could not be built; the exit code then fails.
  const bool built = CMoxMKL::CardIban(blz, account, country, iban);
  std::cout << "iban=" << LineField(iban) << "\n";
  return built ? kExitOk : kExitFailed;
}

int Journal() {
  // Read straight from the root's plugins folder without opening the database. A missing file
  // prints nothing and still exits OK.
  std::ifstream in(compat::RootDir() / "plugins" / kJournal, std::ios::binary);
  for (std::string line; std::getline(in, line);) std::cout << line << "\n";
  return kExitOk;
}

int RunPay(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError(kUsage);
  const std::string& verb = args[0];
  if (verb == "journal") return args.size() == 1 ? Journal() : UsageError(kUsage);
  if ((verb == "closing" || verb == "readcard") && args.size() != 1) return UsageError(kUsage);
  // Any word that is not a named verb must be a valid amount, and this is checked before the
  // database opens.
  if (verb != "storno" && verb != "closing" && verb != "readcard" && !Cents(verb)) return UsageError(kUsage);
  if (!OpenPracticeDatabase("pay")) return kExitFailed;
  int rc = kExitOk;
  if (verb == "storno") rc = Storno(args);
  else if (verb == "closing") rc = Report(CMoxMKL().Kassenschnitt(nullptr));
  else if (verb == "readcard") rc = ReadCard();
  else rc = Pay(args);
  // Closed after every verb, whatever the verb returned.
  host::ClosePracticeDatabase();
  return rc;
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("pay", "pay AMOUNT-CENTS | storno AMOUNT-CENTS RECEIPT | closing | readcard | journal  card payment terminal",
                cli::RunPay);
