// The calling pattern every platform command follows (internal): send, turn a
// transport code into the error record, then walk the answer in order, the
// command's own keys to the command and every other key to GetError.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "compat/Window.h"
#include "moxfremd/MoxQuilon.h"

namespace platform::quilon {

inline constexpr const char* kAddress = "host:quilon";
inline constexpr const char* kNetId = "VOR.oVedirivo";
inline constexpr const char* kTrace = "MoxQuilon";

// Equal ignoring case (ASCII letters).
bool Is(std::string_view a, std::string_view b);

// Takes an answer key that belongs to the command; false: not its key.
using KeyReader = std::function<bool(const std::string& key, const std::string& value)>;
using NodeReader = std::function<bool(const SComplexCustomParam& node)>;

SQuilonError SendFlat(const std::string& command, const CCustomParamList& params, const KeyReader& own);
SQuilonError SendTreeFlat(const std::string& command, const CComplexCustomParamList& params, const KeyReader& own);
SQuilonError SendTree(const std::string& command, const CComplexCustomParamList& params, const NodeReader& own);

// Asks the client at `path` (a Windows path) to end: a path with a folder by
// the file "shutdown" there, one without by running it with " -quit" and
// waiting for that. False when the file cannot be written or the program
// cannot be started (CMoxQuilon::Stop on the registered client).
bool StopClientAt(const std::string& path);

// Tree parameters from flat pairs (the head of a tree command).
CComplexCustomParamList ToTree(const CCustomParamList& pairs);

// The process-wide state of the connector. Callbacks arrive on the relay's
// thread, so it is guarded.
struct ProcessState {
  std::mutex mutex;
  std::map<std::string, compat::HWND> requestWindows;
  bool consultationOpen = false;
  bool infoDiaryOpen = false;
};
ProcessState& State();

}  // namespace platform::quilon
