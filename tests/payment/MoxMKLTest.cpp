/*
 * Tests payment and card reading through CMoxMKL against a simulated terminal that Terminal
 * configures and that records each operation in a journal. The fixture installs both libraries, so
 * the newer interface is used unless Interface=old is set together with the workstation's protocol
 * settings. Payment, reversal, closing, each protocol's error texts, a lost terminal answer, a
 * terminal held by another instance and missing or refused configuration are covered. BuildIban,
 * the protocol and variant mapping and MklResultText are tested on their own.
 */
#include <gtest/gtest.h>

#include "PaymentRoot.h"
#include "compat/NamedLock.h"
#include "moxfremd/MoxMKL.h"
#include "payment/MklProtocol.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace {

class MoxMKLTest : public paytest::PaymentRoot {
 protected:
  void SetUp() override {
    PaymentRoot::SetUp();
    Install("libMKL32.so");
    Install("libMKL.so");
    Terminal("Answer=approve\n");
  }
  // Pays through a fresh object; returns the message.
  std::string Pay(long cents, std::string* receipt = nullptr) {
    CMoxMKL mkl;
    std::string beleg;
    int status = -1;
    std::string message = mkl.Pay(nullptr, cents, 0, beleg, status);
    EXPECT_EQ(status == 1, message.empty()) << message;
    if (receipt) *receipt = beleg;
    return message;
  }
  // The older interface with a protocol setting of this workstation.
  void UseOldInterface(const char* protocol, const char* variant = "1") {
    Terminal("Interface=old\n");
    Setting("wstectp", protocol);
    Setting("wstecpt", variant);
  }
};

TEST(MoxMKLIban, ChecksInTwoStepsWithinSixtyFourBits) {
  struct Row { const char* blz; const char* konto; const char* iban; const char* why; };
  // Needs an 8-digit bank code and 1 to 10 account digits, zero-padded on the left to 10; any
  // other length or a non-digit gives an empty string. The check number always has two digits, so
  // 3 is written 03.
  const Row rows[] = {
      {"37040044", "532013000", "DE89370400440532013000", "the published example"},
      {"37040044", "6", "DE03370400440000000006", "check number below 10 keeps its leading zero; account padded"},
      {"37040044", "9999999999", "DE33370400449999999999", "ten-digit account"},
      {"3704004", "532013000", "", "7-digit bank code"},
      {"37040044", "12345678901", "", "11-digit account"},
      {"37040044", "", "", "no account"},
      {"3704004X", "532013000", "", "not digits"},
  };
  for (const Row& r : rows) EXPECT_EQ(CMoxMKL::BuildIban("DE", r.blz, r.konto), r.iban) << r.why;
}

// An error function whose texts need more than the first 256-byte buffer.
int LongText(int code, char* buffer, int size) {
  const std::string text = std::string(300, '-') + std::to_string(code);
  if (size > static_cast<int>(text.size())) std::copy(text.c_str(), text.c_str() + text.size() + 1, buffer);
  return static_cast<int>(text.size()) + 1;
}

TEST(MklResultText, SuccessIsEmptyAndErrorsCarryTheLibrarysWholeText) {
  using payment::MklProtocolKind;
  // The same function fills all four error slots; each text is 300 dashes plus the code, too long
  // for a 256-byte buffer.
  const payment::MklErrorFunctions f{LongText, LongText, LongText, LongText};
  const std::string dashes(300, '-');
  for (auto kind : {MklProtocolKind::Thales, MklProtocolKind::ZVT, MklProtocolKind::TCash})
    EXPECT_EQ(payment::MklResultText(kind, 1, 1235, f, 3, 4), "");
  // The code is shown in lowercase hex (0x1F as 1f) while the text is fetched for the decimal
  // value 31. For the third kind, a nonzero library code (12) is reported as a DLL error, and
  // otherwise the terminal code (3) as a terminal error.
  EXPECT_EQ(payment::MklResultText(MklProtocolKind::Thales, 0x1F, 0, f), "Thales-Fehler Nr. 1f:\n" + dashes + "31");
  EXPECT_EQ(payment::MklResultText(MklProtocolKind::ZVT, 0x9A, 0, f), "ZVT-Fehler Nr. 9a:\n" + dashes + "154");
  EXPECT_EQ(payment::MklResultText(MklProtocolKind::TCash, 2, 0, f, 3, 12), "DLL-Fehler Nr. 12:\n" + dashes + "12");
  EXPECT_EQ(payment::MklResultText(MklProtocolKind::TCash, 2, 0, f, 3, 0), "Terminal-Fehler Nr. 3:\n" + dashes + "3");
}

