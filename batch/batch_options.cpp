/*
 * Turns the arguments of the command line into one checked BatchOptions. A table of option rules
 * is built over that object and two local flags, and ReadCommandLine runs it, each rule writing
 * its result straight into the object; settings keys are kept there as text. Only when all
 * arguments are read are the combinations judged, so those checks do not depend on the order in
 * which options were given. Refusals made here are thrown as UsageError, and an OptionError of the
 * reader is turned into one.
 */
#include "batch/batch_options.hpp"

#include <optional>
#include <string_view>

#include "platform/command_line.hpp"
#include "program/settings.hpp"

namespace mz::batch {
namespace {

// Being noreturn, it lets a function such as OneOf end in a call of it without a return value.
[[noreturn]] void Fail(const std::string& message) { throw UsageError(message); }

// The operand rule walks this table, so a job left out of it is refused as unknown even if JobWord
// has a word for it. kJobList repeats the same words for the messages and has to be kept in step
// by hand.
constexpr BatchJob kJobs[] = {BatchJob::kReport, BatchJob::kFixEntities, BatchJob::kFixArea,
                              BatchJob::kPrint, BatchJob::kCheck};
constexpr std::string_view kJobList = "report, fix-entities, fix-area, print or check";
// Both the extension of --to and the word of --format are looked up here.
constexpr PrintFormat kFormats[] = {PrintFormat::kPdf, PrintFormat::kSvg, PrintFormat::kPng,
                                    PrintFormat::kPrn};

// Changes the ASCII letters a to z only, whatever the locale; bytes of 0x80 and above stay as they
// are.
std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The sizes are compared first because text.size() - tail.size() is unsigned and would wrap for a
// text shorter than the tail.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && Upper(text.substr(text.size() - tail.size())) == Upper(tail);
}

// One of the words (upper case), matched without regard to case.
std::string OneOf(std::string_view value, const std::vector<std::string_view>& words,
                  const std::string& option) {
  const std::string v = Upper(value);
  for (std::string_view w : words) {
    if (v == w) return v;
  }
  // Reached only when no word matched: the words are joined for the message, as in "LIPS|NEC|NUL".
  std::string list;
  for (std::string_view w : words) {
    if (!list.empty()) list += '|';
    list += w;
  }
  Fail("bad " + option + " '" + std::string(value) + "': expected " + list);
}

// A whole number, optionally signed; its range is the settings reader's to judge.
std::string WholeNumber(std::string_view value, const std::string& option) {
  // The sign is taken off this view only; the text returned keeps it, so "+5" comes back as "+5".
  std::string_view digits = value;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  // A lone sign leaves no digits and is refused. At most 18 digits pass, leading zeros counted, so
  // the number always fits 64 signed bits (18 nines are below 2^63).
  if (digits.empty() || digits.size() > 18 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    Fail("bad " + option + " '" + std::string(value) + "': expected a whole number");
  }
  return std::string(value);
}

// Replaces the value of a key already set, so each key stands once in the list and the last option
// wins: --printer=NEC --printer=NUL leaves one PRINTER entry, NUL.
void SetKey(BatchOptions& o, const std::string& key, std::string value) {
  for (auto& [k, v] : o.settings) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  o.settings.emplace_back(key, std::move(value));
}

// PAPER's sizes go to PAPER, clearing a SHEET of the file; a portrait or custom paper is SHEET.
void SetPaper(BatchOptions& o, const std::string& value) {
  const std::string paper = Upper(value);
  for (std::string_view size : {"A3", "A4", "B4", "B5"}) {
    if (paper == size) {
      SetKey(o, "PAPER", paper);
      // An empty entry is stored instead of none, because the entries here take the place of the
      // file's; without it a SHEET in the settings file would stay in force. It also undoes an
      // earlier --paper=A4P.
      SetKey(o, "SHEET", "");
      return;
    }
  }
  // The test sees the raised text, so 297x210 is judged and stored as 297X210, while the message
  // quotes the value as typed.
  if (!SheetOf(paper)) {
    Fail("bad paper '" + value + "': expected " + std::string(kSheetValues) + " (A4P, 297x210)");
  }
  // PAPER is left alone here: after --paper=A3 --paper=A4P the list holds both PAPER=A3 and
  // SHEET=A4P.
  SetKey(o, "SHEET", paper);
}

// A value of a placement key, judged as the settings reader judges it.
template <typename T>
std::string Judged(const std::string& value, std::optional<T> (*read)(std::string_view),
                   std::string_view option, std::string_view expected) {
  // The reader serves as a test only: its parsed result is dropped and the raised text is what
  // goes into the settings. T is deduced from the reader passed, so readers with different result
  // types share this function.
  const std::string v = Upper(value);
  if (!read(v)) {
    Fail("bad " + std::string(option) + " '" + value + "': expected " + std::string(expected));
  }
  return v;
}

// The print target's kind by the extension of --to (any case).
std::optional<PrintFormat> FormatOfName(std::string_view to) {
  // The dot is part of the comparison: "out/plan.PDF" gives kPdf, but a folder called "outpdf"
  // gives nullopt.
  for (PrintFormat format : kFormats) {
    if (EndsWithNoCase(to, std::string(".") + FormatExtension(format))) return format;
  }
  return std::nullopt;
}

// The options as a table: name, form and what each sets. A new option is a rule here and a
// line of BatchHelp.
CommandLine BatchCommandLine(BatchOptions& o, bool& jobGiven, bool& formatGiven) {
  using enum OptionForm;
  // Name and value are captured by copy because the rule runs after this function has returned; o
  // is a reference to the caller's object, which outlives the table.
  auto key = [&o](std::string name, auto value) {
    return [&o, name, value](const std::string& v) { SetKey(o, name, value(v)); };
  };
  // The words are views copied into the rule, so they must point at text that lasts, as the string
  // literals below do.
  auto oneOf = [](std::vector<std::string_view> words, std::string option) {
    return [words, option](const std::string& v) { return OneOf(v, words, option); };
  };
  CommandLine line;
  line.doubleDashEndsOptions = true;
  // The first operand is the job and each later one a drawing. The job word is compared exactly,
  // so "Report" is refused, unlike option values such as "nec", which match in any case.
  line.operand = [&](const std::string& arg) {
    if (jobGiven) {
      o.drawings.push_back(arg);
      return;
    }
    jobGiven = true;
    for (BatchJob job : kJobs) {
      if (arg == JobWord(job)) {
        o.job = job;
        return;
      }
    }
    Fail("unknown job '" + arg + "': expected " + std::string(kJobList));
  };
  // Shared by -j and --jobs, so both obey the same bounds and the later one wins. The default 0
  // (one per processor) lies outside the bounds given.
  const auto jobs = [&o](const std::string& v) {
    o.jobs = NumberOption<int>(v, 1, 1024, "job count");
  };
  line.options = {
      {{"--settings"}, kEquals, KeepText(o.settingsFile)},
      {{"--paper"}, kEquals, [&o](const std::string& v) { SetPaper(o, v); }},
      {{"--place"},
       kEquals,
       key("PLACE",
           [](const std::string& v) { return Judged(v, PlacementOf, "--place", kPlaceValues); })},
      {{"--scale"},
       kEquals,
       key("SCALE",
           [](const std::string& v) { return Judged(v, FixedScaleOf, "--scale", kScaleValues); })},
      {{"--margin"},
       kEquals,
       key("MARGIN",
           [](const std::string& v) { return Judged(v, MarginOf, "--margin", kMarginValues); })},
      {{"--printer"}, kEquals, key("PRINTER", oneOf({"LIPS", "NEC", "NUL"}, "printer"))},
      {{"--out"}, kEquals, KeepText(o.outputFolder)},
      {{"--text-cut"},
       kEquals,
       key("TEXTCUT", [](const std::string& v) { return WholeNumber(v, "--text-cut"); })},
      {{"--text-len"},
       kEquals,
       key("TEXTLEN", [](const std::string& v) { return WholeNumber(v, "--text-len"); })},
      {{"--entities"}, kEquals, key("ENTITIES", oneOf({"ALL"}, "--entities"))},
      {{"--to"}, kEquals, KeepText(o.to)},
      {{"--format"},
       kEquals,
       [&](const std::string& v) {
         const std::string f = OneOf(v, {"PDF", "SVG", "PNG", "PRN"}, "format");
         // f is upper case from OneOf and the extensions are lower case, so they are raised before
         // comparing.
         for (PrintFormat format : kFormats) {
           if (Upper(FormatExtension(format)) == f) o.format = format;
         }
         // Needed besides o.format, whose default is already kPdf: without the flag --format=pdf
         // could not be told from no --format at all.
         formatGiven = true;
       }},
      {{"--plane"}, kEquals, KeepText(o.planeFolder)},
      {{"--label"}, kFlag, SetFlag(o.label)},
      {{"--overwrite"}, kFlag, SetFlag(o.overwrite)},
      {{"-j"}, kJoinedOrNext, jobs, "a number"},
      {{"--jobs"}, kEquals, jobs},
      {{"--stop-on-error"}, kFlag, SetFlag(o.stopOnError)},
      {{"--quiet", "-q"}, kFlag, SetFlag(o.quiet)},
      {{"--json"}, kFlag, SetFlag(o.json)},
      {{"--help", "-h"}, kFlag, SetFlag(o.help)},
      {{"--version"}, kFlag, SetFlag(o.version)},
  };
  // The rules still refer to o, jobGiven and formatGiven, so the table may be used only while
  // those live.
  return line;
}

}  // namespace

