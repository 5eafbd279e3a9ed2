// The simulated sensor: a folder of PGM captures, watched by the SDK's own
// thread (see SimSdk.h).
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SimSdk.h"

namespace fs = std::filesystem;

namespace {

// One global sensor shared by the exported functions and the watcher thread. The mutex guards only
// `image`, because the capture calls change it while the thread is running.
struct Sensor {
  std::mutex mutex;
  std::thread thread;
  // The watcher loop checks this flag every 30 ms, and FpCapFinalize sets it before joining the
  // thread.
  std::atomic<bool> stop{false};
  FpStatusCallback status = nullptr;
  FpImageCallback image = nullptr;  // set while capturing
  fs::path folder;
  // This default is overwritten only by a non-empty Id=. A second FpCapInitialize keeps the id
  // read by an earlier one when the INI gives none.
  std::string id = "SIM0";
};

Sensor g_sensor;

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Section [Sensor] of GrFinger.ini beside this library.
void ReadSettings(fs::path& folder, std::string& id) {
  // The address of this static lies inside this library, so dladdr reports the library's own path.
  // If that fails, the folder stays empty and the sensor never counts as plugged in.
  static const int anchor = 0;
  Dl_info info;
  if (!dladdr(&anchor, &info) || !info.dli_fname) return;
  std::ifstream in(fs::path(info.dli_fname).parent_path() / "GrFinger.ini", std::ios::binary);
  std::string line;
  bool inSensor = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    // Every section header switches the flag, so keys count only until the next header that is not
    // [Sensor].
    if (!line.empty() && line[0] == '[') inSensor = line == "[Sensor]";
    size_t eq = line.find('=');
    if (!inSensor || eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (key == "Folder") folder = value;
    if (key == "Id" && !value.empty()) id = value;
  }
}

// Header words of a P5 file, '#' comments skipped.
bool HeaderWord(const std::string& bytes, size_t& pos, long& value) {
  while (pos < bytes.size()) {
    if (bytes[pos] == '#') pos = bytes.find('\n', pos);
    else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    else break;
    if (pos == std::string::npos) return false;
  }
  size_t start = pos;
  while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])) && pos - start < 6) ++pos;
  if (pos == start || pos >= bytes.size() || !std::isspace(static_cast<unsigned char>(bytes[pos]))) return false;
  value = std::stol(bytes.substr(start, pos - start));
  return true;
}

bool ParsePgm(const std::string& bytes, unsigned& width, unsigned& height, std::vector<unsigned char>& raw) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5') return false;
  size_t pos = 2;
  long w = 0, h = 0, maxval = 0;
  if (!HeaderWord(bytes, pos, w) || !HeaderWord(bytes, pos, h) || !HeaderWord(bytes, pos, maxval)) return false;
  ++pos;  // the single white-space character after the maximum value
  // The 4096 limits keep w * h at or below 16 777 216, so the product fits. Bytes past w * h are
  // ignored.
  if (w < 1 || h < 1 || w > 4096 || h > 4096 || maxval < 1 || maxval > 255) return false;
  if (bytes.size() - pos < static_cast<size_t>(w * h)) return false;
  raw.assign(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + w * h));
  width = static_cast<unsigned>(w);
  height = static_cast<unsigned>(h);
  return true;
}

// Takes the first capture in name order out of the folder.
bool TakeCapture(const fs::path& folder, unsigned& width, unsigned& height, std::vector<unsigned char>& raw) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".pgm") files.push_back(it->path());
  if (files.empty()) return false;
  // The minimum of the paths is the first name in order, so "a.pgm" is taken before "b.pgm".
  const fs::path first = *std::min_element(files.begin(), files.end());
  std::ifstream in(first, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The file is removed even if it does not parse, so a bad file is dropped once rather than read
  // again on every pass.
  fs::remove(first, ec);
  return ParsePgm(bytes, width, height, raw);
}

// Presence starts as unplugged, so a folder that already exists gives event 21 on the first pass.
// Later changes give 21 or 20 once each.
void Watch() {
  bool plugged = false;
  while (!g_sensor.stop) {
    std::error_code ec;
    const bool present = !g_sensor.folder.empty() && fs::is_directory(g_sensor.folder, ec);
    if (present != plugged) {
      plugged = present;
      g_sensor.status(g_sensor.id.c_str(), plugged ? 21 : 20);
    }
    FpImageCallback image;
    {
      std::lock_guard<std::mutex> lock(g_sensor.mutex);
      // The callback is copied under the lock and called without it, so the image callback can
      // itself call Start/StopCapture.
      image = g_sensor.image;
    }
    unsigned width = 0, height = 0;
    std::vector<unsigned char> raw;
    if (plugged && image && TakeCapture(g_sensor.folder, width, height, raw))
      image(g_sensor.id.c_str(), width, height, raw.data(), 500);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

// A null id counts as unknown.
bool KnownSensor(const char* sensorId) { return sensorId && g_sensor.id == sensorId; }

}  // namespace

FP_EXPORT int FpCapInitialize(FpStatusCallback status) {
  // Fails while a watcher thread is still joinable, that is, after an initialise with no finalise.
  if (!status || g_sensor.thread.joinable()) return -2;
  g_sensor.status = status;
  g_sensor.image = nullptr;
  g_sensor.stop = false;
  g_sensor.folder.clear();
  ReadSettings(g_sensor.folder, g_sensor.id);
  g_sensor.thread = std::thread(Watch);
  return 0;
}

FP_EXPORT int FpCapFinalize(void) {
  if (!g_sensor.thread.joinable()) return -1;
  g_sensor.stop = true;
  // Once join returns, the thread has ended, so no callback can follow.
  g_sensor.thread.join();
  g_sensor.image = nullptr;
  return 0;
}

FP_EXPORT int FpCapStartCapture(const char* sensorId, FpImageCallback image) {
  if (!KnownSensor(sensorId)) return -4;
  if (!image) return -2;
  std::lock_guard<std::mutex> lock(g_sensor.mutex);
  // A second start only replaces the callback.
  g_sensor.image = image;
  return 0;
}

FP_EXPORT int FpCapStopCapture(const char* sensorId) {
  if (!KnownSensor(sensorId)) return -4;
  std::lock_guard<std::mutex> lock(g_sensor.mutex);
  // Stopping when no callback is set gives -5.
  if (!g_sensor.image) return -5;
  g_sensor.image = nullptr;
  return 0;
}