TEST(MklSession, AMissingLibraryNamesTheStepOfItsProtocol) {
  const payment::MklRequest pay;
  // Without a library each protocol kind names its own failing load step.
  EXPECT_EQ(payment::RunMklSession(nullptr, payment::MklProtocolKind::Thales, {}, {}, pay).message,
            "Fehler 1 beim Laden der 'mkl.dll'");
  EXPECT_EQ(payment::RunMklSession(nullptr, payment::MklProtocolKind::ZVT, {}, {}, pay).message,
            "Fehler 5 beim Laden der 'mkl.dll'");
  EXPECT_EQ(payment::RunMklSession(nullptr, payment::MklProtocolKind::TCash, {}, {}, pay).message,
            "Fehler 9 beim Laden der 'mkl.dll'");
}

TEST(MoxMKLKind, MapsProtocolAndVariantBothWays) {
  struct Row { int protocol, variant, kind; };
  // Known protocol and variant pairs map to kinds 1 to 8, and unknown pairs such as 0/0, 7/1 and
  // -1/5 map to 0; every kind maps back to a pair that gives the same kind.
  const Row rows[] = {{1, 5, 1}, {2, 5, 2}, {1, 0, 3}, {2, 1, 4}, {3, 5, 5}, {6, 2, 8}, {0, 0, 0}, {7, 1, 0}, {-1, 5, 0}};
  for (const Row& r : rows) EXPECT_EQ(CMoxMKL::Rc2Typ(r.protocol, r.variant), r.kind) << r.protocol << "/" << r.variant;
  for (int kind = 1; kind <= 8; ++kind) {
    int protocol = -1, variant = -1;
    CMoxMKL::Typ2Rc(kind, protocol, variant);
    EXPECT_EQ(CMoxMKL::Rc2Typ(protocol, variant), kind);
  }
}

TEST_F(MoxMKLTest, CardReadsAsItsGermanIban) {
  CMoxMKL mkl;
  std::string iban;
  ASSERT_TRUE(mkl.ReadCard(iban));
  EXPECT_EQ(iban, "DE89370400440532013000");
  // Reading first shows a prompt that does not stop, asking for the card.
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{"KeinHalt|Mox|Bitte girocard durchziehen/einstecken..."}));
}

TEST_F(MoxMKLTest, CardsOutsideGermanyOrWithBadAccountDataAreRefused) {
  struct Row { const char* card; const char* box; };
  const Row rows[] = {
      {"BLZ=37040044\nKonto=532013000\nLand=040\n",
       "HaltI|Mox|Dieser Ländercode wird nicht unterstützt! Bitte geben Sie die IBAN manuell ein."},
      {"BLZ=3704004\nKonto=532013000\nLand=280\n", "Halt|Mox|Kontonummer und/ oder BLZ ungültig!"},
      {"BLZ=37040044\nKonto=12345678901\nLand=276\n", "Halt|Mox|Kontonummer und/ oder BLZ ungültig!"},
  };
  for (const Row& r : rows) {
    // The second argument sets the card's data. An unsupported country code and bad bank data are
    // each refused with a second box after the prompt, and the IBAN is left as it was.
    Terminal("Answer=approve\n", r.card);
    testkit::RecordingHost host;
    std::string iban = "kept";
    EXPECT_FALSE(CMoxMKL().ReadCard(iban)) << r.card;
    EXPECT_EQ(iban, "kept");
    ASSERT_EQ(host.Lines().size(), 2u);
    EXPECT_EQ(host.Lines()[1], support::Utf8ToAnsi(r.box));
  }
}

TEST_F(MoxMKLTest, PaysThroughTheNewerInterface) {
  std::string receipt;
  // Receipts count up per payment, four digits padded with zeros.
  EXPECT_EQ(Pay(1234, &receipt), "");
  EXPECT_EQ(receipt, "0001");
  EXPECT_EQ(Pay(99, &receipt), "");
  EXPECT_EQ(receipt, "0002");
  // The second payment is reversed before the closing, and the closing counts one payment of 1234,
  // so the reversed 99 is left out.
  EXPECT_EQ(CMoxMKL().Storno(nullptr, 99, "0002"), "");
  EXPECT_EQ(CMoxMKL().Kassenschnitt(nullptr), "");
  const auto journal = Journal();
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_NE(journal[0].find("via=MKL32 op=pay amount=1234 receipt=1 result=booked"), std::string::npos);
  EXPECT_NE(journal[3].find("op=closing count=1 amount=1234"), std::string::npos);
}

