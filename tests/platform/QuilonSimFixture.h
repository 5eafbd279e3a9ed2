// A test root with its practice database and the simulated platform client
// (mox-quilon) running in the host's platform folder, where the relay finds
// it without a registration. Faults() writes the client's faults.json;
// Commands() reads its command log (the relay's own questions left out).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "compat/Registry.h"
#include "host/Paths.h"
#include "host/quilon/QuilonClient.h"
#include "moxfremd/MoxQuilon.h"
#include "testkit/FakeProcesses.h"
#include "testkit/LoopbackSim.h"
#include "testkit/PracticeDb.h"

namespace quilontest {

// Polls `done` until it holds or the deadline passes; whether it held.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(15)) {
  auto until = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct Logged {
  std::string command;
  nlohmann::json params;  // [[name, value], ...] or the tree [[name, value, [children]], ...]
};

class QuilonSimTest : public testkit::PracticeDbRoot {
 protected:
  void SetUp() override {
    PracticeDbRoot::SetUp();
    m_folder = Native(GetMoxQuilonPath());
    std::filesystem::create_directories(m_folder);
    ASSERT_TRUE(compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, host::quilon::kRelayKey, "Timeout", "1").ok());
    StartClient();
  }
  // Starts the simulated client (again, after m_sim.reset(): a new token).
  void StartClient() {
    m_sim = std::make_unique<testkit::LoopbackSim>(testkit::PluginPath("mox-quilon"),
                                                   std::vector<std::string>{"--folder", m_folder.string()}, m_folder);
    ASSERT_NE(m_sim->Port(), 0);
  }
  compat::Services MakeServices() override {
    auto services = PracticeDbRoot::MakeServices();
    services.shell = m_shell;  // URLs are recorded, not opened
    return services;
  }
  void TearDown() override {
    m_sim.reset();
    PracticeDbRoot::TearDown();
  }
  void Faults(const std::string& json) { testkit::WriteFileBytes(m_folder / "faults.json", json); }
  std::vector<Logged> Commands() const {
    std::vector<Logged> out;
    std::istringstream in(testkit::ReadFileBytes(m_folder / "commands.log"));
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j["address"] != "relay") out.push_back({j["command"], j.contains("tree") ? j["tree"] : j["params"]});
    }
    return out;
  }
  void ClearLog() const { testkit::WriteFileBytes(m_folder / "commands.log", ""); }
  // A connector whose practice has joined the platform.
  CMoxQuilon Joined() {
    CMoxQuilon quilon;
    quilon.m_PraxisId = "P1";
    EXPECT_TRUE(quilon.JoinNetworkInstitution(eQlFeatureNone, "").IsOK());
    EXPECT_FALSE(quilon.m_InstitutionUID.empty());
    return quilon;
  }

  std::shared_ptr<testkit::FakeShellOpener> m_shell = std::make_shared<testkit::FakeShellOpener>();
  std::filesystem::path m_folder;
  std::unique_ptr<testkit::LoopbackSim> m_sim;
};

}  // namespace quilontest
