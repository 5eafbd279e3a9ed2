// The side-program exports and the advisor commands through the built CLI on
// a demo root, against the simulated programs as real processes.
#include <gtest/gtest.h>

#include "testkit/DemoRootCli.h"

namespace {

class SideProgramsCli : public testkit::DemoRootCli {
 protected:
  static bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
};

TEST_F(SideProgramsCli, AdvisorRoundTripShowsTheChosenPlan) {
  auto r = Cli("call Call_Mox_OV 1001 '18x 36p'");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "true\nimported=true\npvspatnr=1001\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "\nbefundok=f\n")) << "the plan module's findings went out and came back\n" << r.out;
  EXPECT_TRUE(Has(r.out, "\nplan=1,Krone 16\nplan=2,Bruecke 35-37\nmetall=2\n")) << r.out;
  EXPECT_TRUE(Has(testkit::ReadFileBytes(Native("C:\\Programme\\Orvisto\\orvisto.ini.log")), "patient=1001 Müller, Hans"));

  r = Cli("advisor export 1001 'C:\\Mox\\Temp\\a.xml' --befund 'x'");
  ASSERT_EQ(r.rc, 0) << r.err;
  r = Cli("advisor import 'C:\\Mox\\Temp\\a.xml'");
  EXPECT_TRUE(Has(r.out, "lastname=Müller\n") && Has(r.out, "\nbefundok=f\n")) << r.out;
  EXPECT_EQ(Cli("advisor export 999 'C:\\Mox\\Temp\\b.xml'").rc, 1);
  testkit::WriteFileBytes(Native("C:\\Mox\\Temp\\bad.xml"), "<other/>");
  EXPECT_EQ(Cli("advisor import 'C:\\Mox\\Temp\\bad.xml'").rc, 1);
  EXPECT_EQ(Cli("advisor import").rc, 2);
}

TEST_F(SideProgramsCli, VirusScanDaisyAndToolBookReachTheirPrograms) {
  auto r = Cli("call RunVirentest 'C:\\Mox\\Daten 1'");
  EXPECT_EQ(r.out, "0\n") << r.err;
  EXPECT_EQ(testkit::ReadFileBytes(Native("C:\\Programme\\Scanner\\scan.log")),
            "C:\\Mox\\Daten 1\t/AutoScan\t/All\t/NoSplash\t/NoBreak\t/AutoExit\n");
  r = Cli("call DaisyAnalogierechner");
  EXPECT_TRUE(Has(r.out, "true\ngebuehrenordnung=GOZ\nanalogziffer=2197a\npunkte=120\n")) << r.out << r.err;
  r = Cli("call RunOVL f 1,K");
  EXPECT_EQ(r.out, "0\n") << r.err;
  EXPECT_EQ(testkit::ReadFileBytes(Native("C:\\Programme\\OVL\\toolbook.log")), "patbef.ovl(1) patplan.ovl(3)\n");
}

}  // namespace
