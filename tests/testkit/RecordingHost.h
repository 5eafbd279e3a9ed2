// Recording message boxes for tests: installed as the host's boxes for the
// lifetime of the object, so a test can script answers and assert on every box
// (kind, caption, exact CP1252 text).
//
//   testkit::RecordingHost host;
//   host.Boxes().Answer(host::BoxAnswer::Yes);
//   ... code under test ...
//   EXPECT_EQ(host.Texts(), (std::vector<std::string>{"Fehler ..."_ansi}));
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/HostServices.h"

namespace testkit {

class RecordingHost {
 public:
  RecordingHost();
  ~RecordingHost();
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  host::RecordingMessageBoxes& Boxes() { return *m_boxes; }
  // "<Kind>|<caption>|<text>" per box, CP1252 as recorded (for compact asserts).
  std::vector<std::string> Lines() const;
  // The texts of all boxes, in order.
  std::vector<std::string> Texts() const;

 private:
  std::shared_ptr<host::RecordingMessageBoxes> m_boxes;
  std::unique_ptr<host::ScopedHost> m_scope;
};

}  // namespace testkit
