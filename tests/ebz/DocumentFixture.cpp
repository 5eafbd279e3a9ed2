/*
 * Sets up a practice database with one patient, insurance record and plan, plus helpers that write
 * EBZ documents and read them back. MakeServices plugs an in-process function into the library
 * loader under the telematics module's name, so address lookups return g_kim. It also shares
 * m_shell, so tests can see what was opened. SetUp runs the base class setup first because every
 * record goes into that database; Write then chains FillAntrag, numbering, the plan block and
 * AntragsEnde against those records.
 */
#include "DocumentFixture.h"

#include <cstring>

#include "ebz/EbzPlanModule.h"
#include "ebz/EbzSchemas.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "support/Clock.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace ebztest {
namespace {

// Copies g_kim with its terminator only when size leaves room for it: the 25-character default
// needs size 26 or more. Otherwise the buffer is left untouched, but the length is still returned.
int FakeKim(const char*, int, char* buffer, int size) {
  const int length = static_cast<int>(g_kim.size());
  if (size > length) std::memcpy(buffer, g_kim.c_str(), g_kim.size() + 1);
  return length;
}

template <class R>
void Store(R& rec) {
  ASSERT_EQ(rec.Write(), kKtOk);
}

}  // namespace

compat::Services DocumentRoot::MakeServices() {
  compat::Services services = PracticeDbRoot::MakeServices();
  auto libs = std::make_shared<testkit::FakeLibraryLoader>();
  // The loader hands out this function for the module's symbol name, and the pointer is cast
  // because the table stores untyped addresses.
  libs->Add("moxegk.dll", {{"MoxGetKIMMailAddressEBZEAU", reinterpret_cast<void*>(&FakeKim)}});
  services.libraries = libs;
  // The shell is shared with m_shell so tests can count and inspect the open calls.
  services.shell = m_shell;
  return services;
}

void DocumentRoot::SetUp() {
  PracticeDbRoot::SetUp();
  // Reset on every setup because tests clear it to simulate a missing address.
  g_kim = "praxis@test.kim.telematik";
  // Fixed clock; its time part is what the tests expect as erstellungszeit.
  ASSERT_TRUE(support::SetFixedNow("20240301093015"));
  ASSERT_TRUE(ebz::InstallTelematikFiles().ok());

  CZPraxis praxis;
  praxis.m_PraxisId = "1";
  praxis.m_KZV = "34";
  Store(praxis);
  dbPraxisId = "1";
  CZAdr owner;
  owner.m_AdrNr = "MD1";
  owner.m_Name = "Zahnarztpraxis Berg";
  owner.m_Strasse = "Lindenplatz 4";
  owner.m_PLZ = "80331";
  owner.m_Ort = "München"_ansi;
  owner.m_TelGeschaeft = "089 1234561";
  Store(owner);
  // Dentist L1 points to owner M1, which points to address MD1; FillAntrag's error codes 1 and 2
  // come from breaking this chain.
  CZMandant md;
  md.m_MdId = "M1";
  md.m_AdrNr = "MD1";
  md.m_AbrNr = "12-3456";
  Store(md);
  CZLeb leb;
  leb.m_LebId = "L1";
  leb.m_GueltigAb = "20000101";
  leb.m_MdIdK = "M1";
  leb.m_ZANr = "123456789";
  Store(leb);

  CZAdr adr;
  adr.m_AdrNr = "P1";
  adr.m_Name = "Berg";
  adr.m_Vorname = "Anna";
  adr.m_GebDatum = "19850723";
  adr.m_Strasse = "Amalienstraße 41 a"_ansi;
  adr.m_PLZ = "80799";
  adr.m_Ort = "München"_ansi;
  Store(adr);
  CZPat pat;
  pat.m_PatNr = kPat;
  pat.m_AdrNr = "P1";
  Store(pat);
  CZVDesc vd;
  vd.m_PatNr = kPat;
  vd.m_LfdNr = "1";
  vd.m_GueltigAb = "20200101";
  vd.m_IkNummer = "101575519";
  vd.m_VersNr = "C115308642";
  vd.m_VersArt = "1";
  vd.m_PersGruppe = "4";
  vd.m_KartenArt = "K";
  Store(vd);
  CZPlan plan;
  plan.m_PatNr = kPat;
  plan.m_LfdPlan = kPlan;
  plan.m_PlanArt = "2";
  plan.m_LebId = "L1";
  plan.m_Datum = "20240201";
  plan.m_Bezeichnung = "Brücke"_ansi;
  Store(plan);
}

// Key-only record for GetByK1, Rewrite and Delete in tests; the patient number is spelled out
// because these static helpers cannot read the kPat member.
CZVDesc DocumentRoot::VDesc() {
  CZVDesc v;
  v.m_PatNr = "      1234";
  v.m_LfdNr = "1";
  return v;
}

CZAdr DocumentRoot::PatAdr() {
  CZAdr a;
  a.m_AdrNr = "P1";
  return a;
}

CZAdr DocumentRoot::OwnerAdr() {
  CZAdr a;
  a.m_AdrNr = "MD1";
  return a;
}

std::string DocumentRoot::Write(CEplanAntrag& rec, const std::string& kind, const std::string& version, unsigned lfd,
                                const std::string& change) {
  // A failure at any step yields an empty number, leaving the reason in rec.m_nError or in the
  // host's messages.
  if (rec.FillAntrag(kPat, "L1", "", kind, version) != 0) return {};
  const std::string antrag = rec.GetNewAntragsnummer("L1", "", kind, kPat, kPlan, lfd);
  if (antrag.empty() || !ebz::WritePlanBlock(rec, kPat, kPlan, kind)) return {};
  // The number serves as both name parts of the working file; P7 and change reappear in the stored
  // status line as m_sPid and m_sKasBehWechsel.
  if (!rec.AntragsEnde(rec.CreateEBZFileName("", antrag, antrag), "P7", change)) return {};
  return antrag;
}

std::string DocumentRoot::Stored(const std::string& antrag) {
  std::string text;
  const std::string file = CEplanAntrag::GetAntragsfile(antrag);
  // Empty both when no file is known for the number and when loading it fails.
  if (file.empty() || !LoadTextFileDB(file, text)) return {};
  return text;
}

}  // namespace ebztest
