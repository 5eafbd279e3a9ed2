/*
 * Keeps a machine-wide table of top-level windows in a text file shared by processes. ReadTable
 * parses the file leniently into a Table. Modify wraps each change in the named lock: it rereads
 * the file, applies the change and, on success, writes it back through WriteTable, which drops
 * rows of ended processes. Readers such as ListTopLevelWindows and GetForegroundWindow read
 * without the lock and keep only rows that pass Alive, which matches a row's pid with its recorded
 * start time.
 */
#include "compat/WindowTable.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <thread>

#include "compat/NamedLock.h"
#include "compat/PathMap.h"
#include "compat/Process.h"
#include "compat/posix/AtomicFile.h"
#include "compat/posix/PosixProcess.h"
#include "support/Number.h"

namespace compat {
namespace {

// File format, one record a line (fields separated by TAB; in class and title
// a backslash, TAB, CR and LF are written \\, \t, \r, \n):
//   next <TAB> <next handle>
//   fg <TAB> <handle>
//   w <TAB> <handle> <TAB> <pid> <TAB> <start time> <TAB> <class> <TAB> <title>
// Lines that do not read are left out (and dropped by the next change).
constexpr std::uintptr_t kFirstHandle = 0x40000000;
constexpr const char* kLockName = "~windows";

struct Row {
  std::uintptr_t handle = 0;
  int pid = 0;
  // Paired with pid so that a reused process id does not revive an old row.
  unsigned long long start = 0;
  std::string className, title;
};

struct Table {
  std::uintptr_t next = kFirstHandle;
  std::uintptr_t foreground = 0;
  std::vector<Row> rows;
};

std::filesystem::path TableFile() { return RootDir() / "windows.txt"; }

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    // An unknown escape keeps its character ("\x" reads as "x"), and a lone final backslash stays
    // as it is. Escape writes neither.
    out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return out;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    size_t tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    // There is always at least one field. "a\t\tb" gives "a", "" and "b", and a trailing tab gives
    // an empty last field.
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  auto n = support::ParseInteger(text, 0);
  if (!n) return false;
  out = static_cast<T>(*n);
  return true;
}

void ReadLine(std::string_view line, Table& table) {
  auto f = SplitTabs(line);
  // Field counts must match exactly, or the line is ignored. A next or fg value whose number does
  // not read leaves the earlier value, since ParseNumber assigns only on success.
  if (f[0] == "next" && f.size() == 2) {
    ParseNumber(f[1], table.next);
  } else if (f[0] == "fg" && f.size() == 2) {
    ParseNumber(f[1], table.foreground);
  } else if (f[0] == "w" && f.size() == 6) {
    Row r;
    if (ParseNumber(f[1], r.handle) && ParseNumber(f[2], r.pid) && ParseNumber(f[3], r.start)) {
      r.className = Unescape(f[4]);
      r.title = Unescape(f[5]);
      table.rows.push_back(std::move(r));
    }
  }
}

Table ReadTable() {
  Table table;
  auto bytes = posix::ReadWholeFile(TableFile());
  // A missing or unreadable file gives an empty table whose next is kFirstHandle.
  if (!bytes) return table;
  std::string_view rest = *bytes;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A bare LF also ends a line, and a last line without one is still read.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ReadLine(line, table);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return table;
}

// A pid reused by a later process has another start time, so old rows for it fail this check.
bool Alive(const Row& r) { return posix::ProcessStartTime(r.pid) == r.start; }

// The rows of running processes (the file may still hold others).
std::vector<Row> LiveRows() {
  std::vector<Row> out;
  for (auto& r : ReadTable().rows)
    if (Alive(r)) out.push_back(std::move(r));
  return out;
}

std::optional<Row> LiveRow(HWND hwnd) {
  for (auto& r : LiveRows())
    if (r.handle == reinterpret_cast<std::uintptr_t>(hwnd)) return r;
  return std::nullopt;
}

support::Status WriteTable(Table& table) {
  // Each write prunes rows of ended processes. next is kept, so their handles are not issued
  // again.
  std::erase_if(table.rows, [](const Row& r) { return !Alive(r); });
  std::ostringstream text;
  text << "next\t" << table.next << "\r\n";
  if (table.foreground) text << "fg\t" << table.foreground << "\r\n";
  for (const auto& r : table.rows)
    text << "w\t" << r.handle << '\t' << r.pid << '\t' << r.start << '\t' << Escape(r.className) << '\t'
         << Escape(r.title) << "\r\n";
  return posix::WriteFileAtomic(TableFile(), text.str(), posix::SyncToDisk::No);
}

// Read-modify-write under the table's lock; `change` returns false to leave
// the file as it is.
template <typename Change>
support::Status Modify(Change change) {
  NamedLock lock(kLockName);
  // The lock spans the read and the write, so changes from two processes cannot overwrite each
  // other's rows.
  if (!lock.Lock(std::chrono::seconds(10)))
    return support::MakeError(support::Errc::Busy, "the window table stays locked");
  Table table = ReadTable();
  // A change that returns false writes nothing and reports NotFound. The bool-returning callers
  // only look at ok().
  if (!change(table)) return support::MakeError(support::Errc::NotFound, "no such window");
  return WriteTable(table);
}

Row* OwnRow(Table& table, HWND hwnd) {
  for (auto& r : table.rows)
    if (r.handle == reinterpret_cast<std::uintptr_t>(hwnd) && r.pid == posix::CurrentProcessId()) return &r;
  return nullptr;
}

HWND ToHwnd(std::uintptr_t handle) { return reinterpret_cast<HWND>(handle); }

}  // namespace

