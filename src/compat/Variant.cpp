/*
 * Builds Variant values of each supported kind and converts them between kinds. AsInt is the base:
 * AsShort narrows its result and AsDouble falls back on it. AsBool falls back on AsDouble, so a
 * text, a double or an integer reaches a boolean through the number it holds.
 */
#include "compat/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "support/Number.h"

namespace compat {

Variant Variant::I2(std::int16_t v) { return Variant{VT_I2, false, v, 0, {}}; }
Variant Variant::I4(std::int32_t v) { return Variant{VT_I4, false, v, 0, {}}; }
Variant Variant::R8(double v) { return Variant{VT_R8, false, 0, v, {}}; }
Variant Variant::Bstr(std::string v) { return Variant{VT_BSTR, false, 0, 0, std::move(v)}; }
Variant Variant::Bool(bool v) { return Variant{VT_BOOL, false, v ? 1 : 0, 0, {}}; }
Variant Variant::Object(std::int32_t objectId) { return Variant{VT_DISPATCH, false, objectId, 0, {}}; }

std::optional<std::int32_t> Variant::AsInt() const {
  switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
      return intVal;
    case VT_R8:
      // NaN, infinities and doubles beyond the int32 range give nothing. The rest round halves
      // away from zero: 2.5 gives 3 and -2.5 gives -3.
      if (!std::isfinite(dblVal) || std::fabs(dblVal) > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
      return static_cast<std::int32_t>(std::lround(dblVal));
    case VT_BSTR:
      if (auto n = support::ParseInteger(strVal, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()))
        return static_cast<std::int32_t>(*n);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<std::int16_t> Variant::AsShort() const {
  auto v = AsInt();
  // Narrows the int32 result, so a text "40000" or a double 40000.0 gives nothing, while 1.6 gives
  // 2.
  if (!v || *v < std::numeric_limits<std::int16_t>::min() || *v > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

std::optional<double> Variant::AsDouble() const {
  if (vt == VT_R8) return dblVal;
  if (vt == VT_BSTR) {
    double d = 0;
    auto [p, ec] = std::from_chars(strVal.data(), strVal.data() + strVal.size(), d);
    // from_chars must consume the whole text, so "1.5 " or "1.5x" give nothing, while "1e3" gives
    // 1000.
    if (ec != std::errc() || p != strVal.data() + strVal.size() || strVal.empty()) return std::nullopt;
    return d;
  }
  if (auto v = AsInt()) return *v;
  return std::nullopt;
}

std::optional<bool> Variant::AsBool() const {
  if (vt == VT_BSTR) {
    if (strVal == "True" || strVal == "true") return true;
    if (strVal == "False" || strVal == "false") return false;
  }
  // Other texts count by the number they hold: "0" is false, "2.5" is true, and "TRUE" or "yes"
  // give nothing.
  if (auto v = AsDouble()) return *v != 0;
  return std::nullopt;
}

std::string Variant::AsString() const {
  switch (vt) {
    case VT_BSTR:
      return strVal;
    case VT_BOOL:
      return intVal ? "True" : "False";
    case VT_R8: {
      char buf[64];
      auto [p, ec] = std::to_chars(buf, buf + sizeof buf, dblVal);
      // to_chars writes the shortest text that reads back as the same double; on an error the text
      // is empty.
      return std::string(buf, ec == std::errc() ? p : buf);
    }
    case VT_EMPTY:
      return {};
    default:
      // Integers and object references print their intVal in decimal.
      return std::to_string(intVal);
  }
}

std::string VarTypeName(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_I2: return "I2";
    case VT_I4: return "I4";
    case VT_R8: return "R8";
    case VT_BSTR: return "BSTR";
    case VT_DISPATCH: return "DISPATCH";
    case VT_BOOL: return "BOOL";
    default: return "VT " + std::to_string(vt);
  }
}

}  // namespace compat
