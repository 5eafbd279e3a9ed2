// Host text functions on CP1252 strings.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Without blanks, tabs and line breaks at both ends.
std::string Trim(std::string_view text);
// The text between the first `before` and the next `after` behind it; "" and
// false when either is missing. An empty `after` takes the rest of the text.
bool GetMidStr(std::string_view text, std::string_view before, std::string_view after, std::string& mid);
std::string GetMidStr(std::string_view text, std::string_view before, std::string_view after);
// Exactly `width` characters: left-aligned (blanks appended) / right-aligned
// (blanks put in front); a longer text keeps its first `width` characters.
std::string LeftFix(std::string_view text, size_t width);
std::string RightFix(std::string_view text, size_t width);
// `count` blanks.
std::string Blank(size_t count);
// Wraps at blanks into lines of at most `width` characters joined by "\n"
// (existing breaks kept; a word longer than a line is cut).
std::string LineBreak(std::string_view text, size_t width);
// Decimal text of a number.
std::string itoc(long long value);
// True for a non-empty text of digits only (no sign, no blanks).
bool IsNumeric(std::string_view text);
// Fields between separators; empty fields kept; an empty text gives no fields.
std::vector<std::string> SeparatedStrToVec(std::string_view text, char separator);
