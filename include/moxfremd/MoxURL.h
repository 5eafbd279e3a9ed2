// URL commands: what a text the user or a setting supplies points to, and
// showing an address in the desktop's browser or in this library's browser
// dialog. Texts are CP1252; std::string& stands in for the host's string class.
#pragma once
#include <string>

extern "C" {

// `url` becomes a usable address for `text`, or empty:
//  1. a text with a scheme ("http://x", "mailto:a@b", "localhost:8080";
//     a drive letter is no scheme) is taken as it is;
//  2. else, when it is a Windows path of an existing file, its file URL
//     ("C:\a b.htm" -> "file:///C:/a%20b.htm");
//  3. else the same two tries for defaultPrefix + text (joined as they are),
//     when defaultPrefix is not empty.
// A canonical form or file path of 260 characters or more counts as no result.
void MoxParseURL(const std::string& text, const std::string& defaultPrefix, std::string& url);

// An address beginning with "http" or ending in ".pdf" (any case) goes to the
// shell's "open" (the root's associations, else the desktop): true when a
// program was started for it, false when none could be. Any other address is
// shown in the browser dialog (CdiaIExplorer) with the second address and its
// text: true when the dialog was closed with OK.
bool MoxShowURL(const std::string& address, const std::string& secondAddress, const std::string& secondText);

// MoxParseURL, then MoxShowURL(result, "", "") when there is a result.
void MoxParseAndShowURL(const std::string& text, const std::string& defaultPrefix);
}
