/*
 * Reads the settings file afresh for a job, turns its text entries into the values of Settings,
 * and ends the job when they cannot be used. ReadSettingsFile yields normalised text by key,
 * ReadEntries puts it under named entries and lays the caller's overrides on top, and ReadPlacing
 * parses the placement keys. LoadSettings stores the results in Program and gathers the faults
 * instead of stopping at the first. A fault is recorded in Program and in the machine's notes and
 * shown on the message line before ProgramEnd is thrown. Text is Shift-JIS, so scans go by whole
 * characters.
 */
#include "program/settings.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "dxf/checked_math.hpp"
#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "platform/machine.hpp"
#include "platform/sjis.hpp"
#include "platform/sjis_unicode.hpp"

namespace mz {

namespace {

constexpr int kListingRow = 24;

// Plot areas of the paper sizes, in paper units.
struct PaperSize {
  std::string_view name;
  int32_t width = 0, height = 0;
};
// Width comes before height, the long side first; SheetOf swaps them for a portrait sheet. SheetOf
// also compares the first two characters of its value with these names, so a name of another
// length would not be found there.
constexpr PaperSize kPaperSizes[] = {
    {"A3", 35000, 27500},
    {"A4", 27500, 17500},
    {"B4", 30000, 23000},
    {"B5", 23000, 15000},
};

// The length must be that of the character at i, from CharLength: for any value but 1 the byte
// after i is read as well.
bool IsBlankAt(std::string_view text, size_t i, size_t length) {
  if (length == 1) return text[i] == ' ';
  return IsWideBlank(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1]));
}

// Byte offset of the first character equal to the single byte c, or npos.
size_t FindCharacter(std::string_view text, char c) {
  // Stepping by whole characters keeps the second byte of a two-byte character from being compared
  // with c.
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

// Closes the settings file however the reading ends.
class InputFile {
 public:
  InputFile(Dos& dos, std::string_view path)
      : dos_(dos), handle_(dos.Open(path, OpenMode::kInput)) {}
  ~InputFile() {
    // A destructor that lets an exception out ends the program, so a failed close is dropped; this
    // also holds while another error is already unwinding the reader.
    try {
      dos_.Close(handle_);
    } catch (const ProgramError&) {
    }
  }
  // A copy would close the same handle a second time.
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int handle() const { return handle_; }

 private:
  Dos& dos_;
  int handle_;
};

// The last byte alone does not decide: in Shift-JIS the second byte of a two-byte character can be
// 5Ch, the backslash's code, as in 表 (95h 5Ch). Only a one-byte character counts, and an empty
// text gives false.
bool EndsWithBackslash(std::string_view text) {
  bool last = false;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    last = CharLength(text, i) == 1 && text[i] == '\\';
  }
  return last;
}

// The entries of MIZARO.SET that LoadSettings reads, as ReadSettingsFile gives them.
struct SettingsEntries {
  std::string drawingPath, drawingFile, printer, paper, outputPath, textCut, textLength, entities;
  std::string place, scale, margin, sheet;
};

// Each key and the entry it fills.
struct SettingsKey {
  std::string_view name;
  std::string SettingsEntries::*entry;
};
constexpr SettingsKey kSettingsKeys[] = {
    {"DXFPATH", &SettingsEntries::drawingPath}, {"DXFFILE", &SettingsEntries::drawingFile},
    {"PRINTER", &SettingsEntries::printer},     {"PAPER", &SettingsEntries::paper},
    {"OUTPATH", &SettingsEntries::outputPath},  {"TEXTCUT", &SettingsEntries::textCut},
    {"TEXTLEN", &SettingsEntries::textLength},  {"ENTITIES", &SettingsEntries::entities},
    {"PLACE", &SettingsEntries::place},         {"SCALE", &SettingsEntries::scale},
    {"MARGIN", &SettingsEntries::margin},       {"SHEET", &SettingsEntries::sheet},
};

