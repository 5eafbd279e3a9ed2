// The head of the practice JSON document, shared by export and import.
#pragma once

namespace host {

inline constexpr const char* kPracticeJsonFormat = "moxfremd-practice";
inline constexpr int kPracticeJsonVersion = 1;

}  // namespace host
