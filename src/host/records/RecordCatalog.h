// The record classes that own a table, by name, for code that works over all
// of them (export, import). The composite classes (CZPatAdr, ...) are views
// of two of these and are left out.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/records/KtRSet.h"

namespace host {

struct RecordClass {
  std::string name;  // "CZPat"
  std::function<std::unique_ptr<CKtRSet>(CKtDatabase&)> make;
};

// In an order where referenced records come before those naming them.
const std::vector<RecordClass>& TableRecordClasses();

}  // namespace host
