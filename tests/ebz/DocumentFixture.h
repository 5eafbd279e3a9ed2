// A practice with one patient and plan for writing EBZ documents: practice
// "1" (association "34"), owner "M1" with address, dentist "L1", patient
// 1234 with an old-style insurance record and a street address, plan 1;
// the frame schemas and stylesheets installed; the telematics module is an
// in-process fake answering `kim` (empty: no address); the shell is a fake.
#pragma once
#include <memory>
#include <string>

#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPlan.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/EplanAntrag.h"
#include "testkit/FakeLibraries.h"
#include "testkit/FakeProcesses.h"
#include "testkit/PracticeDb.h"
#include "testkit/RecordingHost.h"

namespace ebztest {

inline std::string g_kim;  // the fake module's answer

class DocumentRoot : public testkit::PracticeDbRoot {
 protected:
  compat::Services MakeServices() override;
  void SetUp() override;

  // Rewrites a stored record after changing it (one field per case).
  template <class R, class F>
  static void Change(R rec, F change) {
    ASSERT_EQ(rec.GetByK1(), kKtOk);
    change(rec);
    ASSERT_EQ(rec.Rewrite(), kKtOk);
  }
  static CZVDesc VDesc();
  static CZAdr PatAdr();
  static CZAdr OwnerAdr();

  // FillAntrag + plan block + AntragsEnde with a number of running number lfd.
  // Returns the application number, empty when a step failed (code in rec.m_nError).
  std::string Write(CEplanAntrag& rec, const std::string& kind, const std::string& version, unsigned lfd = 1,
                    const std::string& change = "0");
  // The stored document's text, empty when none.
  static std::string Stored(const std::string& antrag);

  const std::string kPat = "      1234", kPlan = "  1";
  testkit::RecordingHost m_host;
  std::shared_ptr<testkit::FakeShellOpener> m_shell = std::make_shared<testkit::FakeShellOpener>();
};

}  // namespace ebztest
