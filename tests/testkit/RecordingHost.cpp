/*
 * Installs recording message boxes for the lifetime of the object, leaving the rest of the current
 * host services as they were. Lines and Texts read the recorded boxes back in the order they were
 * shown.
 */
#include "testkit/RecordingHost.h"

namespace testkit {

RecordingHost::RecordingHost() : m_boxes(std::make_shared<host::RecordingMessageBoxes>()) {
  // Copies the current host services and replaces only the boxes.
  host::HostServices services = host::CurrentHost();
  services.boxes = m_boxes;
  m_scope = std::make_unique<host::ScopedHost>(std::move(services));
}

// m_scope is declared after m_boxes, so it is destroyed first and the previous host returns before
// the boxes are freed.
RecordingHost::~RecordingHost() = default;

std::vector<std::string> RecordingHost::Lines() const {
  std::vector<std::string> out;
  // One string per box, built from the kind's name, the caption and the text, joined by '|'.
  for (const auto& b : m_boxes->Boxes()) out.push_back(std::string(host::KindName(b.kind)) + "|" + b.caption + "|" + b.text);
  return out;
}

std::vector<std::string> RecordingHost::Texts() const {
  std::vector<std::string> out;
  for (const auto& b : m_boxes->Boxes()) out.push_back(b.text);
  return out;
}

}  // namespace testkit
