/*
 * Turns the command-line arguments into one MachineOptions in a single pass, without looking at
 * the host. The main loop cuts each argument at its first '=', picks a branch by the name, and
 * stores the value as text or sends it through a checking helper; fault injections have a parser
 * of their own. Each rejection throws OptionError, so the first bad argument ends the parse and
 * the caller gets no half-filled result. Rules that link two options wait until the loop is over,
 * so --keys and --frontend may come in either order.
 */
#include "platform/machine_options.hpp"

#include <charconv>
#include <string_view>

namespace mz {
namespace {

// Since this never returns, the code after a check can take its input as good, and the helpers
// need no error value.
[[noreturn]] void Fail(const std::string& message) { throw OptionError(message); }

// A decimal number without sign in [min, max].
template <typename T>
T ParseNumber(std::string_view text, T min, T max, std::string_view what) {
  T value{};
  // from_chars takes a leading minus for signed types, so "-0" would pass as 0 without this check.
  // Leading zeros are accepted: "007" is 7.
  bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // ec reports a number too large for T, such as 99999999999 for a 32-bit int. from_chars then
  // leaves value at 0, which the range check alone would accept when min is 0.
  if (!digitsOnly || ec != std::errc() || end != text.data() + text.size() || value < min ||
      value > max) {
    Fail("bad " + std::string(what) + " '" + std::string(text) + "': expected a number from " +
         std::to_string(min) + " to " + std::to_string(max));
  }
  return value;
}

char ParseDriveLetter(std::string_view text, std::string_view option) {
  if (text.size() != 1 ||
      !((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    Fail("bad drive letter '" + std::string(text) + "' in " + std::string(option));
  }
  char c = text[0];
  // Drives are kept in upper case only, so c and C mean the same drive: 'c' - 'a' + 'A' is 'C'.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void ParseInjection(std::string_view setting, MachineOptions& o) {
  const std::string option = "--inject=" + std::string(setting);
  size_t colon = setting.find(':');
  // Without a colon the position is npos, and substr then takes the whole setting as the kind.
  std::string_view kind = setting.substr(0, colon);
  std::string_view rest =
      colon == std::string_view::npos ? std::string_view() : setting.substr(colon + 1);
  // An empty rest can mean "vanish" or "vanish:". The first gets the message about the expected
  // form; the second fails in ParseDriveLetter, whose text must be exactly one character.
  bool hasRest = colon != std::string_view::npos;
  // "L:BYTES" of free and disk-full.
  auto driveAndBytes = [&](char& letter) -> std::string_view {
    // For "free:a:4096" rest is "a:4096": letter becomes 'A' and "4096" is returned. A further
    // colon stays in the returned text and fails as a number.
    size_t c = rest.find(':');
    if (!hasRest || c == std::string_view::npos)
      Fail(option + ": expected " + std::string(kind) + ":L:BYTES");
    letter = ParseDriveLetter(rest.substr(0, c), option);
    return rest.substr(c + 1);
  };
  if (kind == "free") {
    char l = 0;
    std::string_view bytes = driveAndBytes(l);
    o.faults.freeBytes[l] = ParseNumber<uint64_t>(bytes, 0, UINT64_MAX, "byte count");
  } else if (kind == "disk-full") {
    char l = 0;
    std::string_view bytes = driveAndBytes(l);
    // The count is signed here, unlike that of free, so the upper bound is INT64_MAX. Zero is
    // accepted.
    o.faults.diskFullAfter[l] = ParseNumber<int64_t>(bytes, 0, INT64_MAX, "byte count");
  } else if (kind == "write-protect") {
    if (!hasRest) Fail(option + ": expected write-protect:L");
    o.faults.writeProtected[ParseDriveLetter(rest, option)] = true;
  } else if (kind == "vanish") {
    if (!hasRest) Fail(option + ": expected vanish:L");
    o.faults.vanished[ParseDriveLetter(rest, option)] = true;
  } else if (kind == "rename-fails") {
    if (hasRest) Fail(option + ": rename-fails takes no value");
    o.faults.renameFails = true;
  } else if (kind == "kill-after-bytes") {
    char l = 0;
    std::string_view bytes = driveAndBytes(l);
    o.faults.killAfterBytes[l] = ParseNumber<int64_t>(bytes, 0, INT64_MAX, "byte count");
  } else if (kind == "kill-before-rename") {
    if (!hasRest) Fail(option + ": expected kill-before-rename:N");
    o.faults.killBeforeRename = ParseNumber<int>(rest, 1, INT32_MAX, "rename number");
  } else if (kind == "printer-refuse") {
    if (!hasRest) Fail(option + ": expected printer-refuse:N");
    o.printerRefuseNext = ParseNumber<int>(rest, 0, INT32_MAX, "byte count");
  } else if (kind == "printer-refuse-from") {
    if (!hasRest) Fail(option + ": expected printer-refuse-from:N");
    // Counting starts at 1, because 0 is what the field holds when the option is absent.
    o.printerRefuseFrom = ParseNumber<long>(rest, 1, INT64_MAX, "byte number");
  } else {
    Fail("unknown injection '" + std::string(kind) + "' in " + option);
  }
}

}  // namespace

MachineOptions ParseMachineOptions(const std::vector<std::string>& args) {
  MachineOptions o;
  bool frontEndGiven = false;
  for (const std::string& arg : args) {
    std::string_view a = arg;
    // Only the first '=' separates, so a value may contain more: "--printer=|cmd a=b" gives the
    // value "|cmd a=b".
    size_t eq = a.find('=');
    std::string_view name = a.substr(0, eq);
    bool hasValue = eq != std::string_view::npos;
    std::string value = hasValue ? std::string(a.substr(eq + 1)) : std::string();
    // Refuses both "--keys" and "--keys=", so an empty keysFile after the loop means that the
    // option was not given.
    auto needValue = [&] {
      if (!hasValue || value.empty())
        Fail("option " + std::string(name) + " needs a value (" + std::string(name) + "=...)");
    };
    auto noValue = [&] {
      if (hasValue) Fail("option " + std::string(name) + " takes no value");
    };

    if (name == "--frontend") {
      needValue();
      if (value == "sdl") {
        o.frontEnd = FrontEndKind::kSdl;
      } else if (value == "tty") {
        o.frontEnd = FrontEndKind::kTty;
      } else if (value == "headless") {
        o.frontEnd = FrontEndKind::kHeadless;
      } else {
        Fail("unknown front end '" + value + "' (sdl, tty or headless)");
      }
      frontEndGiven = true;
    } else if (name == "--drive") {
      needValue();
      // The shortest valid value has three characters: letter, colon and one character of the
      // folder, as in "C:.".
      if (value.size() < 3 || value[1] != ':')
        Fail("bad drive '" + value + "': expected --drive=L:DIR");
      char letter = ParseDriveLetter(std::string_view(value).substr(0, 1), arg);
      // The letter is already in upper case, so "c:/a" and "C:/b" clash. Other single-value
      // options given twice just keep the last value.
      for (const auto& d : o.drives) {
        if (d.first == letter) Fail(std::string("drive ") + letter + ": is given twice");
      }
      o.drives.emplace_back(letter, value.substr(2));
    } else if (name == "--printer") {
      needValue();
      // MakePrinterSink returns no sink for a lone bar, so without this check the user would get
      // no printer and no message.
      if (value == "|") Fail("--printer=| needs a command after the bar");
      o.printer = value;
    } else if (name == "--plot-max-pages") {
      needValue();
      // The minimum of 1 keeps 0 free to mean the default; --scale does the same.
      o.plotMaxPages = ParseNumber<int>(value, 1, 1000000, "page count");
    } else if (name == "--no-mouse") {
      noValue();
      o.noMouse = true;
    } else if (name == "--keys") {
      needValue();
      o.keysFile = value;
    } else if (name == "--dump-screen") {
      needValue();
      o.dumpScreen = value;
    } else if (name == "--dump-attrs") {
      needValue();
      o.dumpAttrs = value;
    } else if (name == "--dump-plane") {
      needValue();
      o.dumpPlane = value;
    } else if (name == "--scale") {
      needValue();
      o.scale = ParseNumber<int>(value, 1, 16, "scale");
    } else if (name == "--aspect") {
      needValue();
      if (value == "4:3") {
        o.oldMonitorAspect = true;
      } else if (value == "16:10") {
        // Set explicitly so that a later 16:10 undoes an earlier 4:3.
        o.oldMonitorAspect = false;
      } else {
        Fail("unknown aspect '" + value + "' (4:3 or 16:10)");
      }
    } else if (name == "--inject") {
      needValue();
      ParseInjection(value, o);
    } else if (name == "--help" || name == "-h") {
      noValue();
      o.help = true;
    } else if (name == "--version") {
      noValue();
      // A lone "-" or an empty argument is not taken as an option and gets the message below.
      o.version = true;
    } else if (a.size() > 1 && a[0] == '-') {
      Fail("unknown option '" + arg + "'");
    } else {
      Fail("unexpected argument '" + arg + "': the program takes no arguments of its own");
    }
  }
  // This must come before the two checks below: with --keys alone the front end is still kAuto,
  // and the last check would refuse it.
  if (!frontEndGiven && !o.keysFile.empty()) o.frontEnd = FrontEndKind::kHeadless;
  // --help and --version are let through without a key script.
  if (o.frontEnd == FrontEndKind::kHeadless && o.keysFile.empty() && !o.help && !o.version) {
    Fail("the headless front end needs a key script (--keys=FILE)");
  }
  if (!o.keysFile.empty() && o.frontEnd != FrontEndKind::kHeadless) {
    Fail("--keys is for the headless front end (--frontend=headless)");
  }
  return o;
}

// The ranges and defaults are written out by hand here, so a changed limit in the parser, such as
// 1 to 16 for --scale, must be changed here too. --inject is not listed. The text must not contain
// a closing parenthesis directly followed by a double quote, which would end the raw string.
std::string MachineOptionsHelp() {
  return R"(Usage: mizaro [OPTION]...
Runs MIZARO on a stand-in for its old machine. The program itself takes no arguments; these
options set up the machine. MIZARO.SET is read from the current directory.

  --frontend=sdl|tty|headless  how the screen is shown (default: sdl when a display is set
                               and a window can be shown there within a second, else tty
                               when stdin and stdout are terminals)
  --drive=L:DIR                drive L: is the host folder DIR (repeatable); C: is the current
                               directory unless given
  --printer=FILE               printer bytes are appended to FILE (a file or a device)
  --printer=|COMMAND           printer bytes go to the standard input of COMMAND (run by sh)
  --printer=plot:FILE.pdf      printer bytes kept in FILE.pdf.prn, each job drawn as a page
                               (also .svg or .png: one file a job, numbered)
  --printer=none               no printer connected (the default)
  --plot-max-pages=N           jobs the plot sink draws in a run (default 100; the rest are
                               kept in the .prn file, not drawn)
  --no-mouse                   no pointing device
  --keys=FILE                  key script of the headless front end (implies headless; a
                               file, pipe or device, read up to 16 MiB)
  --dump-screen=FILE           at the end, the text screen as UTF-8 (25 lines of 80 columns)
  --dump-attrs=FILE            at the end, the colour of every cell in base 32 (0-9, A-V)
  --dump-plane=FILE.png        at the end, the graphics plane as a 640 x 400 PNG
  --scale=N                    window scale of the SDL front end (1-16; default: the
                               largest that fits the desktop)
  --aspect=4:3                 the SDL window shows the 640 x 400 picture with the old
                               monitor's proportions (default 16:10: square pixels)
  --help                       show this help
  --version                    show the version and the front ends of this build

Exit status: 0 normal end, 2 bad options or no front end can start, 3 key script used up,
1 anything else.
)";
}

}  // namespace mz
