/*
 * Keeps one process-wide Services bundle behind a recursive mutex. CurrentServices fills empty
 * members with defaults on first use. SetServices fills the given bundle before it replaces the
 * global. ScopedServices copies the current bundle and hands it back to SetServices in its
 * destructor.
 */
#include "compat/Services.h"

#include <cstdlib>
#include <mutex>

#include "compat/DefaultServices.h"

namespace compat {
namespace {

std::recursive_mutex g_mutex;
Services g_services;
bool g_initialised = false;

void FillDefaults(Services& s) {
  if (s.root.empty()) s.root = DefaultRootDir();
  FillDefaultImplementations(s);
}

}  // namespace

std::filesystem::path DefaultRootDir() {
  if (const char* env = std::getenv("MOXFREMD_ROOT"); env && *env) return env;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local/share/moxfremd";
}

// The lock covers only the first fill. The returned reference names the global itself, so a later
// SetServices changes what every holder of it sees.
Services& CurrentServices() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  if (!g_initialised) {
    FillDefaults(g_services);
    g_initialised = true;
  }
  return g_services;
}

void SetServices(Services services) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  FillDefaults(services);
  g_services = std::move(services);
  g_initialised = true;
}

// m_previous is taken through CurrentServices before the swap, so it holds an already filled
// bundle even when nothing was installed before.
ScopedServices::ScopedServices(Services services) : m_previous(CurrentServices()) {
  SetServices(std::move(services));
}

ScopedServices::~ScopedServices() { SetServices(std::move(m_previous)); }

}  // namespace compat