// The entries of the file, then the values of the keys a caller sets in place of them.
SettingsEntries ReadEntries(Dos& dos,
                            const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> values;
  // Each name is replaced in place by its value, so values[i] still belongs to kSettingsKeys[i]
  // after the read; the transfer below rests on that shared order.
  for (const SettingsKey& key : kSettingsKeys) values.emplace_back(key.name);
  ReadSettingsFile(dos, values);
  SettingsEntries entries;
  for (size_t i = 0; i < values.size(); ++i) entries.*kSettingsKeys[i].entry = std::move(values[i]);
  // Of two overrides for one key the later wins, whereas in the file the first entry does. An
  // empty value blanks the file's entry, and a name not in the table is passed over.
  for (const auto& [name, value] : overrides) {
    for (const SettingsKey& key : kSettingsKeys) {
      if (key.name == name) entries.*key.entry = value;
    }
  }
  return entries;
}

// A number of millimetres or a scale's term: digits with at most one decimal point, no sign.
std::optional<double> PlainDecimal(std::string_view text) {
  // The character test comes first because from_chars by itself would also take a minus sign, an
  // exponent or "inf". Forms such as ".5" and "5." pass; a lone point does not.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != text.npos ||
      text.find('.') != text.rfind('.') || text == ".") {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Paper units per millimetre.
constexpr double kPaperUnitsPerMm = 100;
// A sheet of SHEET=WxH is plotted on an area this much smaller, centred on it: the margin the
// virtual plotter gives an area it does not know, so that its page is the sheet.
constexpr double kSheetPerArea = 1.1;
// In millimetres; the upper bound limits MARGIN too. At 10000 mm a side becomes 909091 paper
// units, far inside int32_t, and at 10 mm it is still 909, so a valid SHEET cannot come out as the
// 0 that means none.
constexpr double kMinSheetMm = 10, kMaxSheetMm = 10000;

// What the new keys say, and what is wrong with them (empty: nothing).
struct Placing {
  Placement placement = Placement::kCorner;
  // Drawing units per paper unit; 0 stands for FIT and for no SCALE at all.
  double fixedScale = 0;
  int32_t marginPaper = 0;
  PlotArea sheet;  // 0 x 0: no SHEET
  std::vector<std::string> faults;
};

// An empty entry keeps its default without a fault. A value that cannot be read keeps the default
// too but adds a fault, and reading goes on, so that one message can name everything that is
// wrong.
Placing ReadPlacing(const SettingsEntries& e) {
  Placing p;
  auto fault = [&p](std::string_view key, const std::string& value, std::string_view expected) {
    p.faults.push_back(std::string(key) + "=" + SjisToUtf8(value) + " is not " +
                       std::string(expected));
  };
  if (!e.place.empty()) {
    if (const std::optional<Placement> placement = PlacementOf(e.place)) {
      p.placement = *placement;
    } else {
      fault("PLACE", e.place, kPlaceValues);
    }
  }
  if (!e.scale.empty()) {
    if (const std::optional<double> scale = FixedScaleOf(e.scale)) {
      p.fixedScale = *scale;
    } else {
      fault("SCALE", e.scale, kScaleValues);
    }
  }
  if (!e.margin.empty()) {
    if (const std::optional<int32_t> margin = MarginOf(e.margin)) {
      p.marginPaper = *margin;
    } else {
      fault("MARGIN", e.margin, kMarginValues);
    }
  }
  if (!e.sheet.empty()) {
    if (const std::optional<PlotArea> sheet = SheetOf(e.sheet)) {
      p.sheet = *sheet;
    } else {
      fault("SHEET", e.sheet, kSheetValues);
    }
  }
  return p;
}

// "A, B and C".
std::string Listed(const std::vector<std::string>& items) {
  std::string s;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += i + 1 == items.size() ? " and " : ", ";
    s += items[i];
  }
  return s;
}

