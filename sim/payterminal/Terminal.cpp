#include "Terminal.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace term {
namespace {

const int g_anchor = 0;

// Builds the path of fileName in the library's folder. When the library's own path is unknown it
// falls back to the bare name, relative to the working directory.
std::string Beside(const char* fileName) {
  Dl_info info;
  if (!dladdr(&g_anchor, &info) || !info.dli_fname) return fileName;
  std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + fileName;
}

std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool SameWord(const std::string& a, const char* b) {
  std::string lower;
  for (char c : a) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  std::string other;
  for (const char* p = b; *p; ++p) other += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
  return lower == other;
}

// The value of key=... in a journal line, or "".
std::string Field(const std::string& line, const std::string& key) {
  // Takes the last " key=" occurrence, or key= at the start of the line, and the value runs to the
  // next blank. " pending-amount=" never matches "amount", because the marker needs a blank right
  // before it.
  const std::string marker = key + "=";
  size_t at = line.rfind(" " + marker);
  if (at == std::string::npos) {
    if (line.rfind(marker, 0) != 0) return {};
    at = 0;
  } else {
    ++at;
  }
  const size_t start = at + marker.size();
  return line.substr(start, line.find(' ', start) - start);
}

struct JournalState {  // what the journal says so far
  long lines = 0;
  long lastReceipt = 0;
  long pending = 0;  // receipt of a booking whose answer was lost
  long pendingAmount = 0;
  std::vector<std::string> content;
};

// Replays the whole file from offset 0. lastReceipt is the newest pay line that was booked or
// answer-lost, and pending is set by an answer-lost line and cleared by a refused-unconfirmed line
// or a booked storno of that receipt. Example: pay booked 4, pay answer-lost 5, then a refused pay
// gives lastReceipt 5 and pending 0.
JournalState ReadJournal(int fd) {
  JournalState state;
  std::string bytes;
  char buffer[4096];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    ++state.lines;
    const long receipt = std::atol(Field(line, "receipt").c_str());
    const std::string result = Field(line, "result");
    if (Field(line, "op") == "pay" && (result == "booked" || result == "answer-lost")) state.lastReceipt = receipt;
    if (result == "answer-lost") {
      state.pending = receipt;
      state.pendingAmount = std::atol(Field(line, "amount").c_str());
    }
    if (result == "refused-unconfirmed" || (Field(line, "op") == "storno" && result == "booked" && receipt == state.pending))
      state.pending = 0;
    state.content.push_back(line);
  }
  return state;
}

// Whether the receipt is a booked payment not yet cancelled.
bool IsOpenPayment(const JournalState& state, long receipt, long amount) {
  // The last pay line for the receipt decides, and only when its amount equals the storno amount;
  // a later booked storno closes it. A receipt paid with 1000 stays closed to a storno of 999.
  bool open = false;
  for (const std::string& line : state.content) {
    if (std::atol(Field(line, "receipt").c_str()) != receipt) continue;
    const std::string op = Field(line, "op"), result = Field(line, "result");
    if (op == "pay" && (result == "booked" || result == "answer-lost"))
      open = std::atol(Field(line, "amount").c_str()) == amount;
    if (op == "storno" && result == "booked") open = false;
  }
  return open;
}

// Sum and count of the payments since the last closing.
void Totals(const JournalState& state, long& count, long& total) {
  // A booked closing resets both sums, so only lines after the latest closing count. Answer-lost
  // payments count as booked, and booked stornos subtract. Example: pay 1000, pay 500, storno 500
  // gives count 1, total 1000.
  count = total = 0;
  for (const std::string& line : state.content) {
    const std::string op = Field(line, "op"), result = Field(line, "result");
    const long amount = std::atol(Field(line, "amount").c_str());
    if (op == "closing" && result == "booked") count = total = 0;
    const int sign = op == "pay" && (result == "booked" || result == "answer-lost") ? 1
                     : op == "storno" && result == "booked"                          ? -1
                                                                                      : 0;
    count += sign;
    total += sign * amount;
  }
}

