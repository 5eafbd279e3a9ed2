#include "host/TreatmentWindow.h"

#include <mutex>

#include "host/KtText.h"

namespace {

std::mutex g_lock;
TreatmentWindow g_window;

}  // namespace

void SetTreatmentWindow(compat::HWND hwnd, const std::string& patNr) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_window = {hwnd, Trim(patNr)};
}

void ClearTreatmentWindow() { SetTreatmentWindow(nullptr, {}); }

std::optional<TreatmentWindow> GetTreatmentWindow() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_window.hwnd || !compat::IsWindow(g_window.hwnd)) return std::nullopt;
  return g_window;
}