// What is wrong with the settings, in English: the required keys missing, the values unknown.
std::string SettingsFault(const SettingsEntries& e, const Settings& s,
                          const std::vector<std::string>& placingFaults) {
  std::vector<std::string> missing, faults;
  if (s.drawingDirectory.empty()) missing.push_back("DXFPATH");
  if (s.drawingExtension.empty()) missing.push_back("DXFFILE");
  // PAPER is needed only when there is no SHEET entry. A SHEET that cannot be read has its own
  // fault among the placing faults, so PAPER is not blamed as well.
  if (s.paperWidth == 0 && e.sheet.empty()) {
    if (e.paper.empty()) {
      missing.push_back("PAPER");
    } else {
      faults.push_back("PAPER=" + SjisToUtf8(e.paper) + " is not A3, A4, B4 or B5");
    }
  }
  if (s.outputDirectory.empty()) missing.push_back("OUTPATH");
  // The missing keys form one fault at the front, as in "DXFPATH and OUTPATH are missing; PAPER=A5
  // is not A3, A4, B4 or B5".
  if (!missing.empty()) {
    faults.insert(faults.begin(),
                  Listed(missing) + (missing.size() == 1 ? " is missing" : " are missing"));
  }
  faults.insert(faults.end(), placingFaults.begin(), placingFaults.end());
  std::string text;
  for (const std::string& f : faults) text += (text.empty() ? "" : "; ") + f;
  return text;
}

// The settings' note for standard error: the folder of the file, what is wrong, and the sample.
std::string SettingsNote(Dos& dos, const std::string& fault) {
  std::string folder;
  // The folder is only a help to the reader: if it cannot be worked out, the note goes without it
  // rather than losing the fault it reports.
  try {
    folder = dos.HostPath(kSettingsFileName).parent_path().string();
  } catch (const ProgramError&) {
  }
  std::string note =
      std::string(kSettingsFileName) + (folder.empty() ? "" : " in " + folder) + ": " + fault;
  const std::string sample = SampleSettingsPath();
  note += sample.empty() ? "; the README's \"The settings file\" says what each key means"
                         : "; a sample settings file with comments: " + sample;
  return note;
}

}  // namespace

std::optional<Placement> PlacementOf(std::string_view value) {
  if (value == "CORNER") return Placement::kCorner;
  if (value == "CENTRE" || value == "CENTER") return Placement::kCentre;
  return std::nullopt;
}

// The paper's term stands before the colon: "1:50" gives 50 / 1 / 100 = 0.5 drawing units per
// paper unit, "2:1" gives 0.005. A zero term is refused, as it would divide by zero or yield the 0
// reserved for FIT. A second colon fails in PlainDecimal.
std::optional<double> FixedScaleOf(std::string_view value) {
  if (value == "FIT") return 0.0;
  const size_t colon = value.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<double> paper = PlainDecimal(value.substr(0, colon));
  const std::optional<double> drawing = PlainDecimal(value.substr(colon + 1));
  if (!paper || !drawing || !(*paper > 0) || !(*drawing > 0)) return std::nullopt;
  // N mm of paper for M drawing units (millimetres): M / N drawing units per paper mm.
  return *drawing / *paper / kPaperUnitsPerMm;
}

// "7.5" gives 750 paper units, and 0 is allowed. Whether the margin fits the paper is judged in
// LoadSettings, where the final area is known.
std::optional<int32_t> MarginOf(std::string_view value) {
  const std::optional<double> mm = PlainDecimal(value);
  if (!mm || *mm > kMaxSheetMm) return std::nullopt;
  return static_cast<int32_t>(std::lround(*mm * kPaperUnitsPerMm));
}

