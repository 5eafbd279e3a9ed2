// The automation dispatch against a real server process (mox-automation-test)
// and the wire codec on its own.
#include "compat/Automation.h"

#include <gtest/gtest.h>

#include <thread>

#include "compat/AutomationWire.h"
#include "compat/CommandLine.h"
#include "compat/Registry.h"
#include "testkit/TestRoot.h"

namespace {

// A value of a type no peer knows.
compat::Variant UnknownTypeVariant() {
  compat::Variant v;
  // The wire test expects DecodeRequest to refuse a request carrying this tag, so it must stay
  // outside every type code the codec accepts.
  v.vt = static_cast<compat::VARTYPE>(99);
  return v;
}

namespace fs = std::filesystem;
using namespace compat;
using namespace std::chrono_literals;

// Register writes this CLSID under both the ProgID and the LocalServer32 key, and
// AutomationSocketPath derives the server's socket from it, so all three must agree.
constexpr const char* kClsid = "{6D0F5E2A-1B7C-4C11-9E0A-3A5D2C7B8F01}";

class AutomationTest : public testkit::TestRoot {
 protected:
  void SetUp() override {
    // The base set-up runs first so the registry writes below have its root to land in.
    TestRoot::SetUp();
    // Tests that need another server call Register again, which overwrites the command written
    // here.
    Register(fs::absolute(testkit::BuildPath("sim/automationtest/mox-automation-test")).string());
  }
  // The command goes through QuoteProgram so a path with blanks survives splitting. An ASSERT in a
  // helper only returns from the helper, so after a failed write the calling test carries on.
  void Register(const std::string& command) {
    ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT, "Mox.AutomationTest\\CLSID", "", kClsid));
    ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClsid + "\\LocalServer32", "",
                               QuoteProgram(command)));
  }
  Dispatch Make() {
    // On failure the test is marked failed through EXPECT and a null Dispatch is returned, so
    // callers check IsNull or see later calls fail.
    auto d = CreateDispatch("Mox.AutomationTest");
    EXPECT_TRUE(d) << (d ? "" : d.error().message);
    return d ? *d : Dispatch();
  }
};

TEST_F(AutomationTest, TypedArgumentsComeBackAsTheServerSawThem) {
  Dispatch d = Make();
  ASSERT_FALSE(d.IsNull());
  // These are the extremes of two integer widths, a fraction that is exact in a double, a text
  // with high bytes, an empty text and an empty Variant. Exact equality after the round trip shows
  // that both type and bytes were kept.
  const Variant values[] = {Variant::I2(-32768), Variant::I4(2147483647), Variant::R8(-0.125),
                            Variant::Bstr("Gr\xF6\xDF" "e \x80"), Variant::Bstr(""), Variant::Bool(true), Variant{}};
  for (const auto& v : values) {
    auto echoed = d.Call("Echo", {v});
    ASSERT_TRUE(echoed) << VarTypeName(v.vt) << ": " << echoed.error().message;
    EXPECT_EQ(*echoed, v) << VarTypeName(v.vt);
  }
  auto sum = d.Call(1, {Variant::I2(40), Variant::Bstr("2")});  // by number, a text converted by the server
  ASSERT_TRUE(sum);
  // 40 plus the server's conversion of "2" gives 42.
  EXPECT_EQ(sum->intVal, 42);
}

TEST_F(AutomationTest, OutParametersPropertiesAndReturnedObjects) {
  Dispatch d = Make();
  // Only the arguments marked Out are written back into the vector by Invoke. Here that gives 9,
  // which is the length of "Anna Berg", and the first word.
  std::vector<Variant> args{Variant::Bstr("Anna Berg"), Variant::I2(0).Out(), Variant::Bstr("").Out()};
  auto ok = d.Invoke("Split", DISPATCH_METHOD, args);
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(args[1].intVal, 9);
  EXPECT_EQ(args[2].strVal, "Anna");
  EXPECT_EQ(args[0].strVal, "Anna Berg");  // not by reference: left alone

  ASSERT_TRUE(d.Put("Value", Variant::I4(7)));
  EXPECT_EQ(d.Get("Value")->intVal, 7);

  auto child = d.GetObject("Child", {Variant::Bstr("Workbooks")});
  ASSERT_TRUE(child) << child.error().message;
  EXPECT_EQ(child->Get("Name")->strVal, "Workbooks");
  // An integer holds no object, so ObjectOf refuses it.
  EXPECT_FALSE(d.ObjectOf(Variant::I4(2)));
}

