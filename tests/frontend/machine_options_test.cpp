/*
 * Checks how command line arguments become MachineOptions, and which are refused. Split turns a
 * case's line into the argument list, ParseMachineOptions reads it, and Describe writes the result
 * as one string, so an accepted case compares all the fields Describe knows at once and a field
 * set by mistake shows up as extra text. Refused cases have to throw OptionError with a message
 * that contains the given words. An option added to the parser stays unchecked here until Describe
 * prints its field.
 */
#include "platform/machine_options.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace mz {
namespace {

// Splits at white space without regard to quotes, so a case cannot hold an argument that is empty
// or contains a blank. The empty line gives an empty list, which stands for a start without
// options.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream s(line);
  std::string w;
  while (s >> w) out.push_back(w);
  return out;
}

// Every field that differs from the defaults, in a fixed order.
std::string Describe(const MachineOptions& o) {
  std::ostringstream s;
  // Indexed by the number of the enumerator, so the names have to keep the order of the enum, and
  // a new front end needs its name here or the lookup runs past the end.
  static const char* kKinds[] = {"auto", "sdl", "tty", "headless"};
  s << "fe=" << kKinds[static_cast<int>(o.frontEnd)];
  // Drives come out in the order given, with the letter in upper case: c: before A: prints C
  // before A.
  for (const auto& [l, d] : o.drives) s << " drive=" << l << ":" << d;
  if (o.printer != "none") s << " printer=" << o.printer;
  if (o.plotMaxPages) s << " plot-max-pages=" << o.plotMaxPages;
  if (o.noMouse) s << " no-mouse";
  if (!o.keysFile.empty()) s << " keys=" << o.keysFile;
  if (!o.dumpScreen.empty()) s << " screen=" << o.dumpScreen;
  if (!o.dumpAttrs.empty()) s << " attrs=" << o.dumpAttrs;
  if (!o.dumpPlane.empty()) s << " plane=" << o.dumpPlane;
  // Zero means that no scale was given; the values accepted run from 1 to 16, so none of them is
  // hidden by this test.
  if (o.scale) s << " scale=" << o.scale;
  if (o.oldMonitorAspect) s << " aspect=4:3";
  if (o.help) s << " help";
  if (o.version) s << " version";
  // The faults print by drive letter, not in the order given: disk-full for C and then for a comes
  // out as A:512 and C:0.
  for (const auto& [l, n] : o.faults.freeBytes) s << " free=" << l << ":" << n;
  for (const auto& [l, n] : o.faults.diskFullAfter) s << " full=" << l << ":" << n;
  for (const auto& [l, b] : o.faults.writeProtected) s << " wp=" << l << ":" << b;
  for (const auto& [l, b] : o.faults.vanished) s << " vanish=" << l << ":" << b;
  if (o.faults.renameFails) s << " rename-fails";
  if (o.printerRefuseNext) s << " refuse=" << o.printerRefuseNext;
  if (o.printerRefuseFrom) s << " refuse-from=" << o.printerRefuseFrom;
  return s.str();
}

