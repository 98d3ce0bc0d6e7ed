#pragma once
// The device screen: its size in pixels, its density and its sleep time-out.
//
// One screen for the process. It starts as a portrait phone screen of 1080 x 1920 pixels;
// the runner or a test sets another size with SetResolution (a small screen keeps tests
// fast). The renderer (renderer.h) draws frames of the size the screen has when it draws.
//
// The values are atomics, so reading them from another thread is safe; the engine itself
// uses them on the main thread.
namespace engine {

// Values of Screen::sleepTimeout besides a number of seconds.
struct SleepTimeout {
  // The display never dims or sleeps while the game runs.
  static constexpr int NeverSleep = -1;
  // The device's own setting applies (the default).
  static constexpr int SystemSetting = -2;
};

class Screen {
 public:
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
  static constexpr float kDefaultDpi = 420;

  static int width();
  static int height();
  // Both sides must be between 1 and kMaxImageSide (image_codec.h) and width * height at most
  // kMaxImagePixels; other sizes are refused with an error line and the size stays.
  static void SetResolution(int width, int height);

  // Pixels per inch.
  static float dpi();
  // Must be above 0 and finite; other values are refused with an error line.
  static void set_dpi(float dpi);

  // Seconds of inactivity before the display sleeps, or one of the SleepTimeout values.
  // Any other negative value is refused with an error line.
  static int sleepTimeout();
  static void set_sleepTimeout(int timeout);

  // Whether a window shows the screen's pixels. The headless runner has none: the renderer
  // then draws only when someone reads the pixels (renderer.h). False by default.
  static bool windowShown();
  static void set_windowShown(bool shown);

  // Back to 1080 x 1920, kDefaultDpi, SleepTimeout::SystemSetting and no window (tests).
  static void ResetToDefaults();
};

}  // namespace engine
