// A test automation server: arithmetic, echo, out parameters, a property,
// child objects, and calls that sleep, die or fail, so that the client's
// typed calls and its failure paths can be exercised against a real process.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "compat/AutomationServer.h"

namespace {

using namespace compat;
using namespace compat::automation;

// Each child answers member 1 with the name it was made with, copied into the handler.
std::shared_ptr<ServerObject> MakeChild(std::string name) {
  auto child = std::make_shared<ServerObject>();
  child->AddMember(1, "Name", [name](Invocation& call) {
    call.result = Variant::Bstr(name);
    return S_OK;
  });
  return child;
}

void AddArithmetic(ServerObject& o) {
  o.AddMember(1, "Add", [](Invocation& call) {
    auto a = call.I4(0), b = call.I4(1);
    // Both arguments must be I4; a missing one or one of another type gives a type mismatch.
    if (!a || !b) return DISP_E_TYPEMISMATCH;
    call.result = Variant::I4(*a + *b);
    return S_OK;
  });
  o.AddMember(2, "Echo", [](Invocation& call) {
    if (call.args.size() != 1) return DISP_E_BADPARAMCOUNT;
    call.result = call.args[0];
    // The argument may have come in by reference; clearing the flag sends the copy back as a
    // value.
    call.result.byRef = false;
    return S_OK;
  });
  o.AddMember(3, "Split", [](Invocation& call) {
    auto text = call.Bstr(0);
    if (!text || call.args.size() != 3) return DISP_E_BADPARAMCOUNT;
    call.args[1] = Variant::I2(static_cast<std::int16_t>(text->size()));
    // Argument 1 receives the text's length and argument 2 the text up to the first space, or all
    // of it when there is none: "ab cd" gives 5 and "ab".
    call.args[2] = Variant::Bstr(text->substr(0, text->find(' ')));
    call.result = Variant::Bool(true);
    return S_OK;
  });
}

void AddStateAndObjects(ServerObject& o, std::shared_ptr<std::int32_t> value) {
  // A put stores argument 0, which must be I4; a get returns the value stored last.
  o.AddMember(4, "Value", [value](Invocation& call) {
    if (call.IsPut()) {
      auto v = call.I4(0);
      if (!v) return DISP_E_TYPEMISMATCH;
      *value = *v;
    } else {
      call.result = Variant::I4(*value);
    }
    return S_OK;
  });
  o.AddMember(5, "Child", [](Invocation& call) {
    // A missing name makes a child with an empty name.
    call.ReturnObject(MakeChild(call.Bstr(0).value_or("")));
    return S_OK;
  });
}

void AddFaults(ServerObject& o) {
  o.AddMember(6, "Sleep", [](Invocation& call) {
    std::this_thread::sleep_for(std::chrono::milliseconds(call.I4(0).value_or(0)));
    call.result = Variant::Bool(true);
    return S_OK;
  });
  // _exit ends the process at once, without answering the call or running any cleanup.
  o.AddMember(7, "Die", [](Invocation&) -> HRESULT { _exit(3); });
  o.AddMember(8, "Fail", [](Invocation& call) {
    // The error text goes to the caller together with E_FAIL.
    call.error = "refused on purpose";
    return E_FAIL;
  });
  o.AddMember(9, "Pid", [](Invocation& call) {
    call.result = Variant::I4(static_cast<std::int32_t>(getpid()));
    return S_OK;
  });
}

}  // namespace

int main(int argc, char** argv) {
  auto socket = AutomationSocketArgument(argc, argv);
  if (!socket) {
    std::fprintf(stderr, "usage: mox-automation-test -Embedding --automation-socket PATH\n");
    return 2;
  }
  // The factory gives each object it makes a Value counter of its own, starting at 0.
  AutomationServer server([] {
    auto root = std::make_shared<ServerObject>();
    AddArithmetic(*root);
    AddStateAndObjects(*root, std::make_shared<std::int32_t>(0));
    AddFaults(*root);
    return root;
  });
  return server.Run({*socket});
}
