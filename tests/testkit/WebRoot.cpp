#include "testkit/WebRoot.h"

#include <filesystem>

namespace testkit {

compat::Services WebRoot::MakeServices() {
  auto s = TestRoot::MakeServices();
  s.shell = m_shell;
  return s;
}

void WebRoot::SetUp() {
  TestRoot::SetUp();
  std::filesystem::create_directories(Native("C:\\Mox\\Seiten"));
}

void WebRoot::TearDown() {
  m_host.reset();
  TestRoot::TearDown();
}

std::string WebRoot::Page(const std::string& name, const std::string& html) {
  WriteFileBytes(Native("C:\\Mox\\Seiten\\" + name), html);
  return "file:///C:/Mox/Seiten/" + name;
}

std::vector<std::string> WebRoot::Opened() const {
  std::vector<std::string> files;
  for (const auto& call : m_shell->calls) files.push_back(call.file);
  return files;
}

host::CScriptedDialogDriver& WebRoot::Driver() {
  if (!m_driver) {
    m_driver = std::make_shared<host::CScriptedDialogDriver>();
    host::HostServices s = host::CurrentHost();
    s.dialogs = m_driver;
    m_host = std::make_unique<host::ScopedHost>(s);
  }
  return *m_driver;
}

}  // namespace testkit
