/*
 * Holds one process-wide host bundle behind a mutex. Every read or replacement fills an empty
 * boxes member with NullMessageBoxes, so Boxes never returns null.
 */
#include "host/HostServices.h"

#include <mutex>

namespace host {
namespace {

std::mutex g_mutex;

HostServices& Current() {
  static HostServices services;
  return services;
}

void Fill(HostServices& services) {
  if (!services.boxes) services.boxes = std::make_shared<NullMessageBoxes>();
}

}  // namespace

HostServices& CurrentHost() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Fill(Current());
  return Current();
}

void SetHost(HostServices services) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Fill(services);
  Current() = std::move(services);
}

std::shared_ptr<IMessageBoxes> Boxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Fill(Current());
  return Current().boxes;
}

// The previous bundle is copied before the new one is installed and is restored on destruction, so
// nested scopes must end in reverse order.
ScopedHost::ScopedHost(HostServices services) : m_previous(CurrentHost()) { SetHost(std::move(services)); }
ScopedHost::~ScopedHost() { SetHost(std::move(m_previous)); }

}  // namespace host
