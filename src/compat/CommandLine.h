// Splitting one Windows command line into arguments, by the rules every
// Windows program's start-up code applies (CommandLineToArgvW):
//  - argv[0], the program, runs to the next blank or tab; when it starts with a
//    double quote it runs to the next double quote, and backslashes are plain.
//  - later arguments are separated by blanks and tabs; double quotes switch
//    quoting on and off and are removed; "" inside quotes is one literal quote;
//  - 2n backslashes before a quote give n backslashes (the quote then acts as
//    a quote), 2n+1 give n backslashes and a literal quote; backslashes not
//    before a quote are plain.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace compat {

// An empty or all-blank line gives no arguments.
std::vector<std::string> CommandLineToArgv(std::string_view commandLine);

// Quotes one argument (not argv[0]) so that CommandLineToArgv gives it back
// unchanged; plain words stay as they are unless `always` asks for quotes.
std::string QuoteArgument(std::string_view arg, bool always = false);
// The program (argv[0]) in double quotes, so a path with blanks stays one
// word; empty for a path holding a double quote, which no quoting can carry.
std::string QuoteProgram(std::string_view path);
// The command line that CommandLineToArgv splits into exactly `argv`; empty
// when argv is empty or argv[0] cannot be written (a double quote together
// with a blank, or a leading double quote).
std::string ArgvToCommandLine(const std::vector<std::string>& argv);

}  // namespace compat
