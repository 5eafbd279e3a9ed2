// Shell "open" as Windows resolves it: the workstation root's file
// associations in HKEY_CLASSES_ROOT decide which program opens a file or an
// address, and the desktop's opener (xdg-open) is asked only when the root
// has none.
//
//  - An address "scheme:..." (a scheme of two characters or more, see
//    UrlMon.h) is opened by HKCR\<scheme>\shell\open\command.
//  - A file is opened by its extension: HKCR\.<ext> names a ProgID in its
//    default value, whose HKCR\<ProgID>\shell\open\command holds the command;
//    without a ProgID (or without a command under it)
//    HKCR\.<ext>\shell\open\command is used.
//  - The command is the key's default value (REG_SZ or REG_EXPAND_SZ): a
//    Windows command line in which "%1" and "%L" stand for the target, "%*"
//    for the parameters, "%%" for a percent sign and "%2".."%9" for nothing.
//    A command without "%1"/"%L" gets the target appended, as Windows does.
//  - The target never adds or splits arguments: the command is split by the
//    command line rules (CommandLine.h) with its placeholders marked, the
//    target goes into the argument its placeholder stands in ("%1", "\"%1\"",
//    "--file=%1" and "\"--file=%1\"" alike), and the line is written again
//    argument by argument. "%*" is command-line text and may give several
//    arguments. A target holding a double quote is refused (Windows paths
//    cannot hold one; an address must escape it).
//    A program named by a Windows path gets the target as given; a program
//    named by a native path ("/usr/bin/x") gets a file target as the native
//    path it maps to.
//  - No association and no desktop opener: NotFound naming the target, at
//    once (nothing is started, nothing waits).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "compat/Process.h"
#include "support/Result.h"

namespace compat {

// The command line that opens `target` by the root's associations, with the
// target and `parameters` filled in; NotFound when the root has none.
support::Result<std::string> FindOpenCommand(std::string_view target, std::string_view parameters = {});

// Registers `command` (a command line with "%1") as the default value of
// HKCR\<classKey>\shell\open\command; classKey is a ProgID, ".ext" or a
// URL scheme.
support::Status RegisterOpenCommand(const std::string& classKey, const std::string& command);
// HKCR\<extension> (".rtf") names `progId`.
support::Status RegisterFileType(const std::string& extension, const std::string& progId);

// The shell of the services bundle: "open" (or no verb) starts the
// associated program with `launcher`, else hands the target to `desktop`;
// every other verb goes to `desktop` unchanged.
std::shared_ptr<IShellOpener> MakeAssociationShell(std::shared_ptr<IProcessLauncher> launcher,
                                                   std::shared_ptr<IShellOpener> desktop);

}  // namespace compat
