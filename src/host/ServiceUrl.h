// Service URLs from settings. A URL may name its port through a port file,
// "{portfile:C:\Mox\Sim\x\port}", which is what a simulator on loopback writes
// when it starts on a free port: the demo and the tests point a setting at a
// simulator without knowing its port in advance.
//
//   http://127.0.0.1:{portfile:C:\Mox\Sim\VDDSiDENT\port}/vdds_ident.asmx
//
// The file (a Windows path, mapped into the root) holds the decimal port
// 1..65535, optionally followed by a line break. Only one placeholder is
// allowed.
#pragma once
#include <string>
#include <string_view>

#include "support/Result.h"

namespace host {

// The URL with its placeholder replaced; unchanged without one. NotFound when
// the port file is missing (the simulator is not running), Parse when it does
// not hold a port, InvalidArgument for an unclosed or second placeholder.
support::Result<std::string> ExpandServiceUrl(std::string_view url);

}  // namespace host
