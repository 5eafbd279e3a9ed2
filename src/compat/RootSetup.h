// `moxfremd init`: each layer registers the steps that lay out its part of a
// fresh workstation root (folders, registry files, database, demo data).
// Steps run in ascending order; a failing step stops the set-up.
#pragma once
#include <functional>
#include <string>

#include "support/Result.h"

namespace compat {

struct RootSetupOptions {
  bool demo = false;  // also install the demo practice and register the simulators
  std::string database;  // the practice database: "sqlite" or a PostgreSQL URI (empty: keep the root's)
};

using RootSetupStep = std::function<support::Status(const RootSetupOptions&)>;

// Registers a step (usually from a static object in the step's unit).
// Order bands: 100 compat, 200 store, 300 host, 400 frame, 500+ subsystems.
// Every step has a number of its own: a number that is taken already is
// refused (false), and SetUpRoot then fails naming both steps, since the
// order of the two would depend on the order the units were linked in.
bool RegisterRootSetupStep(int order, std::string name, RootSetupStep step);
// Forgets the step of `order` and every refused registration of it (a test's
// own steps).
void RemoveRootSetupStep(int order);

// Runs every step for the root of the current services bundle; runs none when
// a registration was refused. When a step fails on a root that did not exist
// or was empty, what the steps made there is removed again (a new root is
// made whole or not at all).
support::Status SetUpRoot(const RootSetupOptions& options);

struct RootSetupRegistrar {
  RootSetupRegistrar(int order, std::string name, RootSetupStep step) {
    RegisterRootSetupStep(order, std::move(name), std::move(step));
  }
};

}  // namespace compat
