// Pages the archive exports as Windows bitmaps, read for a preview: what is
// read, what is refused, and the fitting into the preview's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Bitmap.h"

namespace {

using support::Bitmap;

void Put(std::string& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b += static_cast<char>(v >> (8 * i) & 0xff);
}

// A bitmap file of `bpp` bits; `height` < 0 is top-down. Pixel rows are
// given top row first as RGB triples (or palette indexes for 8 bits).
std::string Bmp(int width, int height, int bpp, const std::vector<std::vector<std::uint8_t>>& rowsTopFirst,
                const std::vector<std::uint8_t>& paletteRgb = {}) {
  const int rows = height < 0 ? -height : height;
  const int stride = (width * bpp / 8 + 3) & ~3;
  const int colours = static_cast<int>(paletteRgb.size() / 3);
  const std::uint32_t offset = 54 + colours * 4;
  std::string b = "BM";
  Put(b, offset + stride * rows, 4);
  Put(b, 0, 4);
  Put(b, offset, 4);
  Put(b, 40, 4);
  Put(b, static_cast<std::uint32_t>(width), 4);
  Put(b, static_cast<std::uint32_t>(height), 4);
  Put(b, 1, 2);
  Put(b, static_cast<std::uint32_t>(bpp), 2);
  Put(b, 0, 4);
  Put(b, static_cast<std::uint32_t>(stride * rows), 4);
  Put(b, 2835, 4);
  Put(b, 2835, 4);
  Put(b, static_cast<std::uint32_t>(colours), 4);
  Put(b, 0, 4);
  for (int i = 0; i < colours; ++i)
    b += {static_cast<char>(paletteRgb[i * 3 + 2]), static_cast<char>(paletteRgb[i * 3 + 1]),
          static_cast<char>(paletteRgb[i * 3]), 0};
  for (int r = 0; r < rows; ++r) {
    const auto& row = rowsTopFirst[height < 0 ? r : rows - 1 - r];
    std::string line;
    if (bpp == 8) {
      for (auto index : row) line += static_cast<char>(index);
    } else {
      for (size_t i = 0; i + 2 < row.size(); i += 3) {
        line += {static_cast<char>(row[i + 2]), static_cast<char>(row[i + 1]), static_cast<char>(row[i])};
        if (bpp == 32) line += '\0';
      }
    }
    line.resize(stride, '\0');
    b += line;
  }
  return b;
}

std::vector<int> At(const Bitmap& p, int x, int y) { return {p.Pixel(x, y)[0], p.Pixel(x, y)[1], p.Pixel(x, y)[2]}; }

TEST(Bitmap, ReadsTheLayoutsAnArchiveWrites) {
  // Two rows: red, green on top; blue, white below.
  const std::vector<std::vector<std::uint8_t>> rgb = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}};
  const std::vector<std::vector<std::uint8_t>> indexed = {{0, 1}, {2, 3}};
  const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const std::pair<const char*, std::string> files[] = {
      {"24 bits, bottom-up", Bmp(2, 2, 24, rgb)},
      {"24 bits, top-down", Bmp(2, -2, 24, rgb)},
      {"32 bits", Bmp(2, 2, 32, rgb)},
      {"8 bits with a palette", Bmp(2, 2, 8, indexed, palette)},
  };
  for (const auto& [name, bytes] : files) {
    auto p = support::DecodeBmp(bytes);
    ASSERT_TRUE(p.ok()) << name << ": " << p.error().message;
    EXPECT_EQ(p->width, 2) << name;
    EXPECT_EQ(p->height, 2) << name;
    EXPECT_EQ(At(*p, 0, 0), (std::vector<int>{255, 0, 0})) << name;
    EXPECT_EQ(At(*p, 1, 0), (std::vector<int>{0, 255, 0})) << name;
    EXPECT_EQ(At(*p, 0, 1), (std::vector<int>{0, 0, 255})) << name;
    EXPECT_EQ(At(*p, 1, 1), (std::vector<int>{255, 255, 255})) << name;
  }
}

TEST(Bitmap, RefusesWhatItCannotReadWithoutReadingPastTheFile) {
  const std::string good = Bmp(2, 2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  std::string huge = good, wide = good, rle = good, palette = Bmp(2, 1, 8, {{0, 5}}, {9, 9, 9, 8, 8, 8});
  huge[22] = '\x00', huge[23] = '\x00', huge[24] = '\x01';  // 65536 rows
  wide[18] = '\xff', wide[19] = '\xff', wide[20] = '\xff', wide[21] = '\x7f';
  rle[30] = 1;
  const std::pair<const char*, std::string> bad[] = {
      {"no bitmap", "GIF89a......................................................"},
      {"pixels cut short", good.substr(0, good.size() - 1)},
      {"header cut short", good.substr(0, 40)},
      {"height beyond the limit", huge},
      {"width beyond the limit", wide},
      {"compressed", rle},
      {"colour outside the palette", palette},
  };
  for (const auto& [name, bytes] : bad) EXPECT_FALSE(support::DecodeBmp(bytes).ok()) << name;
}

TEST(Bitmap, FitsIntoThePreviewKeepingProportionsOnWhite) {
  Bitmap wide;  // 4 x 1: black, black, grey 100, grey 200
  wide.width = 4, wide.height = 1;
  wide.rgb = {0, 0, 0, 0, 0, 0, 100, 100, 100, 200, 200, 200};
  Bitmap p = support::FitInto(wide, 160, 120);
  ASSERT_EQ(p.width, 160);
  ASSERT_EQ(p.height, 120);
  // 160 x 40 in the middle, white above and below.
  EXPECT_EQ(At(p, 80, 39), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(At(p, 0, 40), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(At(p, 100, 79), (std::vector<int>{100, 100, 100}));
  EXPECT_EQ(At(p, 159, 60), (std::vector<int>{200, 200, 200}));
  EXPECT_EQ(At(p, 80, 80), (std::vector<int>{255, 255, 255}));
  // Shrinking averages: 320 x 240 of alternating black and white columns is grey.
  Bitmap stripes;
  stripes.width = 320, stripes.height = 240;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) stripes.rgb.insert(stripes.rgb.end(), 3, x % 2 ? 255 : 0);
  EXPECT_EQ(At(support::FitInto(stripes, 160, 120), 33, 77), (std::vector<int>{128, 128, 128}));
}

TEST(Bitmap, PngRoundTrip) {
  Bitmap p;
  p.width = 3, p.height = 2;
  p.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  auto png = support::EncodePng(p);
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png->substr(1, 3), "PNG");
  auto back = support::DecodePng(*png);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->rgb, p.rgb);
  EXPECT_FALSE(support::EncodePng(Bitmap{}).ok());
  EXPECT_FALSE(support::DecodePng(png->substr(0, 20)).ok());
}

}  // namespace
