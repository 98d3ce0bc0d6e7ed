/*
 * Turns the runner's arguments into a ParsedCommand and holds the text that --help prints. The
 * first word picks the command; for run, a single loop walks the options left to right, and each
 * option that takes a value pulls the next argument through one shared lambda that also moves the
 * loop's index. Values are checked as they are read, while rules that involve the whole command
 * line wait until the loop is done. Every refusal here is a std::invalid_argument, which main
 * prints before it exits with 2, so Run starts only with options that passed.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <type_traits>

namespace gamehost {
namespace {

// A number above 0, the whole text read. A count (long) is read as a whole number, never
// through a double, which would round a large count and make it overflow; a double must be
// finite (from_chars reads "nan" and "inf" too: neither is a count of frames or seconds).
template <typename T>
T ParsePositive(const std::string& flag, const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  // from_chars ignores the locale and takes neither leading blanks nor a plus sign, so " 5" and
  // "+5" are refused. It stops at the first character that does not fit: for a long, "2.5" reads 2
  // and leaves r.ptr at the dot, short of end, which the check on r.ptr turns into an error.
  const std::from_chars_result r = std::from_chars(text.data(), end, value);
  // Tested before the general failure, so that a number too large for T is called out of range
  // instead of not a number.
  if (r.ec == std::errc::result_out_of_range) throw std::invalid_argument(flag + " is out of range, got '" + text + "'");
  if (r.ec != std::errc() || r.ptr != end)
    throw std::invalid_argument(flag + (std::is_integral_v<T> ? " needs a whole number" : " needs a number") +
                                ", got '" + text + "'");
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(value)) throw std::invalid_argument(flag + " needs a finite number, got '" + text + "'");
  // Negative numbers get this far because from_chars reads a minus sign: "--frames -5" is refused
  // here, as is 0.
  if (value <= 0) throw std::invalid_argument(flag + " must be above 0, got '" + text + "'");
  return value;
}

// At these bounds a frame lasts 1000 seconds (1 / 0.001) and one microsecond (1 / 1e6). The usage
// text and the --fps error spell both numbers out by hand, so a change here must be made there
// too.
constexpr double kMinFps = 0.001;
constexpr double kMaxFps = 1e6;

}  // namespace

// One string literal, joined from its lines, so the pointer stays valid for the whole run and the
// caller frees nothing. Defaults, platform names and ranges are written out again here and must
// follow ParseCommandLine and RunOptions. The doubled backslash near the end prints as \0; a
// single one would put a real NUL there and cut the text short.
const char* UsageText() {
  return "usage: gamehost run --scene FILE [options]\n"
         "       gamehost --help | --version\n"
         "\n"
         "Runs a scene of the game host on a simulated device, headless.\n"
         "\n"
         "options of run:\n"
         "  --scene FILE        scene description (JSON) to load\n"
         "  --device-root DIR   root folder of the simulated device (kept between runs);\n"
         "                      default: a fresh folder under the temporary directory, removed\n"
         "                      when the run ends\n"
         "  --platform NAME     android (default), ios, editor (macOS editor), windows, linux;\n"
         "                      on android the stand-ins of the attribution plugin and of the ad\n"
         "                      SDK run too, answering the game's calls from their own threads\n"
         "  --frames N          stop after N frames (a whole number)\n"
         "  --seconds S         stop after S seconds of game time\n"
         "  --fps F             frames per simulated second, 0.001 to 1000000 (default 60)\n"
         "  --realtime          pace frames to the wall clock\n"
         "  --resources DIR     folder of the application's built-in text resources (must exist)\n"
         "  --install PACKAGE   install this application package (.apk) on the device first\n"
         "                      (replacing an installed one; the data folder is kept)\n"
         "  --log-level LEVEL   lowest level printed: info (default), warning, error\n"
         "  --input FILE        timed pointer events (JSON) for the UI event system:\n"
         "                      {\"events\": [{\"time\": 0.5, \"type\": \"down\", \"x\": 540, \"y\": 960}, ...]}\n"
         "                      time: seconds of run time; type: down, move or up; x, y: screen\n"
         "                      pixels from the lower left; \"pointer\": touch id 0-9 (default 0)\n"
         "  --pbxor-key KEY     the XOR key of the protocol-buffer files, which also names the\n"
         "                      package's name map: the key the package was made with\n"
         "                      (gh-package --pbxor-key); default: the built-in key. Never printed\n"
         "\n"
         "Each option may be given once; its value is the next argument, neither empty nor starting\n"
         "with -- (write ./--name for a file of such a name). A bad command line exits 2.\n"
         "Without --frames or --seconds the run ends when the game quits. A run whose Lua state\n"
         "closes before its end (other than by Application.Quit) says so and exits 1.\n"
         "SIGTERM or SIGINT ends the run at the end of the current frame (the scene is destroyed\n"
         "in order, so an unpack saves what is left; exit status 128 + the signal); a second one\n"
         "ends it at once, leaving a temporary device folder behind.\n"
         "Log lines go to standard error, each starting with its level (INFO:, WARNING:, ...);\n"
         "a NUL byte in a script's message is shown as \\0.\n";
}

ParsedCommand ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommand parsed;
  // The program's own name is not in args: main passes what follows argv[0].
  if (args.empty()) throw std::invalid_argument("no command given");
  const std::string& first = args[0];
  const bool help = first == "--help" || first == "-h" || first == "help";
  if (help || first == "--version") {
    // Nothing follows these: a word after them is a mistake, not something to pass over.
    if (args.size() > 1) throw std::invalid_argument("unexpected argument '" + args[1] + "' after " + first);
    // Help needs no assignment, as it is the default of ParsedCommand::command.
    if (!help) parsed.command = Command::Version;
    return parsed;
  }
  if (first != "run") throw std::invalid_argument("unknown command '" + first + "'");
  parsed.command = Command::Run;
  RunOptions& o = parsed.run;
  // Holds option names only. Values are stepped over by value(), so "--scene a --input a" is no
  // repetition.
  std::set<std::string> given;
  for (size_t i = 1; i < args.size(); ++i) {
    // Refers to the option's own element, so it still names the option in messages after value()
    // has moved i on.
    const std::string& a = args[i];
    // Each option once: a repeated one would silently override the first value.
    if (!given.insert(a).second) throw std::invalid_argument(a + " is given twice");
    // The value that follows the option. An empty one would pass for no option given (the
    // default device folder, no resources); one that starts with "--" is the next option, its
    // value left out (write ./--name for such a file).
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      // Moving i here is what keeps the loop from reading the value as an option. With "run
      // --frames 120", i goes from 1 to 2 and the loop goes on at 3. Each branch must therefore
      // call value() no more than once.
      const std::string& next = args[++i];
      if (next.empty()) throw std::invalid_argument(a + " needs a value, got an empty one");
      // Only a double dash is refused, so a value such as "-5" or "-" is passed on to the option's
      // own check.
      if (next.starts_with("--")) throw std::invalid_argument(a + " needs a value, got the option '" + next + "'");
      return next;
    };
    if (a == "--help" || a == "-h") {
      // As on its own: the last word, so nothing after it is passed over unread.
      if (i + 1 < args.size()) throw std::invalid_argument("unexpected argument '" + args[i + 1] + "' after " + a);
      // Returns before the checks below the loop, so help needs no --scene. Options before it have
      // already been checked: a wrong platform name ahead of --help is still an error.
      parsed.command = Command::Help;
      return parsed;
    } else if (a == "--scene") {
      o.scene = value();
    } else if (a == "--device-root") {
      o.device_root = value();
    } else if (a == "--platform") {
      o.platform = value();
      // PlatformOf in main.cpp takes a name it does not know for Android, so a misspelt one has to
      // be stopped here. A new platform needs its name in both places.
      if (o.platform != "android" && o.platform != "ios" && o.platform != "editor" &&
          o.platform != "windows" && o.platform != "linux")
        throw std::invalid_argument("unknown platform '" + o.platform +
                                    "' (android, ios, editor, windows, linux)");
    } else if (a == "--frames") {
      o.frames = ParsePositive<long>(a, value());
    } else if (a == "--seconds") {
      o.seconds = ParsePositive<double>(a, value());
    } else if (a == "--fps") {
      // After this call args[i] is the value, so the error below quotes the number as it was
      // typed, not as it was rounded.
      o.fps = ParsePositive<double>(a, value());
      // The frame time 1 / F must stay a usable step and a sleep the clock can hold.
      if (o.fps < kMinFps || o.fps > kMaxFps)
        throw std::invalid_argument("--fps must be from 0.001 to 1000000, got '" + args[i] + "'");
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--resources") {
      o.resources = value();
    } else if (a == "--input") {
      o.input = value();
    } else if (a == "--install") {
      o.install = value();
    } else if (a == "--pbxor-key") {
      // Stays unset without the option, and Run then leaves AppConst::PbxorKey as it is.
      o.pbxor_key = value();
    } else if (a == "--log-level") {
      o.log_level = value();
      // LevelRank would rank an unknown name as info, so it is refused here.
      if (o.log_level != "info" && o.log_level != "warning" && o.log_level != "error")
        throw std::invalid_argument("unknown log level '" + o.log_level + "'");
    } else if (a.starts_with("-")) {
      throw std::invalid_argument("unknown option '" + a + "'");
    } else {
      // A bare word that belongs to no option, as in "run game.json", where --scene was left out.
      throw std::invalid_argument("unexpected argument '" + a + "'");
    }
  }
  // Can be tested only after the loop, since options come in any order. Empty means not given,
  // because value() refuses empty text.
  if (o.scene.empty()) throw std::invalid_argument("run needs --scene FILE");
  if (!o.resources.empty()) {
    std::error_code ec;
    // The error_code form does not throw a filesystem_error, which main does not catch around this
    // call. Links are followed, so a link to a folder is accepted.
    const auto status = std::filesystem::status(o.resources, ec);
    if (!std::filesystem::exists(status))
      throw std::invalid_argument("--resources: no such folder: " + o.resources);
    if (!std::filesystem::is_directory(status))
      throw std::invalid_argument("--resources: not a folder: " + o.resources);
  }
  if (o.frames && o.seconds) throw std::invalid_argument("give --frames or --seconds, not both");
  return parsed;
}

}  // namespace gamehost