// Takes a named size, with P for portrait, or WxH in millimetres: "A4P" gives 17500 by 27500, and
// "420X297" gives 38182 by 27000 after the division by 1.1. The X must be upper case, which text
// from the file is by now but an override is not made to be.
std::optional<PlotArea> SheetOf(std::string_view value) {
  const bool portrait = value.size() == 3 && value.back() == 'P';
  for (const PaperSize& size : kPaperSizes) {
    // The length test keeps a longer value that merely begins with a size's name from passing as
    // that size.
    if (value.substr(0, 2) != size.name || value.size() != (portrait ? 3u : 2u)) continue;
    return portrait ? PlotArea{size.height, size.width} : PlotArea{size.width, size.height};
  }
  const size_t x = value.find('X');
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<double> w = PlainDecimal(value.substr(0, x));
  const std::optional<double> h = PlainDecimal(value.substr(x + 1));
  const auto within = [](double mm) { return mm >= kMinSheetMm && mm <= kMaxSheetMm; };
  if (!w || !h || !within(*w) || !within(*h)) return std::nullopt;
  return PlotArea{static_cast<int32_t>(std::lround(*w * kPaperUnitsPerMm / kSheetPerArea)),
                  static_cast<int32_t>(std::lround(*h * kPaperUnitsPerMm / kSheetPerArea))};
}

std::string NormaliseSettingsText(std::string_view text) {
  // Character boundaries, then the first and last characters that are not blanks.
  size_t begin = text.size(), end = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLength(text, i);
    if (!IsBlankAt(text, i, n)) {
      if (begin == text.size()) begin = i;
      end = i + n;
    }
    i += n;
  }
  // With nothing but blanks, or no text, begin is still text.size() and end still 0, so this one
  // test covers both.
  if (begin >= end) return {};
  std::string out(text.substr(begin, end - begin));
  for (size_t i = 0; i < out.size();) {
    size_t n = CharLength(out, i);
    unsigned char b = static_cast<unsigned char>(out[i]);
    // Only one-byte characters are changed here: the second byte of a two-byte character may lie
    // in a to z as well, and altering it would make another character.
    if (n == 1 && b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 'a' + 'A');
    } else if (n == 2 && b == 0x82) {
      // For example 82h 81h (ａ) becomes 82h 60h (Ａ). The letters stay two bytes wide, so a key or
      // value typed in them does not match the one-byte names.
      unsigned char t = static_cast<unsigned char>(out[i + 1]);
      if (t >= 0x81 && t <= 0x9A) out[i + 1] = static_cast<char>(t - 0x21);  // ａ-ｚ to Ａ-Ｚ
    }
    i += n;
  }
  return out;
}

// An empty directory gives "*.*" and "C:\DXF\" gives "C:\DXF\*.*", while "C:\DXF" is handed back
// unchanged.
std::string ListingPattern(std::string_view directory) {
  if (directory.empty() || EndsWithBackslash(directory)) return std::string(directory) + "*.*";
  return std::string(directory);
}

int16_t SettingsNumber(std::string_view text) { return RoundToInt16(DxfNumber(text)); }

// On entry each element of keys is a name in normalised form, on return the value found for it, or
// empty text when the file has none. The first of several entries with one name wins.
void ReadSettingsFile(Dos& dos, std::vector<std::string>& keys) {
  std::vector<std::string> names, values;
  {
    InputFile file(dos, kSettingsFileName);
    std::string line;
    while (!dos.AtEnd(file.handle())) {
      dos.ReadLine(file.handle(), line);
      // The line is split at its first equals sign, so a value may contain further ones.
      size_t e = FindCharacter(line, '=');
      if (e == std::string::npos || (!line.empty() && line[0] == '#')) continue;
      // Tested after the skip above, so comments and lines without an equals sign do not count
      // towards the limit; entries beyond it are ignored.
      if (names.size() == static_cast<size_t>(kMaxSettingsEntries)) break;
      std::string_view view(line);
      names.push_back(NormaliseSettingsText(view.substr(0, e)));
      values.push_back(NormaliseSettingsText(view.substr(e + 1)));
    }
  }
  for (std::string& key : keys) {
    std::string value;
    for (size_t j = 0; j < names.size(); ++j) {
      if (names[j] == key) {
        value = values[j];
        break;
      }
    }
    key = std::move(value);
  }
}

