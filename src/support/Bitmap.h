// Small RGB pictures: a document page read from a Windows bitmap, scaled into
// a preview, written and read as PNG (libpng).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"

namespace support {

struct Bitmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel

  bool Empty() const { return width <= 0 || height <= 0; }
  const std::uint8_t* Pixel(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
  std::uint8_t* Pixel(int x, int y) { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// The largest side a decoded picture may have; larger ones are refused
// before anything is allocated.
constexpr int kMaxPictureSide = 16384;

// A Windows bitmap file: uncompressed 24 or 32 bits a pixel, or 8 bits with a
// palette; bottom-up or top-down. InvalidArgument for anything else or a file
// cut short.
Result<Bitmap> DecodeBmp(std::string_view bytes);
// The picture scaled to fit into width x height, keeping its proportions
// (each target pixel the mean of the source pixels it covers), centred on
// white: the result is always width x height.
Bitmap FitInto(const Bitmap& picture, int width, int height);
// An 8-bit RGB PNG of the picture.
Result<std::string> EncodePng(const Bitmap& picture);
// Any PNG libpng reads, as 8-bit RGB.
Result<Bitmap> DecodePng(std::string_view bytes);

}  // namespace support
