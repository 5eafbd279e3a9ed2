/*
 * Encodes requests and answers as little-endian byte strings and cuts a byte stream back into
 * length-prefixed frames. Writer appends fields in order, and Reader takes them back in the same
 * order. Reader's failure flag sticks, so each decoder reads every field and checks once with Done
 * that nothing fell short and no byte is left over. Each encoded message is sent after
 * FramePrefix. FrameReader holds arriving bytes until a whole prefix and its payload are present.
 */
#include "compat/AutomationWire.h"

#include <cstring>

namespace compat::automation {
namespace {

class Writer {
 public:
  void U8(std::uint8_t v) { m_out.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) { Le(v, 2); }
  void U32(std::uint32_t v) { Le(v, 4); }
  void I32(std::int32_t v) { Le(static_cast<std::uint32_t>(v), 4); }
  // Copies the double's bit pattern, so NaN and signed zero come back bit for bit as 8 bytes.
  void F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Le(bits, 8);
  }
  // A 4-byte length, then the raw bytes with no terminator: "ab" gives 02 00 00 00 'a' 'b'.
  void Text(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    m_out += s;
  }
  // Type (2 bytes), by-reference flag (1 byte), then a body chosen by type; VT_EMPTY has no body,
  // so it takes 3 bytes.
  void Value(const Variant& v) {
    U16(v.vt);
    U8(v.byRef ? 1 : 0);
    switch (v.vt) {
      // Only the low 16 bits of intVal go out; the reader sign-extends them, so -1 is sent as FF
      // FF and read back as -1.
      case VT_I2: U16(static_cast<std::uint16_t>(v.intVal)); break;
      case VT_I4:
      case VT_DISPATCH: I32(v.intVal); break;
      case VT_BOOL: U8(v.intVal ? 1 : 0); break;
      case VT_R8: F64(v.dblVal); break;
      case VT_BSTR: Text(v.strVal); break;
      default: break;
    }
  }
  std::string Take() { return std::move(m_out); }

