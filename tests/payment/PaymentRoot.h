// Fixture of the payment tests: a fresh root with its practice database and
// the built stand-ins of the terminal and bank-data libraries in its plug-in
// folder, the simulated terminal set up by its settings file.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "testkit/PracticeDb.h"
#include "testkit/RecordingHost.h"

namespace paytest {

class PaymentRoot : public testkit::PracticeDbRoot {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Plugins() const { return Root() / "plugins"; }
  // Copies a built stand-in ("libMKL32.so", ...) into the plug-in folder.
  void Install(const std::string& library) const;
  // Writes the simulated terminal's settings: [Terminal] lines, then the card.
  void Terminal(const std::string& terminalLines, const std::string& card = "BLZ=37040044\nKonto=532013000\nLand=280\n") const;
  // The terminal's journal lines.
  std::vector<std::string> Journal() const;
  // Stores a workstation setting of the parameter pool ("wstectp" -> "wstectp001").
  void Setting(const std::string& prefix, const std::string& value) const;

  std::unique_ptr<testkit::RecordingHost> m_host;
};

}  // namespace paytest
