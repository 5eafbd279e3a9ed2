// The practice the lab invoice tests share: practice "2" in association KZV
// with mandant "1" (billing number "12/3428", postcode "44892") and dentist
// "7" billing through it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/records/ZPersonal.h"
#include "host/records/ZPraxis.h"

namespace labtest {

inline void AddLabPractice(const std::string& kzv) {
  CZPraxis praxis;
  praxis.ClearAll();
  praxis.m_PraxisId = "2";
  praxis.m_KZV = kzv;
  ASSERT_EQ(praxis.Write(), kKtOk);
  CZMandantAdr mandant;
  mandant.ClearAll();
  mandant.m_MdId = "1";
  mandant.m_PraxisId = "2";
  mandant.m_AdrNr = "900";
  mandant.m_AbrNr = "12/3428";
  mandant.m_PLZ = "44892";
  ASSERT_EQ(mandant.Write(), kKtOk);
  CZLeb leb;
  leb.ClearAll();
  leb.m_LebId = "7";
  leb.m_GueltigAb = "19800101";
  leb.m_MdIdK = "1";
  ASSERT_EQ(leb.Write(), kKtOk);
}

}  // namespace labtest