TEST_F(MoxMKLTest, EveryProtocolOfTheOlderInterfaceGivesEmptyTextOnSuccessAndItsOwnErrorText) {
  struct Row { const char* protocol; const char* via; const char* declined; };
  // Protocols 5 and 6 both run through CZVT. A decline reports code 5 in each protocol's own
  // wording, and protocol 4 words it as a terminal error.
  const Row rows[] = {
      {"3", "TThales", "Thales-Fehler Nr. 5:\n"},
      {"5", "CZVT", "ZVT-Fehler Nr. 5:\n"},
      {"6", "CZVT", "ZVT-Fehler Nr. 5:\n"},
      {"4", "TCASH", "Terminal-Fehler Nr. 5:\n"},
  };
  for (const Row& r : rows) {
    UseOldInterface(r.protocol);
    std::string receipt;
    EXPECT_EQ(Pay(500, &receipt), "") << r.via;
    EXPECT_FALSE(receipt.empty());
    EXPECT_NE(Journal().back().find(std::string("via=") + r.via + " op=pay amount=500"), std::string::npos);
    Terminal("Interface=old\nAnswer=decline\n");
    const std::string message = Pay(500);
    EXPECT_EQ(message.rfind(r.declined, 0), 0u) << message;
    EXPECT_NE(message.find("Zahlung abgelehnt"), std::string::npos) << message;
  }
}

TEST_F(MoxMKLTest, SystemErrorsOfTheTerminalBecomeTheirMessages) {
  UseOldInterface("6");
  struct Row { const char* answer; const char* message; };
  const Row rows[] = {
      {"cancel", "Der Buchungsvorgang wurde durch den Anwender abgebrochen."},
      {"abort", "Die Zahlung konnte nicht erfolgreich durchgeführt werden, da der Zahlungsvorgang am Gerät abgebrochen wurde."},
      {"timeout", "Windows-Fehler Nr. 1460:\n"},
  };
  for (const Row& r : rows) {
    Terminal(std::string("Interface=old\nAnswer=") + r.answer + "\n");
    // Only the start is compared, because the timeout message continues after its prefix.
    EXPECT_EQ(Pay(100).substr(0, support::Utf8ToAnsi(r.message).size()), support::Utf8ToAnsi(r.message)) << r.answer;
  }
}

TEST_F(MoxMKLTest, ALostAnswerIsReportedOnceInsteadOfBookingAgain) {
  for (const char* iface : {"new", "old"}) {
    // Each interface starts with an empty journal, so its receipts start again at 1.
    std::filesystem::remove(Plugins() / "mklterm-journal.txt");
    if (std::string(iface) == "old") UseOldInterface("6");
    Terminal(std::string("Interface=") + iface + "\nAnswer=lose\n");
    // A lost answer leaves receipt 1 unconfirmed. The next payment is refused once with a report
    // of it (pending=1), and only the one after that books, as receipt 2.
    EXPECT_NE(Pay(4200), "");
    Terminal(std::string("Interface=") + iface + "\nAnswer=approve\n");
    const std::string report = Pay(4200);
    EXPECT_NE(report.find("ohne Quittung"), std::string::npos) << report;
    std::string receipt;
    EXPECT_EQ(Pay(4200, &receipt), "");
    EXPECT_EQ(receipt, "0002");
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 3u) << iface;
    EXPECT_NE(journal[0].find("receipt=1 result=answer-lost"), std::string::npos);
    EXPECT_NE(journal[1].find("result=refused-unconfirmed pending=1"), std::string::npos);
    EXPECT_NE(journal[2].find("receipt=2 result=booked"), std::string::npos);
  }
}

TEST_F(MoxMKLTest, ClosingAlsoReportsTheUnconfirmedBooking) {
  // The closing reports the unconfirmed booking once in place of a payment; the second closing
  // succeeds and still counts the 700 of the lost answer.
  Terminal("Answer=lose\n");
  EXPECT_NE(Pay(700), "");
  Terminal("Answer=approve\n");
  EXPECT_NE(CMoxMKL().Kassenschnitt(nullptr).find("ohne Quittung"), std::string::npos);
  EXPECT_EQ(CMoxMKL().Kassenschnitt(nullptr), "");
  EXPECT_NE(Journal().back().find("op=closing count=1 amount=700"), std::string::npos);
}