Outcome Configured(Op op) {
  const std::string answer = Setting("Terminal", "Answer", "approve");
  // A declined card read still counts as approved, "lose" applies only to Pay, and any unknown
  // value approves.
  if (SameWord(answer, "decline")) return op == Op::ReadCard ? Outcome::Approved : Outcome::Declined;
  if (SameWord(answer, "timeout")) return Outcome::Timeout;
  if (SameWord(answer, "cancel")) return Outcome::UserCancel;
  if (SameWord(answer, "abort")) return Outcome::DeviceAbort;
  if (SameWord(answer, "lose") && op == Op::Pay) return Outcome::Lost;
  return Outcome::Approved;
}

const char* OpName(Op op) {
  switch (op) {
    case Op::Pay: return "pay";
    case Op::Storno: return "storno";
    case Op::Closing: return "closing";
    case Op::ReadCard: return "readcard";
  }
  return "";
}

const char* ResultName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Approved: return "booked";
    case Outcome::Declined: return "declined";
    case Outcome::Timeout: return "timeout";
    case Outcome::UserCancel: return "cancelled-by-user";
    case Outcome::DeviceAbort: return "aborted-at-terminal";
    case Outcome::Lost: return "answer-lost";
    case Outcome::Pending: return "refused-unconfirmed";
    case Outcome::UnknownReceipt: return "unknown-receipt";
  }
  return "";
}

// An unconfirmed lost payment blocks Pay and Closing but not Storno, which can clear it. An
// approved storno becomes UnknownReceipt unless its receipt is an open payment of that amount. A
// Pay that books, whether approved or lost, gets lastReceipt + 1; other Pays get 0, and other
// operations keep the receipt they were given.
Answer Decide(const JournalState& state, Op op, long amount, long receipt) {
  Answer answer;
  if ((op == Op::Pay || op == Op::Closing) && state.pending != 0) {
    answer.outcome = Outcome::Pending;
    answer.receipt = state.pending;
    answer.pendingAmount = state.pendingAmount;
    return answer;
  }
  answer.outcome = Configured(op);
  if (op == Op::Storno && answer.outcome == Outcome::Approved && !IsOpenPayment(state, receipt, amount))
    answer.outcome = Outcome::UnknownReceipt;
  const bool books = answer.outcome == Outcome::Approved || answer.outcome == Outcome::Lost;
  answer.receipt = op == Op::Pay ? (books ? state.lastReceipt + 1 : 0) : receipt;
  return answer;
}

std::string JournalLine(const JournalState& state, const char* via, Op op, long amount, const Answer& answer) {
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &tm);
  std::ostringstream line;
  line << "seq=" << state.lines + 1 << " time=" << when << " via=" << via << " op=" << OpName(op);
  // An approved closing records the count and sum since the previous closing in place of the
  // amount passed in.
  if (op == Op::Closing && answer.outcome == Outcome::Approved) {
    long count = 0, total = 0;
    Totals(state, count, total);
    line << " count=" << count << " amount=" << total;
  } else {
    line << " amount=" << amount;
  }
  // A refused line keeps receipt 0 so that it never counts as that receipt's booking; the blocking
  // receipt goes into pending= instead.
  const long receipt = answer.outcome == Outcome::Pending ? 0 : answer.receipt;
  line << " receipt=" << receipt << " result=" << ResultName(answer.outcome);
  if (answer.outcome == Outcome::Pending) line << " pending=" << answer.receipt << " pending-amount=" << answer.pendingAmount;
  return line.str() + "\n";
}