// Parsing compares operands with these words, so changing one changes what the command line
// accepts.
const char* JobWord(BatchJob job) {
  switch (job) {
    case BatchJob::kReport:
      return "report";
    case BatchJob::kFixEntities:
      return "fix-entities";
    case BatchJob::kFixArea:
      return "fix-area";
    case BatchJob::kPrint:
      return "print";
    case BatchJob::kCheck:
      return "check";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// Gives lower case without a dot; FormatOfName adds the dot and the --format rule raises the case.
const char* FormatExtension(PrintFormat format) {
  switch (format) {
    case PrintFormat::kPdf:
      return "pdf";
    case PrintFormat::kSvg:
      return "svg";
    case PrintFormat::kPng:
      return "png";
    case PrintFormat::kPrn:
      return "prn";
  }
  return "";
}

BatchOptions ParseBatchOptions(const std::vector<std::string>& args) {
  BatchOptions o;
  bool jobGiven = false, formatGiven = false;
  try {
    ReadCommandLine(BatchCommandLine(o, jobGiven, formatGiven), args);
  } catch (const OptionError& e) {
    // Gives callers one exception type to catch. A UsageError thrown by a rule is not an
    // OptionError and passes this handler unchanged.
    throw UsageError(e.what());
  }
  // Stands before the checks for job and drawings so that --help or --version alone is accepted.
  // An option the reader refuses has already thrown by now.
  if (o.help || o.version) return o;
  if (!jobGiven) Fail("no job: expected " + std::string(kJobList));
  if (o.drawings.empty()) Fail("no drawings: name files, or folders of *.DXF files");

  const bool print = o.job == BatchJob::kPrint;
  const bool fix = o.job == BatchJob::kFixEntities || o.job == BatchJob::kFixArea;
  // An option that belongs to print is refused for the other jobs, not silently ignored, and
  // target stays kNone for them.
  if (!print) {
    if (!o.to.empty()) Fail("--to is for print");
    if (formatGiven) Fail("--format is for print");
    if (!o.planeFolder.empty()) Fail("--plane is for print");
    if (o.label) Fail("--label is for print");
  } else {
    if (!o.outputFolder.empty()) {
      Fail("--out is for report and the fix jobs; print writes where --to and --plane say");
    }
    if (!o.to.empty()) {
      // A file when --to names one by its extension, in that format unless --format says
      // another; a folder otherwise.
      const std::optional<PrintFormat> named = FormatOfName(o.to);
      // back() is valid because o.to is known not to be empty. "plots" and "plots/" both mean a
      // folder; "plan.svg" means a file.
      if (o.to.back() == '/' || !named) {
        o.target = PrintTarget::kFolder;  // the runner checks what stands there
      } else {
        // The target follows the final format, not the extension: --to=a.pdf --format=prn gives
        // kPrnFile and --to=a.svg --format=png gives kPageFile, with o.to kept as typed in both.
        if (!formatGiven) o.format = *named;
        o.target = o.format == PrintFormat::kPrn   ? PrintTarget::kPrnFile
                   : o.format == PrintFormat::kPdf ? PrintTarget::kPdfFile
                                                   : PrintTarget::kPageFile;
      }
    } else if (formatGiven) {
      Fail("--format needs --to=FILE or --to=DIR");
    }
    // Either output is enough. With --plane alone target stays kNone, and an empty --to= counts as
    // not given.
    if (o.to.empty() && o.planeFolder.empty()) {
      Fail("print writes nothing without --to=FILE.pdf|.svg|.png|.prn, --to=DIR or --plane=DIR");
    }
  }
  // The branch for jobs other than print leaves --out alone, since report and the fix jobs take
  // it, so check needs a test of its own.
  if (o.job == BatchJob::kCheck && !o.outputFolder.empty()) {
    Fail("--out is for report and the fix jobs; check writes nothing");
  }
  if (o.overwrite && !fix) Fail("--overwrite is for the fix jobs with --out");
  return o;
}

// A raw string: line breaks, quotes and column spacing are printed as they stand here. The option
// names, defaults and job words in it are typed by hand, so a change to the rules,
// kDefaultSettings or JobWord must be repeated here.
std::string BatchHelp() {
  return R"(Usage: mizaro-batch JOB [OPTION]... DRAWING...
Runs one of MIZARO's jobs on every drawing named, with exactly the results the menus give,
each drawing in a process of its own. A DRAWING is a file, or a folder meaning its *.DXF files
(any case). Settings are read from MIZARO.SET of the current directory; without one the batch
takes today's defaults (A3, PRINTER=NEC, ENTITIES=ALL) and says so. The options set single
keys of the settings.

Jobs:
  report                       the header report: NAME.HED beside the drawing (or in --out)
  fix-entities                 auto-fix, entities corrected to the drawing area
  fix-area                     auto-fix, drawing area corrected to the entities
                               (both: corrected in place, the drawing as it was is kept as
                               NAME.ORG; into --out, another folder, the drawing stays as it is)
  print                        the hard copy: the printer bytes (PRINTER=LIPS or NEC) and the
                               screen picture, where --to and --plane say
  check                        what each correction would change (entities outside the area,
                               the area it would write); nothing written

Settings:
  --settings=FILE              the settings file (default: MIZARO.SET of the current
                               directory; without one, today's defaults)
  --paper=A3|A4|B4|B5          PAPER
  --paper=A4P|WxH              a portrait paper (A3P, A4P, B4P, B5P) or W x H mm (297x210):
                               SHEET
  --printer=LIPS|NEC|NUL       PRINTER (NUL: no printer, the screen picture only)
  --out=DIR                    OUTPATH: reports and corrected drawings go to DIR (default:
                               beside each drawing)
  --overwrite                  fix jobs with --out: replace a corrected drawing already there
                               (never a drawing's .ORG)
  --text-cut=N --text-len=N    TEXTCUT and TEXTLEN of fix-entities
  --entities=all               ENTITIES=ALL

Placement (print):
  --place=corner|centre        PLACE: the drawing at the lower left corner of the paper (the
                               program's own), or in its middle with the paper turned to the
                               drawing's proportions
  --scale=N:M|fit              SCALE: N mm of paper for M drawing units (1:100), or fitted to
                               the paper (the program's own)
  --margin=MM                  MARGIN: the drawing keeps MM from each edge of the plot area

Print:
  --to=FILE.pdf                one page per drawing, drawn by the virtual plotter; its
                               outline names each drawing
  --to=FILE.svg|FILE.png       the drawing's page; several drawings: FILE-NAME.svg each
  --to=FILE.prn                the printer bytes, appended drawing after drawing
  --to=DIR --format=FORMAT     one file per drawing in DIR: NAME.pdf, .svg, .png (drawn by
                               the virtual plotter) or .prn (the printer bytes); default pdf
  --format=pdf|svg|png|prn     the format, in place of the one --to's extension names
  --label                      the drawing's name and date small below the plot of each page
  --plane=DIR                  the screen picture of each drawing as DIR/NAME.png

Running:
  -j N, --jobs=N               N drawings at once (default: one per processor)
  --stop-on-error              start no more drawings after one failed
  --quiet                      print only the drawings that failed; no progress bar
  --json                       one JSON object per drawing on standard output (report: the
                               header variables and reference scales too)
  --help                       show this help
  --version                    show the version

One line per drawing on standard output: the drawing, "ok", "error N" (at the line where its
reading stopped) with the program's message and an English gloss, "not a DXF drawing" or
"nothing to draw", and what was written. SIGINT starts no more drawings; each one in progress
is finished (report) or stopped and left as it was (fix, print).

Exit status: 0 every drawing done, 1 some failed (or were stopped), 2 bad usage or settings.
)";
}

}  // namespace mz::batch
