// The first failed status of a row of steps, for set-up code that lists its
// steps as one table (every step has run by the time this is called).
#pragma once
#include <initializer_list>

#include "support/Result.h"

namespace support {

inline Status FirstError(std::initializer_list<Status> steps) {
  for (const auto& st : steps)
    if (!st) return st;
  return {};
}

}  // namespace support