 private:
  // Least significant byte first: U16(0x1234) appends 34 12.
  void Le(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) m_out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  std::string m_out;
};

// Reads in order; the first short read sets the failure and every later read
// gives zeros, so a decoder checks once at the end.
class Reader {
 public:
  explicit Reader(std::string_view in) : m_in(in) {}
  std::uint8_t U8() { return static_cast<std::uint8_t>(Le(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Le(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Le(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F64() {
    std::uint64_t bits = Le(8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  std::string Text() {
    std::uint32_t n = U32();
    // The length is compared with the bytes left before substr, so a length claiming more than the
    // payload holds fails instead of copying past the end.
    if (m_failed || n > m_in.size() - m_pos) return Fail(), std::string();
    std::string s(m_in.substr(m_pos, n));
    m_pos += n;
    return s;
  }
  std::optional<Variant> Value() {
    Variant v;
    v.vt = U16();
    std::uint8_t flags = U8();
    // A flag byte other than 0 or 1, or a type not listed below, rejects the value, and the
    // decoders then reject the whole message.
    if (flags > 1) return std::nullopt;
    v.byRef = flags == 1;
    switch (v.vt) {
      case VT_EMPTY: break;
      case VT_I2: v.intVal = static_cast<std::int16_t>(U16()); break;
      case VT_I4:
      case VT_DISPATCH: v.intVal = I32(); break;
      case VT_BOOL: v.intVal = U8() ? 1 : 0; break;
      case VT_R8: v.dblVal = F64(); break;
      case VT_BSTR: v.strVal = Text(); break;
      default: return std::nullopt;
    }
    return v;
  }
  // Any byte left unread makes a message malformed, not just a short one.
  bool Done() const { return !m_failed && m_pos == m_in.size(); }
  bool Failed() const { return m_failed; }

 private:
  void Fail() { m_failed = true; }
  std::uint64_t Le(int bytes) {
    // A short read leaves the position where it is and returns 0.
    if (m_failed || m_in.size() - m_pos < static_cast<size_t>(bytes)) return Fail(), 0;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(static_cast<unsigned char>(m_in[m_pos + i])) << (8 * i);
    m_pos += bytes;
    return v;
  }
  std::string_view m_in;
  size_t m_pos = 0;
  bool m_failed = false;
};

}  // namespace

// The op byte and object number, then the op's own fields; Release carries nothing more.
std::string EncodeRequest(const Request& r) {
  Writer w;
  w.U8(static_cast<std::uint8_t>(r.op));
  w.I32(r.object);
  if (r.op == Op::Invoke) {
    w.I32(r.dispid);
    w.U16(r.flags);
    w.U16(static_cast<std::uint16_t>(r.args.size()));
    for (const auto& a : r.args) w.Value(a);
  } else if (r.op == Op::GetIdOfName) {
    w.Text(r.name);
  }
  return w.Take();
}

std::optional<Request> DecodeRequest(std::string_view payload) {
  Reader in(payload);
  Request r;
  std::uint8_t op = in.U8();
  // Only ops 1 to 3 are known; a payload starting with 0 or 4 gives nothing.
  if (op < 1 || op > 3) return std::nullopt;
  r.op = static_cast<Op>(op);
  r.object = in.I32();
  if (r.op == Op::Invoke) {
    r.dispid = in.I32();
    r.flags = in.U16();
    std::uint16_t n = in.U16();
    // The count is checked before any argument is read, so at most kMaxArgs values are parsed.
    if (n > kMaxArgs) return std::nullopt;
    // The loop stops at the first short read; Done below then rejects the message.
    for (std::uint16_t i = 0; i < n && !in.Failed(); ++i) {
      auto v = in.Value();
      if (!v) return std::nullopt;
      r.args.push_back(std::move(*v));
    }
  } else if (r.op == Op::GetIdOfName) {
    r.name = in.Text();
  }
  // For example, a Release request followed by one extra byte is rejected here.
  if (!in.Done()) return std::nullopt;
  return r;
}

// Fields go out in the order DecodeAnswer reads them: hr, result, count, index/value pairs, error
// text.
std::string EncodeAnswer(const Answer& a) {
  Writer w;
  w.I32(a.hr);
  w.Value(a.result);
  w.U16(static_cast<std::uint16_t>(a.outs.size()));
  for (const auto& [index, value] : a.outs) {
    w.U16(index);
    w.Value(value);
  }
  w.Text(a.error);
  return w.Take();
}

std::optional<Answer> DecodeAnswer(std::string_view payload) {
  Reader in(payload);
  Answer a;
  a.hr = in.I32();
  auto result = in.Value();
  if (!result) return std::nullopt;
  a.result = std::move(*result);
  std::uint16_t n = in.U16();
  if (n > kMaxArgs) return std::nullopt;
  for (std::uint16_t i = 0; i < n && !in.Failed(); ++i) {
    std::uint16_t index = in.U16();
    auto v = in.Value();
    if (!v) return std::nullopt;
    a.outs.emplace_back(index, std::move(*v));
  }
  a.error = in.Text();
  if (!in.Done()) return std::nullopt;
  return a;
}

// The low 4 bytes of the size, least significant first: 300 gives 2C 01 00 00.
std::string FramePrefix(std::size_t payloadSize) {
  std::string p(4, '\0');
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((payloadSize >> (8 * i)) & 0xff);
  return p;
}

std::optional<std::uint32_t> FrameLength(std::string_view prefix) {
  if (prefix.size() != 4) return std::nullopt;
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= std::uint32_t(static_cast<unsigned char>(prefix[i])) << (8 * i);
  // 00 00 00 01 (16777216, exactly kMaxFrame) passes; 01 00 00 01 is refused.
  if (n > kMaxFrame) return std::nullopt;
  return n;
}

// Known only once 4 bytes are held; because Next never removes a bad prefix, the stream stays
// broken.
bool FrameReader::Broken() const { return m_held.size() >= 4 && !FrameLength(std::string_view(m_held).substr(0, 4)); }

bool FrameReader::HasFrame() const {
  if (m_held.size() < 4) return false;
  auto length = FrameLength(std::string_view(m_held).substr(0, 4));
  return length && m_held.size() - 4 >= *length;
}

// Prefix and payload are erased together, so the next frame starts at the front: a held prefix of
// 3, then "abc", then "x" gives "abc" and keeps "x".
std::optional<std::string> FrameReader::Next() {
  if (!HasFrame()) return std::nullopt;
  std::uint32_t length = *FrameLength(std::string_view(m_held).substr(0, 4));
  std::string payload = m_held.substr(4, length);
  m_held.erase(0, 4 + std::size_t{length});
  return payload;
}

}  // namespace compat::automation
