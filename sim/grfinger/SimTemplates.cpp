// Templates of the simulated SDK: a template is "MXFP" followed by a 16 x 16
// grid of the image's block means, normalised (mean 0, spread 32) and stored
// as signed bytes, 260 bytes in all. Two templates score by the correlation
// of their grids: 200 * c^2 for c > 0, so the same image scores 200 and
// unrelated images stay near 0. Quality is the spread of the pixel values:
// a blank or low-contrast image is of low quality.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SimSdk.h"

namespace {

// The template is the 4-byte "MXFP" tag plus 16 × 16 = 256 cells, 260 bytes.
constexpr int kGrid = 16;
constexpr int kCells = kGrid * kGrid;
constexpr int kTemplateSize = 4 + kCells;

std::atomic<bool> g_initialized{false};
std::mutex g_prepareMutex;
// Empty means nothing is prepared. FpIdentify then returns -1, and FpFinalize empties it.
std::vector<signed char> g_prepared;

bool ReadTemplate(const unsigned char* tpl, int size, std::vector<signed char>& cells) {
  // Only a template of exactly 260 bytes with the tag is accepted. Its cells are copied out as
  // signed values.
  if (!tpl || size != kTemplateSize || std::memcmp(tpl, "MXFP", 4) != 0) return false;
  cells.assign(tpl + 4, tpl + kTemplateSize);
  return true;
}

std::vector<double> BlockMeans(const unsigned char* raw, unsigned width, unsigned height) {
  std::vector<double> means(kCells, 0.0);
  for (int gy = 0; gy < kGrid; ++gy)
    for (int gx = 0; gx < kGrid; ++gx) {
      // Cell edges come from integer division, so cells can differ by a pixel. For width 100, cell
      // 0 spans x 0..5 and cell 1 spans x 6..11. FpExtract requires at least 16 pixels per side,
      // so no cell is empty and the division below never divides by zero.
      unsigned x0 = width * gx / kGrid, x1 = width * (gx + 1) / kGrid;
      unsigned y0 = height * gy / kGrid, y1 = height * (gy + 1) / kGrid;
      double sum = 0;
      for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x) sum += raw[static_cast<size_t>(y) * width + x];
      means[gy * kGrid + gx] = sum / ((x1 - x0) * (y1 - y0));
    }
  return means;
}

int Quality(const unsigned char* raw, size_t count) {
  double sum = 0, sq = 0;
  for (size_t i = 0; i < count; ++i) sum += raw[i], sq += static_cast<double>(raw[i]) * raw[i];
  const double mean = sum / count;
  // The standard deviation of all pixels, clamped at 0 against rounding. A spread of 20 gives
  // medium (1); below 12 gives low, and 30 or more gives high.
  const double spread = std::sqrt(std::max(0.0, sq / count - mean * mean));
  return spread < 12 ? 0 : spread < 30 ? 1 : 2;
}

const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c) {
  // The nul character is excluded because strchr would find the string's terminator. Any character
  // outside the alphabet gives -1.
  const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
  return p ? static_cast<int>(p - kAlphabet) : -1;
}

}  // namespace

FP_EXPORT int FpInitialize(void) {
  g_initialized = true;
  return 0;
}

FP_EXPORT int FpFinalize(void) {
  g_initialized = false;
  std::lock_guard<std::mutex> lock(g_prepareMutex);
  g_prepared.clear();
  return 0;
}

FP_EXPORT int FpExtract(const unsigned char* raw, unsigned int width, unsigned int height, int, unsigned char* tpl,
                        int* size) {
  if (!g_initialized) return -1;
  if (!raw || !tpl || !size || width < kGrid || height < kGrid || width > 4096 || height > 4096) return -2;
  // The capacity must hold all 260 bytes. Otherwise nothing is written and the result is -2.
  if (*size < kTemplateSize) return -2;
  std::vector<double> means = BlockMeans(raw, width, height);
  double mean = 0, sq = 0;
  for (double m : means) mean += m / kCells;
  for (double m : means) sq += (m - mean) * (m - mean) / kCells;
  // A flat image has all block means equal, so sq is about 0. The divisor 1 then leaves every cell
  // at 0 instead of dividing by zero.
  const double spread = sq > 1e-9 ? std::sqrt(sq) : 1.0;
  std::memcpy(tpl, "MXFP", 4);
  // Each cell is its distance from the mean in units of 32 per standard deviation, rounded and
  // clamped to ±127, about four deviations.
  for (int i = 0; i < kCells; ++i)
    tpl[4 + i] = static_cast<unsigned char>(static_cast<signed char>(std::lround(std::clamp((means[i] - mean) / spread * 32, -127.0, 127.0))));
  *size = kTemplateSize;
  // On success the result is the quality 0..2, not 0, and *size holds 260.
  return Quality(raw, static_cast<size_t>(width) * height);
}