// The terminal's time to answer: Delay, and while the file named by
// HoldWhile exists beside the library (at most two minutes).
void Wait() {
  const int delay = SettingInt("Terminal", "Delay", 0);
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  const std::string hold = Setting("Terminal", "HoldWhile", "");
  // A name containing a slash is ignored. The wait ends when the file disappears or after two
  // minutes, polling every 10 ms.
  if (hold.empty() || hold.find('/') != std::string::npos) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (access(Beside(hold.c_str()).c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

// Reads the file anew on each call, so edits take effect at once. Section and key match
// case-insensitively, the first match wins, and a missing file or key gives fallback.
std::string Setting(const char* section, const char* key, const char* fallback) {
  std::ifstream in(Beside("mklterm.ini"), std::ios::binary);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    line = TrimBlanks(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inSection = SameWord(TrimBlanks(line.substr(1, line.find(']') - 1)), section);
      continue;
    }
    const auto eq = line.find('=');
    if (inSection && eq != std::string::npos && SameWord(TrimBlanks(line.substr(0, eq)), key))
      return TrimBlanks(line.substr(eq + 1));
  }
  return fallback;
}

// A value that is set but not numeric gives 0 from atoi, not fallback.
int SettingInt(const char* section, const char* key, int fallback) {
  const std::string value = Setting(section, key, "");
  return value.empty() ? fallback : std::atoi(value.c_str());
}

Answer Run(const char* via, Op op, long amount, long receipt) {
  // Waiting happens before the lock, so a held terminal does not keep other callers out of the
  // journal.
  Wait();
  Answer answer;
  if (op == Op::ReadCard) {  // reading a card books nothing: no journal line
    answer.outcome = Configured(op);
    return answer;
  }
  // The exclusive flock serialises reading, deciding and appending across processes. O_APPEND puts
  // the line at the end even though ReadJournal seeks to 0, and closing the descriptor releases
  // the lock.
  const int fd = open(Beside("mklterm-journal.txt").c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0 || flock(fd, LOCK_EX) != 0) {
    if (fd >= 0) close(fd);
    answer.outcome = Outcome::Timeout;  // a terminal that cannot keep its journal does not answer
    return answer;
  }
  const JournalState state = ReadJournal(fd);
  answer = Decide(state, op, amount, receipt);
  const std::string line = JournalLine(state, via, op, amount, answer);
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  if (!written) answer.outcome = Outcome::Timeout;
  return answer;
}

std::string CodeText(int code) {
  switch (code) {
    case kCodeDeclined: return "Zahlung abgelehnt (Karte gesperrt oder Verf\xFCgungsrahmen \xFC" "berschritten).";
    case kCodeUnknownReceipt: return "Beleg nicht gefunden oder bereits storniert.";
    case kCodePending:
      return "Am Terminal liegt eine gebuchte Zahlung ohne Quittung vor (siehe Terminal-Journal). "
             "Bitte pr\xFC" "fen Sie sie, bevor Sie erneut kassieren.";
    default: return "Unbekannter Terminalfehler.";
  }
}

// Business outcomes give their code with system 0. Timeout, Lost, UserCancel and DeviceAbort give
// result 0 with the cause in systemError, so a lost answer looks like a timeout to the caller
// while the journal has booked it.
int ResultCode(const Answer& answer, int* systemError) {
  int system = 0, result = 0;
  switch (answer.outcome) {
    case Outcome::Approved: result = 1; break;
    case Outcome::Declined: result = kCodeDeclined; break;
    case Outcome::UnknownReceipt: result = kCodeUnknownReceipt; break;
    case Outcome::Pending: result = kCodePending; break;
    case Outcome::Timeout:
    case Outcome::Lost: system = kSystemTimeout; break;
    case Outcome::UserCancel: system = kSystemUserCancel; break;
    case Outcome::DeviceAbort: system = kSystemDeviceAbort; break;
  }
  if (systemError) *systemError = system;
  return result;
}

// Returns empty text on success. A Pending text adds the blocking receipt and its amount in cents,
// and any result-0 outcome other than the two cancellations reads as no answer.
std::string OutcomeText(const Answer& answer) {
  int system = 0;
  const int result = ResultCode(answer, &system);
  if (result == 1) return {};
  if (result != 0) {
    std::string text = CodeText(result);
    if (answer.outcome == Outcome::Pending)
      text += " Beleg " + std::to_string(answer.receipt) + ", " + std::to_string(answer.pendingAmount) + " Cent.";
    return text;
  }
  if (system == kSystemUserCancel) return "Abbruch durch den Anwender.";
  if (system == kSystemDeviceAbort) return "Abbruch am Terminal.";
  return "Keine Antwort vom Terminal (Zeit\xFC" "berschreitung).";
}

}  // namespace term