support::Result<HWND> CreateTopLevelWindow(std::string_view className, std::string_view title) {
  int pid = posix::CurrentProcessId();
  auto start = posix::ProcessStartTime(pid);
  if (!start) return support::MakeError(support::Errc::Internal, "the process's start time cannot be read");
  std::uintptr_t handle = 0;
  auto st = Modify([&](Table& table) {
    // std::max keeps handles at or above kFirstHandle even when the file's next is lower. The
    // first window gets 0x40000000 and leaves next at 0x40000004.
    handle = std::max(table.next, kFirstHandle);
    table.next = handle + 4;
    table.rows.push_back(Row{handle, pid, *start, std::string(className), std::string(title)});
    return true;
  });
  if (!st) return st.error();
  return ToHwnd(handle);
}

bool DestroyTopLevelWindow(HWND hwnd) {
  return Modify([&](Table& table) {
           Row* r = OwnRow(table, hwnd);
           if (!r) return false;
           // The foreground is cleared so GetForegroundWindow does not return a removed handle.
           if (table.foreground == r->handle) table.foreground = 0;
           table.rows.erase(table.rows.begin() + (r - table.rows.data()));
           return true;
         })
      .ok();
}

bool SetTopLevelWindowText(HWND hwnd, std::string_view title) {
  return Modify([&](Table& table) {
           Row* r = OwnRow(table, hwnd);
           if (r) r->title = title;
           return r != nullptr;
         })
      .ok();
}

std::vector<TopLevelWindow> ListTopLevelWindows() {
  std::vector<TopLevelWindow> out;
  for (auto& r : LiveRows()) out.push_back({ToHwnd(r.handle), r.pid, std::move(r.className), std::move(r.title)});
  return out;
}

bool EnumWindows(const std::function<bool(HWND)>& proc) {
  for (const auto& w : ListTopLevelWindows())
    if (!proc(w.hwnd)) return false;
  return true;
}

HWND FindWindow(const char* className, const char* windowName) {
  for (const auto& w : ListTopLevelWindows()) {
    if (className && !NamesEqualNoCase(w.className, className)) continue;
    if (windowName && !NamesEqualNoCase(w.title, windowName)) continue;
    return w.hwnd;
  }
  return nullptr;
}

std::string GetWindowText(HWND hwnd) {
  auto r = LiveRow(hwnd);
  return r ? r->title : std::string();
}

int GetWindowProcessId(HWND hwnd) {
  auto r = LiveRow(hwnd);
  return r ? r->pid : 0;
}

bool SetForegroundWindow(HWND hwnd) {
  return Modify([&](Table& table) {
           for (const auto& r : table.rows)
             if (r.handle == reinterpret_cast<std::uintptr_t>(hwnd) && Alive(r)) {
               table.foreground = r.handle;
               return true;
             }
           return false;
         })
      .ok();
}

HWND GetForegroundWindow() {
  Table table = ReadTable();
  for (const auto& r : table.rows)
    if (r.handle == table.foreground && Alive(r)) return ToHwnd(r.handle);
  return nullptr;
}

bool WaitForInputIdle(IProcess& process, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (const auto& r : LiveRows())
      if (r.pid == process.Id()) return true;
    // Wait(0) only asks whether the process has ended, so an ended process returns false at once
    // rather than waiting out the timeout. Each round checks the table first, so a zero timeout
    // still looks once.
    if (process.Wait(std::chrono::milliseconds(0))) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace compat