FP_EXPORT int FpIdentifyPrepare(const unsigned char* tpl, int size) {
  if (!g_initialized) return -1;
  std::vector<signed char> cells;
  if (!ReadTemplate(tpl, size, cells)) return -3;
  std::lock_guard<std::mutex> lock(g_prepareMutex);
  // Replaces any template prepared before. The mutex keeps FpIdentify from reading it
  // half-written.
  g_prepared = std::move(cells);
  return 0;
}

FP_EXPORT int FpIdentify(const unsigned char* tpl, int size, int* score) {
  if (!g_initialized) return -1;
  std::vector<signed char> cells;
  // A null score pointer gives -3, the same code as a bad template.
  if (!score || !ReadTemplate(tpl, size, cells)) return -3;
  std::lock_guard<std::mutex> lock(g_prepareMutex);
  if (g_prepared.empty()) return -1;
  double dot = 0, a = 0, b = 0;
  for (int i = 0; i < kCells; ++i) {
    dot += g_prepared[i] * cells[i];
    a += g_prepared[i] * g_prepared[i];
    b += cells[i] * cells[i];
  }
  // The cosine of the two cell vectors. Because the cells are centred, this is close to their
  // correlation. An all-zero template gives 0.
  const double c = a > 0 && b > 0 ? dot / std::sqrt(a * b) : 0;
  *score = c > 0 ? static_cast<int>(std::lround(200 * c * c)) : 0;
  return 0;
}

FP_EXPORT int FpEncodeBase64(const unsigned char* in, int size, char* out, int* outSize) {
  if (!in || !out || !outSize || size < 0) return -2;
  // need is 4 characters per started group of 3 bytes, and the capacity needs one more for the
  // nul. Five bytes need 8 characters and a capacity of 9; *outSize returns 8.
  const long need = (static_cast<long>(size) + 2) / 3 * 4;
  if (*outSize < need + 1) return -2;
  int n = 0;
  for (int i = 0; i < size; i += 3) {
    // Bytes past the end count as zero, and their sextets are replaced by '=' below.
    unsigned v = in[i] << 16 | (i + 1 < size ? in[i + 1] << 8 : 0) | (i + 2 < size ? in[i + 2] : 0);
    out[n++] = kAlphabet[v >> 18 & 63];
    out[n++] = kAlphabet[v >> 12 & 63];
    out[n++] = i + 1 < size ? kAlphabet[v >> 6 & 63] : '=';
    out[n++] = i + 2 < size ? kAlphabet[v & 63] : '=';
  }
  out[n] = '\0';
  *outSize = n;
  return 0;
}

FP_EXPORT int FpDecodeBase64(const char* in, int size, unsigned char* out, int* outSize) {
  // Only whole groups of four characters are accepted.
  if (!in || !out || !outSize || size < 0 || size % 4 != 0) return -2;
  int n = 0;
  for (int i = 0; i < size; i += 4) {
    int s[4];
    // '=' becomes 0 only in the third or fourth place of the last group. Anywhere else Sextet
    // gives -1 and the call fails.
    for (int k = 0; k < 4; ++k) s[k] = in[i + k] == '=' && i + 4 == size && k >= 2 ? 0 : Sextet(in[i + k]);
    if (s[0] < 0 || s[1] < 0 || s[2] < 0 || s[3] < 0) return -2;
    // A group like "QQ=Q" has padding followed by data and is rejected.
    if (in[i + 2] == '=' && in[i + 3] != '=') return -2;
    // "xx==" gives 1 byte, "xxx=" gives 2, and a full group gives 3.
    const int bytes = in[i + 2] == '=' ? 1 : in[i + 3] == '=' ? 2 : 3;
    // The capacity is checked before each group is written, so a too-small buffer fails with -2
    // after writing the bytes that fit.
    if (n + bytes > *outSize) return -2;
    const unsigned v = s[0] << 18 | s[1] << 12 | s[2] << 6 | s[3];
    out[n++] = static_cast<unsigned char>(v >> 16);
    if (bytes > 1) out[n++] = static_cast<unsigned char>(v >> 8);
    if (bytes > 2) out[n++] = static_cast<unsigned char>(v);
  }
  *outSize = n;
  return 0;
}
