// VARIANT: the typed value of the automation interface (Automation.h). Only
// the kinds the system's automation partners use: 16- and 32-bit integers,
// doubles, texts (CP1252), booleans, object references and "empty". A value
// marked by reference is an out parameter: the server's value comes back
// into it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace compat {

using VARTYPE = std::uint16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_BOOL = 11;

struct Variant {
  VARTYPE vt = VT_EMPTY;
  bool byRef = false;       // out (in/out) parameter
  std::int32_t intVal = 0;  // I2, I4, BOOL (0/1), DISPATCH (the object's number on its connection)
  double dblVal = 0;        // R8
  std::string strVal;       // BSTR

  static Variant I2(std::int16_t v);
  static Variant I4(std::int32_t v);
  static Variant R8(double v);
  static Variant Bstr(std::string v);
  static Variant Bool(bool v);
  static Variant Object(std::int32_t objectId);
  // Marks the value as an out parameter and returns it.
  Variant&& Out() && {
    byRef = true;
    return std::move(*this);
  }

  // Conversions as VariantChangeType makes them: integers, doubles and
  // booleans into each other, a text holding a number into a number (nothing
  // when it holds none, or the number does not fit), any value into a text.
  std::optional<std::int32_t> AsInt() const;
  std::optional<std::int16_t> AsShort() const;
  std::optional<double> AsDouble() const;
  std::optional<bool> AsBool() const;
  std::string AsString() const;

  bool operator==(const Variant& other) const = default;
};

// "I2", "BSTR", ...: the kind's name for messages.
std::string VarTypeName(VARTYPE vt);

}  // namespace compat
