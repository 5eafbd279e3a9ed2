// Amounts of the data library: a value in cents and a currency flag.
//   ToDb:  storage text, "-1234.50" (euro) or "-1234.50 DM"; FromDb reads it
//          back and also accepts a comma as decimal sign. Empty text is 0 euro.
//   ToExt: display text in German form, "-1.234,50"; CWBetrag adds the
//          currency ("-1.234,50 EUR" / "-1.234,50 DM").
#pragma once
#include <cstdint>
#include <string>

class CDBetrag {
 public:
  CDBetrag() = default;
  explicit CDBetrag(std::int64_t cents, bool euro = true) : m_cents(cents), m_euro(euro) {}

  std::int64_t Cents() const { return m_cents; }
  bool IsEuro() const { return m_euro; }
  void Set(std::int64_t cents, bool euro = true) { m_cents = cents; m_euro = euro; }

  std::string ToDb() const;
  // False (value unchanged) for text that is no amount.
  bool FromDb(const std::string& text);
  std::string ToExt() const;

  bool operator==(const CDBetrag&) const = default;

 protected:
  std::int64_t m_cents = 0;
  bool m_euro = true;
};

class CWBetrag : public CDBetrag {
 public:
  using CDBetrag::CDBetrag;
  CWBetrag(const CDBetrag& b) : CDBetrag(b) {}  // NOLINT: same value
  std::string ToExt() const;
};
