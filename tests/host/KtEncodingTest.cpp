#include <gtest/gtest.h>

#include "host/KtEncoding.h"
#include "host/Workstation.h"
#include "testkit/TestRoot.h"

TEST(KtEncoding, Base64RoundTripAndStrictDecoding) {
  // RFC 4648 test vectors.
  const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, coded] : vectors) {
    EXPECT_EQ(EncodeBase64(plain), coded);
    std::string back;
    EXPECT_TRUE(DecodeBase64(coded, back));
    EXPECT_EQ(back, plain);
  }
  std::string binary("\x00\xFF\x80\x7F", 4), back;
  ASSERT_TRUE(DecodeBase64(EncodeBase64(binary), back));
  EXPECT_EQ(back, binary);
  EXPECT_TRUE(DecodeBase64("Zm9v\r\nYmFy", back));
  EXPECT_EQ(back, "foobar");
  for (const char* bad : {"Zm9", "Zm9v!", "Zg=a", "Z===", "Zh==", "Zm8=Zm8=", "Zm 9v"}) {
    SCOPED_TRACE(bad);
    back = "x";
    EXPECT_FALSE(DecodeBase64(bad, back));
    EXPECT_EQ(back, "");
  }
}

TEST(KtEncoding, Rc4KnownVectorsAndInverse) {
  // Published RC4 test vectors (key "Key", "Wiki").
  std::string data = "Plaintext";
  RC4Crypt(data, "Key");
  EXPECT_EQ(EncodeBase64(data), EncodeBase64("\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3"));
  RC4Crypt(data, "Key");
  EXPECT_EQ(data, "Plaintext");
  std::string pedia = "pedia";
  RC4Crypt(pedia, "Wiki");
  EXPECT_EQ(pedia, "\x10\x21\xBF\x04\x20");
}

class CrypticTest : public testkit::TestRoot {};

TEST_F(CrypticTest, CrypticHidesAndRestoresAndRejectsForeignText) {
  std::string stored = MakeCryptic("geheim123");
  EXPECT_EQ(stored.find("geheim"), std::string::npos);
  EXPECT_NE(MakeCryptic("geheim123"), stored);  // salted
  std::string plain;
  ASSERT_TRUE(UnmakeCryptic(stored, plain));
  EXPECT_EQ(plain, "geheim123");
  EXPECT_FALSE(UnmakeCryptic("geheim123", plain));
  EXPECT_FALSE(UnmakeCryptic("MXC1:!!", plain));

  // Another workstation key cannot read it back as the same text.
  ASSERT_TRUE(SetMoxMachineParameter("CrypticKey", "praxis-eigen").ok());
  ASSERT_TRUE(UnmakeCryptic(stored, plain));
  EXPECT_NE(plain, "geheim123");
  ASSERT_TRUE(UnmakeCryptic(MakeCryptic("x"), plain));
  EXPECT_EQ(plain, "x");
}
