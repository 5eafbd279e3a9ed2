/*
 * Keeps one process-wide list of window handles behind a single mutex that each call holds for its
 * whole work.
 */
#include "host/dialog/WindowStack.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex g_mutex;
std::vector<compat::HWND>& Stack() {
  static std::vector<compat::HWND> stack;
  return stack;
}

}  // namespace

compat::HWND CKtWindowStack::Top() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Stack().empty() ? nullptr : Stack().back();
}

void CKtWindowStack::Push(compat::HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Stack().push_back(hwnd);
}

void CKtWindowStack::Remove(compat::HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& s = Stack();
  // Erases every occurrence, so a handle pushed twice leaves the stack in one call.
  s.erase(std::remove(s.begin(), s.end(), hwnd), s.end());
}

bool CKtWindowStack::Contains(compat::HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return std::find(Stack().begin(), Stack().end(), hwnd) != Stack().end();
}
