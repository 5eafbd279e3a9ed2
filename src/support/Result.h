// Result<T>: a value or an error, never an exception across a layer boundary.
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace support {

// Error codes shared by all layers. OS errors keep their errno in Error::osError.
enum class Errc {
  Ok = 0,
  NotFound,
  InvalidArgument,
  Io,
  Parse,
  AccessDenied,
  Busy,
  Conflict,
  Unsupported,
  Timeout,
  Cancelled,
  Internal,
};

struct Error {
  Errc code = Errc::Internal;
  std::string message;  // UTF-8, for logs and the terminal
  int osError = 0;      // errno where the OS reported the failure, else 0
};

inline Error MakeError(Errc code, std::string message, int osError = 0) {
  return Error{code, std::move(message), osError};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_v(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : m_v(std::move(error)) {}  // NOLINT

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(m_v); }
  const T& value() const& { return std::get<0>(m_v); }
  T&& value() && { return std::get<0>(std::move(m_v)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(m_v); }
  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> m_v;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : m_error(std::move(error)), m_ok(false) {}  // NOLINT
  bool ok() const { return m_ok; }
  explicit operator bool() const { return m_ok; }
  const Error& error() const { return m_error; }

 private:
  Error m_error;
  bool m_ok = true;
};

using Status = Result<void>;

}  // namespace support