// The cases sit on the limits where there are any: scale 1 and 16, 1000000 pages, and
// 18446744073709551615 bytes, the largest unsigned 64-bit number. A drive is cut at its first
// colon only, so D:/a=b:c keeps the rest as its path.
TEST(MachineOptions, Accepted) {
  struct {
    const char* args;
    const char* parsed;
  } kCases[] = {
      {"", "fe=auto"},
      {"--frontend=sdl", "fe=sdl"},
      {"--frontend=tty --no-mouse", "fe=tty no-mouse"},
      {"--frontend=headless --keys=k.txt", "fe=headless keys=k.txt"},
      // A key script alone selects the headless front end.
      {"--keys=/x/k.txt", "fe=headless keys=/x/k.txt"},
      {"--drive=c:/data --drive=A:rel/dir", "fe=auto drive=C:/data drive=A:rel/dir"},
      {"--drive=D:/a=b:c", "fe=auto drive=D:/a=b:c"},
      {"--printer=none", "fe=auto"},
      {"--printer=/dev/usb/lp0", "fe=auto printer=/dev/usb/lp0"},
      {"--printer=|cat>out.bin", "fe=auto printer=|cat>out.bin"},
      {"--printer=plot:a.png --plot-max-pages=1000000",
       "fe=auto printer=plot:a.png plot-max-pages=1000000"},
      {"--keys=k --dump-screen=s.txt --dump-attrs=a.txt --dump-plane=p.png",
       "fe=headless keys=k screen=s.txt attrs=a.txt plane=p.png"},
      {"--dump-screen=s.txt", "fe=auto screen=s.txt"},
      {"--scale=1", "fe=auto scale=1"},
      {"--scale=16", "fe=auto scale=16"},
      {"--aspect=4:3", "fe=auto aspect=4:3"},
      {"--aspect=4:3 --aspect=16:10", "fe=auto"},
      {"--help", "fe=auto help"},
      {"-h", "fe=auto help"},
      {"--version", "fe=auto version"},
      {"--frontend=headless --help", "fe=headless help"},
      // The last of a repeated single option counts.
      {"--frontend=sdl --frontend=tty", "fe=tty"},
      {"--inject=free:c:1000 --inject=free:D:18446744073709551615",
       "fe=auto free=C:1000 free=D:18446744073709551615"},
      {"--inject=disk-full:C:0 --inject=disk-full:a:512", "fe=auto full=A:512 full=C:0"},
      {"--inject=write-protect:c --inject=vanish:B", "fe=auto wp=C:1 vanish=B:1"},
      {"--inject=rename-fails", "fe=auto rename-fails"},
      {"--inject=printer-refuse:2 --inject=printer-refuse-from:1",
       "fe=auto refuse=2 refuse-from=1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Describe(ParseMachineOptions(Split(c.args))), c.parsed);
  }
}

// Many cases lie one step outside a limit, such as scale 17 or 18446744073709551616 bytes. Others
// depend on the whole list: the headless front end without a key script is refused here, yet
// accepted together with --help, and a drive given twice is an error although a repeated single
// option simply takes its last value.
TEST(MachineOptions, Rejected) {
  struct {
    const char* args;
    const char* message;
  } kCases[] = {
      {"--frontend=x11", "unknown front end 'x11'"},
      {"--frontend", "needs a value"},
      {"--frontend=", "needs a value"},
      {"--frontend=headless", "needs a key script"},
      {"--frontend=sdl --keys=k", "--keys is for the headless front end"},
      {"--drive=C:", "bad drive"},
      {"--drive=C/x", "bad drive"},
      {"--drive=1:/x", "bad drive letter"},
      {"--drive=C:/a --drive=c:/b", "drive C: is given twice"},
      {"--printer=", "needs a value"},
      {"--printer=|", "needs a command"},
      {"--plot-max-pages=0", "bad page count"},
      {"--plot-max-pages=1000001", "bad page count"},
      {"--plot-max-pages", "needs a value"},
      {"--no-mouse=yes", "takes no value"},
      {"--help=me", "takes no value"},
      {"--scale=0", "bad scale"},
      {"--scale=17", "bad scale"},
      {"--scale=2x", "bad scale"},
      {"--scale=-1", "bad scale"},
      {"--aspect=", "needs a value"},
      {"--aspect=4/3", "unknown aspect '4/3' (4:3 or 16:10)"},
      {"--inject=free:C", "expected free:L:BYTES"},
      {"--inject=free:C:-5", "bad byte count"},
      {"--inject=free:C:18446744073709551616", "bad byte count"},
      {"--inject=free:CD:5", "bad drive letter"},
      {"--inject=disk-full:C:1e3", "bad byte count"},
      {"--inject=write-protect", "expected write-protect:L"},
      {"--inject=vanish:", "bad drive letter"},
      {"--inject=rename-fails:C", "takes no value"},
      {"--inject=printer-refuse:", "bad byte count"},
      {"--inject=printer-refuse-from:0", "bad byte number"},
      {"--inject=melt:C", "unknown injection 'melt'"},
      {"--colour", "unknown option '--colour'"},
      {"-x", "unknown option '-x'"},
      {"DRAWING.DXF", "takes no arguments"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    try {
      ParseMachineOptions(Split(c.args));
      ADD_FAILURE() << "accepted";
    } catch (const OptionError& e) {
      // Looks for a part of the message only, so the words around it may change freely. An
      // exception of another type is not caught here and fails the test.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace mz