TEST_F(AutomationTest, EachObjectHasItsOwnConnectionToOneServer) {
  Dispatch a = Make(), b = Make();
  ASSERT_TRUE(a.Put("Value", Variant::I4(1)));
  ASSERT_TRUE(b.Put("Value", Variant::I4(2)));
  EXPECT_EQ(a.Get("Value")->intVal, 1);
  EXPECT_EQ(b.Get("Value")->intVal, 2);
  // Separate Value state but the same Pid shows that both objects are served by one server
  // process.
  EXPECT_EQ(a.Call("Pid")->intVal, b.Call("Pid")->intVal);
}

TEST_F(AutomationTest, FailuresOfTheServerAreFailedCallsWithTheirCode) {
  Dispatch d = Make();
  auto failed = d.Call("Fail");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("refused on purpose"), std::string::npos);
  EXPECT_EQ(d.LastHResult(), E_FAIL);
  // Dispatch id 99 names no member, while an unknown name already fails at name lookup, so the two
  // give different codes.
  EXPECT_FALSE(d.Call(99));
  EXPECT_EQ(d.LastHResult(), DISP_E_MEMBERNOTFOUND);
  EXPECT_FALSE(d.Call("NoSuchName"));
  EXPECT_EQ(d.LastHResult(), DISP_E_UNKNOWNNAME);
  // A text where Add expects a number is reported as a type mismatch, not converted.
  EXPECT_FALSE(d.Call("Add", {Variant::Bstr("x"), Variant::I4(1)}));
  EXPECT_EQ(d.LastHResult(), DISP_E_TYPEMISMATCH);
  EXPECT_TRUE(d.Call("Add", {Variant::I4(1), Variant::I4(1)}));  // the connection survives all of these
}

TEST_F(AutomationTest, AServerThatDiesDuringACallGivesAFailedCallAndANewObjectStartsAnother) {
  Dispatch d = Make();
  auto died = d.Call("Die");
  ASSERT_FALSE(died);
  EXPECT_NE(died.error().message.find("ended during the call"), std::string::npos) << died.error().message;
  EXPECT_EQ(d.LastHResult(), RPC_E_DISCONNECTED);
  // After the server dies the Dispatch stays closed, and only a fresh CreateDispatch starts a new
  // server process.
  EXPECT_FALSE(d.Call("Pid"));  // closed for good
  Dispatch again = Make();
  auto pid = again.Call("Pid");
  EXPECT_TRUE(pid) << (pid ? "" : pid.error().message);
}

TEST_F(AutomationTest, ASilentServerFailsTheCallAtItsDeadline) {
  Dispatch d = Make();
  d.SetCallTimeout(300ms);
  auto start = std::chrono::steady_clock::now();
  // With a 300 ms deadline the 5000 ms sleep must be cut short. The 4 s bound leaves room for a
  // slow machine while staying well under the sleep.
  auto slow = d.Call("Sleep", {Variant::I4(5000)});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().code, support::Errc::Timeout);
  EXPECT_EQ(d.LastHResult(), RPC_E_TIMEOUT);
  EXPECT_LT(took, 4s);
}

