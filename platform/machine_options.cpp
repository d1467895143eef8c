#include "platform/machine_options.hpp"

#include <string_view>

#include "platform/command_line.hpp"

namespace mz {
namespace {

// Since this never returns, the code after a check can take its input as good, and the helpers
// need no error value.
[[noreturn]] void Fail(const std::string& message) { throw OptionError(message); }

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
  std::string_view kind = setting.substr(0, colon);
  std::string_view rest =
      colon == std::string_view::npos ? std::string_view() : setting.substr(colon + 1);
  bool hasRest = colon != std::string_view::npos;
  // "L:BYTES" of free and disk-full.
  auto driveAndBytes = [&](char& letter) -> std::string_view {
    size_t c = rest.find(':');
    if (!hasRest || c == std::string_view::npos)
      Fail(option + ": expected " + std::string(kind) + ":L:BYTES");
    letter = ParseDriveLetter(rest.substr(0, c), option);
    return rest.substr(c + 1);
  };
  if (kind == "free") {
    char l = 0;
    std::string_view bytes = driveAndBytes(l);
    o.faults.freeBytes[l] = NumberOption<uint64_t>(bytes, 0, UINT64_MAX, "byte count");
  } else if (kind == "disk-full") {
    char l = 0;
    std::string_view bytes = driveAndBytes(l);
    o.faults.diskFullAfter[l] = NumberOption<int64_t>(bytes, 0, INT64_MAX, "byte count");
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
    o.faults.killAfterBytes[l] = NumberOption<int64_t>(bytes, 0, INT64_MAX, "byte count");
  } else if (kind == "kill-before-rename") {
    if (!hasRest) Fail(option + ": expected kill-before-rename:N");
    o.faults.killBeforeRename = NumberOption<int>(rest, 1, INT32_MAX, "rename number");
  } else if (kind == "printer-refuse") {
    if (!hasRest) Fail(option + ": expected printer-refuse:N");
    o.printerRefuseNext = NumberOption<int>(rest, 0, INT32_MAX, "byte count");
  } else if (kind == "printer-refuse-from") {
    if (!hasRest) Fail(option + ": expected printer-refuse-from:N");
    o.printerRefuseFrom = NumberOption<long>(rest, 1, INT64_MAX, "byte number");
  } else {
    Fail("unknown injection '" + std::string(kind) + "' in " + option);
  }
}

}  // namespace

MachineOptions ParseMachineOptions(const std::vector<std::string>& args) {
  MachineOptions o;
  bool frontEndGiven = false;
  using enum OptionForm;
  CommandLine line;
  line.lead = "option ";
  line.operand = [](const std::string& arg) {
    Fail("unexpected argument '" + arg + "': the program takes no arguments of its own");
  };
  line.options = {
      {{"--frontend"},
       kEquals,
       [&](const std::string& v) {
         if (v == "sdl") {
           o.frontEnd = FrontEndKind::kSdl;
         } else if (v == "tty") {
           o.frontEnd = FrontEndKind::kTty;
         } else if (v == "headless") {
           o.frontEnd = FrontEndKind::kHeadless;
         } else {
           Fail("unknown front end '" + v + "' (sdl, tty or headless)");
         }
         frontEndGiven = true;
       }},
      {{"--drive"},
       kEquals,
       [&](const std::string& v) {
         if (v.size() < 3 || v[1] != ':') Fail("bad drive '" + v + "': expected --drive=L:DIR");
         char letter = ParseDriveLetter(std::string_view(v).substr(0, 1), "--drive=" + v);
         for (const auto& d : o.drives) {
           if (d.first == letter) Fail(std::string("drive ") + letter + ": is given twice");
         }
         o.drives.emplace_back(letter, v.substr(2));
       }},
      {{"--printer"},
       kEquals,
       [&](const std::string& v) {
         if (v == "|") Fail("--printer=| needs a command after the bar");
         o.printer = v;
       }},
      {{"--plot-max-pages"},
       kEquals,
       [&](const std::string& v) {
         o.plotMaxPages = NumberOption<int>(v, 1, 1000000, "page count");
       }},
      {{"--no-mouse"}, kFlag, SetFlag(o.noMouse)},
      {{"--keys"}, kEquals, KeepText(o.keysFile)},
      {{"--dump-screen"}, kEquals, KeepText(o.dumpScreen)},
      {{"--dump-attrs"}, kEquals, KeepText(o.dumpAttrs)},
      {{"--dump-plane"}, kEquals, KeepText(o.dumpPlane)},
      {{"--scale"},
       kEquals,
       [&](const std::string& v) { o.scale = NumberOption<int>(v, 1, 16, "scale"); }},
      {{"--aspect"},
       kEquals,
       [&](const std::string& v) {
         if (v == "4:3") {
           o.oldMonitorAspect = true;
         } else if (v == "16:10") {
           o.oldMonitorAspect = false;
         } else {
           Fail("unknown aspect '" + v + "' (4:3 or 16:10)");
         }
       }},
      {{"--inject"}, kEquals, [&](const std::string& v) { ParseInjection(v, o); }},
      {{"--help", "-h"}, kFlag, SetFlag(o.help)},
      {{"--version"}, kFlag, SetFlag(o.version)},
  };
  ReadCommandLine(line, args);
  if (!frontEndGiven && !o.keysFile.empty()) o.frontEnd = FrontEndKind::kHeadless;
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
