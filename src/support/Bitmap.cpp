/*
 * Turns Windows bitmaps and PNG bytes into a packed RGB Bitmap, shrinks or grows one into a fixed
 * box, and writes one back out as PNG. DecodeBmp and DecodePng both reject pictures wider or
 * taller than kMaxPictureSide before anything is allocated. Every Bitmap they produce holds three
 * bytes per pixel, red, green and blue, row after row. FitInto only averages those bytes, and
 * EncodePng hands them to libpng as they are.
 */
#include "support/Bitmap.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace support {
namespace {

Error Bad(const std::string& what) { return MakeError(Errc::InvalidArgument, what); }

// Reads a little-endian 32-bit field; the caller must already have checked that the four bytes lie
// inside b.
std::uint32_t U32(std::string_view b, size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(std::string_view b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

Result<Bitmap> DecodeBmp(std::string_view b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return Bad("not a Windows bitmap");
  // The pixel data starts at the offset stored at byte 10. The info header's own size is stored at
  // byte 14, and the colour table follows that header.
  const std::uint32_t offset = U32(b, 10), dib = U32(b, 14);
  if (dib < 40 || 14 + static_cast<std::uint64_t>(dib) > b.size()) return Bad("bitmap header cut short");
  const auto width = static_cast<std::int32_t>(U32(b, 18));
  const auto rawHeight = static_cast<std::int32_t>(U32(b, 22));
  const int bpp = U16(b, 28);
  const std::uint32_t compression = U32(b, 30);
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
    return Bad("bitmap size out of range");
  // Uncompressed 8, 24 and 32 bits are accepted, and so are 32-bit pictures marked with
  // compression 3, whose pixels are read as blue, green, red with the fourth byte skipped.
  if (!(compression == 0 || (compression == 3 && bpp == 32)) || (bpp != 8 && bpp != 24 && bpp != 32))
    return Bad("bitmap format not supported (" + std::to_string(bpp) + " bits, compression " +
               std::to_string(compression) + ")");
  std::vector<std::uint8_t> palette;
  if (bpp == 8) {
    std::uint32_t colours = U32(b, 46);
    // A colour count of 0, or one above 256, is taken as the full 256-entry palette.
    if (colours == 0 || colours > 256) colours = 256;
    const std::uint64_t at = 14 + static_cast<std::uint64_t>(dib);
    if (at + colours * 4ull > b.size()) return Bad("bitmap palette cut short");
    palette.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + colours * 4));
  }
  // Rows are padded to four bytes. For example, width 3 at 24 bits is 9 bytes, which becomes 12;
  // width 5 at 8 bits is 5 bytes, which becomes 8.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp / 8 + 3) & ~3ull;
  if (offset + stride * static_cast<std::uint64_t>(height) > b.size()) return Bad("bitmap pixels cut short");
  Bitmap out;
  out.width = width;
  out.height = static_cast<int>(height);
  out.rgb.resize(static_cast<size_t>(width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    // A positive stored height means the rows are kept bottom-up, so output row 0 reads the last
    // stored row.
    const size_t row = offset + stride * static_cast<std::uint64_t>(topDown ? y : out.height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = out.Pixel(x, y);
      const auto* s = reinterpret_cast<const std::uint8_t*>(b.data()) + row;
      if (bpp == 8) {
        size_t i = static_cast<size_t>(s[x]) * 4;
        // Each palette entry is four bytes, so index i*4 must leave room for its three colour
        // bytes; an index past a short palette is rejected.
        if (i + 2 >= palette.size()) return Bad("bitmap colour outside its palette");
        s = palette.data() + i;
      } else {
        s += static_cast<size_t>(x) * (bpp / 8);
      }
      p[0] = s[2], p[1] = s[1], p[2] = s[0];  // stored blue, green, red
    }
  }
  return out;
}

Bitmap FitInto(const Bitmap& src, int width, int height) {
  Bitmap out;
  out.width = width;
  out.height = height;
  // The box starts white, so the strips left beside a picture of another shape stay white.
  out.rgb.assign(static_cast<size_t>(width) * height * 3, 0xff);
  if (src.Empty() || width <= 0 || height <= 0) return out;
  // The scaled size, rounded, never 0; the wider proportion decides.
  int w = width, h = height;
  // For example, a 400x200 picture fitted into 100x100 is wider in proportion, so h = (200*100 +
  // 200) / 400 = 50 and w = 100, and the picture is drawn at top 25.
  if (static_cast<long long>(src.width) * height > static_cast<long long>(src.height) * width)
    h = std::max(1, static_cast<int>((static_cast<long long>(src.height) * width + src.width / 2) / src.width));
  else
    w = std::max(1, static_cast<int>((static_cast<long long>(src.width) * height + src.height / 2) / src.height));
  const int left = (width - w) / 2, top = (height - h) / 2;
  for (int y = 0; y < h; ++y) {
    const int y0 = static_cast<int>(static_cast<long long>(y) * src.height / h);
    // When shrinking, each output pixel covers a block of source pixels, 4x4 in the example above.
    // When growing, the block would be empty, so it is widened to one pixel, which repeats that
    // pixel.
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * src.height / h));
    for (int x = 0; x < w; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * src.width / w);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * src.width / w));
      unsigned long long sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += src.Pixel(sx, sy)[c];
      const unsigned long long n = static_cast<unsigned long long>(y1 - y0) * (x1 - x0);
      std::uint8_t* p = out.Pixel(left + x, top + y);
      // The rounded average of the block, channel by channel.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

Result<std::string> EncodePng(const Bitmap& picture) {
  if (picture.Empty() || picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3)
    return Bad("no picture to write");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only reports the size the PNG will need; the second writes
  // into a buffer of that size. A row stride of 0 means the rows are packed.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr))
    return MakeError(Errc::Internal, std::string("PNG: ") + image.message);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr))
    return MakeError(Errc::Internal, std::string("PNG: ") + image.message);
  bytes.resize(size);
  return bytes;
}

Result<Bitmap> DecodePng(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return Bad(std::string("PNG: ") + image.message);
  if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide || image.height > kMaxPictureSide) {
    // Frees what png_image_begin_read_from_memory set up, because this path returns without
    // finishing the read.
    png_image_free(&image);
    return Bad("PNG size out of range");
  }
  // Asks libpng to deliver three bytes per pixel whatever the file stores, so the buffer from
  // PNG_IMAGE_SIZE matches the Bitmap layout.
  image.format = PNG_FORMAT_RGB;
  Bitmap out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Bad(std::string("PNG: ") + image.message);
  return out;
}

}  // namespace support
