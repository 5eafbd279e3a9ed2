// The automation object of the simulated archive: every method number the
// practice system calls, each with its own small behaviour.
#pragma once
#include <filesystem>
#include <memory>

#include "compat/AutomationServer.h"

namespace archive_sim {

std::shared_ptr<compat::automation::ServerObject> MakeArchiveObject(const std::filesystem::path& root);

}  // namespace archive_sim