TEST_F(MoxMKLTest, AnotherInstanceHoldingTheTerminalGetsNothingBookedAndIsTold) {
  // Holding the named lock MKL stands for another instance using the terminal. Pay then clears the
  // receipt, sets status 0 and shows a stop box without reaching the terminal, and reading the
  // card is refused the same way.
  compat::NamedLock other("MKL");
  ASSERT_TRUE(other.TryLock());
  std::string receipt = "x";
  int status = 7;
  const std::string message = CMoxMKL().Pay(nullptr, 100, 0, receipt, status);
  EXPECT_EQ(message, "Das Zahlungs-Terminal wird bereits von einer anderen Mox-Instanz verwendet!");
  EXPECT_EQ(receipt, "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(m_host->Lines(),
            (std::vector<std::string>{"HaltE|Mox|Das Zahlungs-Terminal wird bereits von einer anderen Mox-Instanz verwendet!"}));
  EXPECT_TRUE(Journal().empty());
  std::string iban;
  EXPECT_FALSE(CMoxMKL().ReadCard(iban));
  EXPECT_EQ(m_host->Lines().back(), "HaltE|Mox|Der Kartenleser wird bereits von einer anderen Mox-Instanz verwendet!");
}

TEST_F(MoxMKLTest, TerminalSettingsDecideWhatTheWorkstationHas) {
  struct Row { const char* protocol; const char* variant; bool mklWithProtocol, terminal; };
  // Without an argument HasMKL only needs a library. HasMKL(true) also needs protocol 3 to 6, and
  // HasTerminal depends on the variant as well: 6/0 counts, but 3/0 and 5/5 do not.
  const Row rows[] = {
      {"3", "1", true, true}, {"4", "2", true, true}, {"5", "1", true, true}, {"6", "0", true, true},
      {"5", "5", true, false}, {"3", "0", true, false}, {"2", "1", false, false}, {"0", "0", false, false},
  };
  for (const Row& r : rows) {
    UseOldInterface(r.protocol, r.variant);
    CMoxMKL mkl;
    EXPECT_TRUE(mkl.HasMKL());
    EXPECT_EQ(mkl.HasMKL(true), r.mklWithProtocol) << r.protocol << "/" << r.variant;
    EXPECT_EQ(mkl.HasTerminal(), r.terminal) << r.protocol << "/" << r.variant;
  }
  // Setting wstecks to 1 turns on KontoSplitting, which stays off without any library.
  Setting("wstecks", "1");
  EXPECT_TRUE(CMoxMKL().KontoSplitting());
}

TEST_F(MoxMKLTest, WithoutAnyLibraryThereIsNoTerminal) {
  std::filesystem::remove(Plugins() / "libMKL32.so");
  std::filesystem::remove(Plugins() / "libMKL.so");
  CMoxMKL mkl;
  EXPECT_FALSE(mkl.HasMKL());
  EXPECT_FALSE(mkl.KontoSplitting());
  EXPECT_EQ(Pay(100), "Kein geeignetes Zahlungs-Terminal eingerichtet");
}

TEST_F(MoxMKLTest, RefusedConfigurationIsShownAndLeavesNoTerminal) {
  // A terminal configured with type 0 is refused with a stop box, and no payment is attempted.
  Terminal("Protocol=0\nVariant=0\n");
  EXPECT_EQ(Pay(100), "Kein geeignetes Zahlungs-Terminal eingerichtet");
  ASSERT_FALSE(m_host->Lines().empty());
  EXPECT_EQ(m_host->Lines()[0], "HaltE|Fehlerhafter Parameter bei der elektronischen Zahlung|Kein Terminaltyp eingestellt (Typ 0).");
  EXPECT_TRUE(Journal().empty());
}

TEST_F(MoxMKLTest, ConfigDialogNamesTheInterface) {
  // The newer interface only explains that its dialog serves tests, and the older one has no
  // dialog; each shows one info box.
  CMoxMKL().ConfigDialog();
  UseOldInterface("6");
  CMoxMKL().ConfigDialog();
  EXPECT_EQ(m_host->Lines(),
            (std::vector<std::string>{
                "HaltI|Konfigurations- und Testdialog MKL 3.2|Mox verwaltet die Konfigurationsparameter selbst in der "
                "vorliegenden Maske.\nDaher dient der kommende Dialog lediglich für Tests."_ansi,
                "HaltI|Schnittstelle MKL 3.0|Hier gibt es leider noch keinen Konfigurationsdialog."}));
}

}  // namespace
