// The single-instance guard: a named machine-wide lock (compat::NamedLock)
// that keeps two suite instances from driving the same interface at once.
// Open shows the caller's text as an error box when another instance holds
// the lock; the lock is released by the destructor (or by the kernel when the
// holding process dies).
#pragma once
#include <string>
#include <string_view>

#include "compat/NamedLock.h"
#include "host/MsgBox.h"

class CResourceMutex {
 public:
  explicit CResourceMutex(std::string_view name) : m_lock(name) {}
  CResourceMutex(const CResourceMutex&) = delete;
  CResourceMutex& operator=(const CResourceMutex&) = delete;

  // Takes the lock without waiting. When another instance holds it, shows
  // `text` (HaltE with the standard caption, owned by `owner`) and returns
  // false; an empty text shows nothing. True when held (also when this
  // object held it already).
  bool Open(MsgOwnerWindow owner, const std::string& text);
  void Close() { m_lock.Unlock(); }
  bool IsOpen() const { return m_lock.IsHeld(); }

 private:
  compat::NamedLock m_lock;
};

// The usual guard text: the interface name followed by
// "-Anbindung wird bereits von einer anderen Mox-Instanz verwendet!".
std::string ResourceInUseText(std::string_view interfaceName);