TEST_F(AutomationTest, LookUpAndStartFailures) {
  auto unknown = CreateDispatch("No.Such.Class");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, support::Errc::NotFound);

  // A command naming a file that does not exist must make creation fail.
  Register((Root() / "missing-server").string());
  EXPECT_FALSE(CreateDispatch("Mox.AutomationTest"));

  Register("/bin/true");  // starts and ends without listening
  // This call names the class by its CLSID string instead of the ProgID and uses a 5 s start
  // deadline. A server that exits at once must be reported as ending before it listened.
  auto ended = CreateDispatch(kClsid, 5s);
  ASSERT_FALSE(ended);
  EXPECT_NE(ended.error().message.find("before it listened"), std::string::npos) << ended.error().message;
}

TEST_F(AutomationTest, TheServerEndsWithItsLastObject) {
  // The socket path is taken before any object exists. It must disappear once the last object,
  // including the child object, is released.
  fs::path socket = AutomationSocketPath(kClsid);
  {
    Dispatch d = Make();
    auto child = d.GetObject("Child", {Variant::Bstr("c")});
    ASSERT_TRUE(child);
    EXPECT_TRUE(fs::exists(socket));
  }
  // The server shuts down on its own after the release, so the test polls for up to 10 s in 20 ms
  // steps.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (fs::exists(socket) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(fs::exists(socket));
}

TEST(AutomationWireTest, RequestsAndAnswersRoundTripAndMalformedBytesAreRefused) {
  using namespace compat::automation;
  Request r;
  r.object = 3;
  r.dispid = 68;
  r.flags = DISPATCH_METHOD;
  // Two arguments marked Out sit among plain ones. Equal args after decoding means the
  // by-reference marks survived too.
  r.args = {Variant::Bstr("C:\\a.pdf"), Variant::I4(0).Out(), Variant::I2(-1).Out(), Variant::R8(2.5)};
  std::string bytes = EncodeRequest(r);
  auto back = DecodeRequest(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->args, r.args);
  EXPECT_EQ(back->dispid, 68);

  Answer a;
  a.hr = DISP_E_EXCEPTION;
  a.outs = {{1, Variant::I4(9)}};
  a.error = "kaputt";
  auto answer = DecodeAnswer(EncodeAnswer(a));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outs, a.outs);
  EXPECT_EQ(answer->error, "kaputt");

  // The request with only its first text's length changed.
  const std::size_t text = bytes.find("C:\\a.pdf");
  // Writes n into the four bytes just before the text, low byte first. This relies on each text
  // being preceded by a 32-bit little-endian length.
  auto withTextLength = [&](std::uint32_t n) {
    std::string b = bytes;
    for (int i = 0; i < 4; ++i) b[text - 4 + i] = static_cast<char>((n >> (8 * i)) & 0xff);
    return b;
  };
  ASSERT_TRUE(DecodeRequest(withTextLength(8)));  // its true length: the bytes below differ only there
  // rest counts from the text's first byte to the frame's end, so a length of rest + 1 overruns by
  // exactly one byte.
  const auto rest = static_cast<std::uint32_t>(bytes.size() - text);

  struct Case {
    const char* why;
    std::string bytes;
  } bad[] = {
      {"cut off", bytes.substr(0, bytes.size() - 1)},
      {"extra byte", bytes + "x"},
      {"unknown op", std::string(1, '\x09') + bytes.substr(1)},
      {"unknown type", EncodeRequest(Request{Op::Invoke, 1, 1, 1, {}, {UnknownTypeVariant()}})},
      {"text one byte longer than the frame", withTextLength(rest + 1)},
      {"text length far beyond the frame", withTextLength(0xffffffffu)},
  };
  // Each case must be refused as a whole: a truncated frame, a trailing byte, a replaced leading
  // op byte, an unknown variant tag, and text lengths one past or far past the end (the largest
  // 32-bit value).
  for (const auto& c : bad) EXPECT_FALSE(DecodeRequest(c.bytes)) << c.why;
  // kMaxFrame itself is accepted and one byte more is refused.
  EXPECT_FALSE(FrameLength(FramePrefix(kMaxFrame + 1)));
  EXPECT_EQ(FrameLength(FramePrefix(kMaxFrame)), kMaxFrame);
}

}  // namespace
