// Splitting program output in tests: lines without their LF, and the
// tab-separated fields of one line.
#pragma once
#include <string>
#include <vector>

namespace testkit {

std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> Fields(const std::string& line);

}  // namespace testkit
