// A loopback HTTP simulator (sim/*, built on sim/loopback) run as a child
// process for one test: started on a free port with a port file in its own
// folder, stopped (SIGTERM, then SIGKILL) when the object goes.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

class LoopbackSim {
 public:
  // Starts PROGRAM ARGS... --port-file <folder>/port --log <folder>/requests.log
  // and waits up to `deadline` for the port file; Port() is 0 when the
  // program did not come up in time (the test then fails on it).
  LoopbackSim(const std::filesystem::path& program, std::vector<std::string> args, const std::filesystem::path& folder,
              std::chrono::milliseconds deadline = std::chrono::seconds(20));
  ~LoopbackSim();
  LoopbackSim(const LoopbackSim&) = delete;
  LoopbackSim& operator=(const LoopbackSim&) = delete;

  int Port() const { return m_port; }
  // "http://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path) const;
  const std::filesystem::path& PortFile() const { return m_portFile; }
  std::filesystem::path LogFile() const { return m_folder / "requests.log"; }

 private:
  std::filesystem::path m_folder;
  std::filesystem::path m_portFile;
  pid_t m_pid = -1;
  int m_port = 0;
};

}  // namespace testkit