void LoadSettings(Program& program, OutputDirectory outputDirectory) {
  Console& console = program.console;
  Dos& dos = console.dos();
  Settings& s = program.settings;

  dos.CloseAll();
  dos.Close(dos.Open(kSettingsFileName, OpenMode::kAppend));

  const SettingsEntries e = ReadEntries(dos, program.settingOverrides);
  s.drawingDirectory = e.drawingPath;
  s.outputDirectory = e.outputPath;

  // Runs before the check for missing keys, so an empty DXFPATH reaches it as the pattern "*.*"
  // and is reported only further down.
  CheckListing(console, ListingPattern(s.drawingDirectory), kListingRow);
  if (outputDirectory == OutputDirectory::kTested)
    CheckListing(console, ListingPattern(s.outputDirectory), kListingRow);
  // Keeps the last three bytes: "*.DXF" gives "DXF". A shorter entry is taken whole, and an empty
  // one counts as missing below.
  s.drawingExtension =
      e.drawingFile.size() > 3 ? e.drawingFile.substr(e.drawingFile.size() - 3) : e.drawingFile;

  s.printer = PrinterKindOf(e.printer);

  s.paperOriginX = 0;
  s.paperOriginY = 0;
  for (const PaperSize& size : kPaperSizes) {
    if (e.paper == size.name) {
      s.paperWidth = size.width;
      s.paperHeight = size.height;
    }
  }

  s.textCut = SettingsNumber(e.textCut);
  s.textLength = SettingsNumber(e.textLength);
  s.entitiesAll = e.entities == "ALL";

  // The keys of the placement: absent, the old plot transform on PAPER's area.
  Placing placing = ReadPlacing(e);
  s.placement = placing.placement;
  s.fixedScale = placing.fixedScale;
  s.marginPaper = placing.marginPaper;
  s.sheetGiven = placing.sheet.width > 0;
  // A valid SHEET takes precedence over PAPER, and must do so before the margin is measured
  // against the paper.
  if (s.sheetGiven) {
    s.paperWidth = placing.sheet.width;
    s.paperHeight = placing.sheet.height;
  }
  // The margin is taken from both sides, so twice its size must stay below the shorter one: on A4
  // (17500 high) 87.5 mm gives 17500 and is refused. Without a paper size the test is skipped,
  // since that is a fault of its own.
  if (s.paperWidth > 0 && int64_t{s.marginPaper} * 2 >= std::min(s.paperWidth, s.paperHeight)) {
    placing.faults.push_back("MARGIN=" + SjisToUtf8(e.margin) + " leaves no room on the paper");
  }

  if (s.drawingDirectory.empty() || s.outputDirectory.empty() || s.drawingExtension.empty() ||
      s.paperWidth == 0 || !placing.faults.empty()) {
    // Set before the throw, so that whoever catches ProgramEnd can still read the reason from
    // Program.
    program.jobEnd = JobEnd::kBadSettings;
    program.settingsFault = SettingsFault(e, s, placing.faults);
    std::vector<std::string>& notes = console.machine().notes;
    std::string note = SettingsNote(dos, program.settingsFault);
    // Several jobs in one run can meet the same fault; an identical note is kept once.
    if (std::find(notes.begin(), notes.end(), note) == notes.end())
      notes.push_back(std::move(note));
    ShowMessageLine(console, colour::kError, kSettingsMessage);
    console.WaitKey();
    // Leaves the job from inside the opening, after the user has pressed a key, so the caller does
    // not go on with unusable settings.
    throw ProgramEnd{0};
  }
}

std::string SampleSettingsPath() {
  char self[4096];
  // readlink writes no terminating zero, so the text is built from the returned length. On failure
  // the result is empty, and SettingsNote then points to the README instead.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  const std::filesystem::path folder = std::filesystem::path(std::string(self, n)).parent_path();
  // Installed: PREFIX/bin beside PREFIX/share; built: the build folder holds its copy.
  for (const std::filesystem::path& p :
       {folder.parent_path() / MIZARO_SAMPLE_SETTINGS, folder / MIZARO_SAMPLE_SETTINGS}) {
    // With the error code given, a path that cannot be examined counts as not found instead of
    // throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  return "";
}

}  // namespace mz
