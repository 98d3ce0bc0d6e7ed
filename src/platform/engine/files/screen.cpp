/*
 * Keeps the process-wide screen values in atomics that plain getters load and setters replace. The
 * setters for size, density and sleep time-out check their argument first and, on a bad value, log
 * an error and leave the old value in force. Width and height share one 64-bit word, so a new size
 * is published in a single store.
 */
#include "platform/engine/files/screen.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/engine/base/image_codec.h"
#include "platform/engine/base/log.h"

namespace engine {
namespace {

// Width and height change together, so they live in one word: a reader never sees the width
// of one size with the height of another.
std::atomic<uint64_t> g_size{(uint64_t{Screen::kDefaultWidth} << 32) | uint64_t{Screen::kDefaultHeight}};
std::atomic<float> g_dpi{Screen::kDefaultDpi};
std::atomic<int> g_sleep_timeout{SleepTimeout::SystemSetting};
std::atomic<bool> g_window_shown{false};

}  // namespace

// The width sits in the upper 32 bits: 1080 x 1920 is stored as (1080 << 32) | 1920.
int Screen::width() { return static_cast<int>(g_size.load() >> 32); }
int Screen::height() { return static_cast<int>(g_size.load() & 0xffffffffu); }

void Screen::SetResolution(int width, int height) {
  // The product is taken in 64 bits, so it cannot overflow int: 50000 x 50000 is already
  // 2,500,000,000.
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide ||
      int64_t{width} * height > kMaxImagePixels) {
    Log::Error("Screen.SetResolution: " + std::to_string(width) + " x " + std::to_string(height) +
               " is not a valid screen size; the size stays " + std::to_string(Screen::width()) + " x " +
               std::to_string(Screen::height()));
    return;
  }
  g_size.store((uint64_t(uint32_t(width)) << 32) | uint64_t(uint32_t(height)));
}

float Screen::dpi() { return g_dpi.load(); }

void Screen::set_dpi(float dpi) {
  // Written as !(dpi > 0) because NaN fails that comparison and so lands here too.
  if (!(dpi > 0) || !std::isfinite(dpi)) {
    Log::Error("Screen.dpi: " + std::to_string(dpi) + " is not a valid density");
    return;
  }
  g_dpi.store(dpi);
}

int Screen::sleepTimeout() { return g_sleep_timeout.load(); }

void Screen::set_sleepTimeout(int timeout) {
  if (timeout < 0 && timeout != SleepTimeout::NeverSleep && timeout != SleepTimeout::SystemSetting) {
    Log::Error("Screen.sleepTimeout: " + std::to_string(timeout) + " is not a valid time-out");
    return;
  }
  g_sleep_timeout.store(timeout);
}

bool Screen::windowShown() { return g_window_shown.load(); }

void Screen::set_windowShown(bool shown) { g_window_shown.store(shown); }

void Screen::ResetToDefaults() {
  g_window_shown.store(false);
  SetResolution(kDefaultWidth, kDefaultHeight);
  g_dpi.store(kDefaultDpi);
  g_sleep_timeout.store(SleepTimeout::SystemSetting);
}

}  // namespace engine
