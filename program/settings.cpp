#include "program/settings.hpp"

#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "dxf/checked_math.hpp"
#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "platform/sjis.hpp"

namespace mz {

namespace {

constexpr int kListingRow = 24;

// Plot areas of the paper sizes, in paper units.
struct PaperSize {
  std::string_view name;
  int32_t width = 0, height = 0;
};
constexpr PaperSize kPaperSizes[] = {
    {"A3", 35000, 27500},
    {"A4", 27500, 17500},
    {"B4", 30000, 23000},
    {"B5", 23000, 15000},
};

bool IsBlankAt(std::string_view text, size_t i, size_t length) {
  if (length == 1) return text[i] == ' ';
  return IsWideBlank(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1]));
}

// Byte offset of the first character equal to the single byte c, or npos.
size_t FindCharacter(std::string_view text, char c) {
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
    try {
      dos_.Close(handle_);
    } catch (const ProgramError&) {
    }
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int handle() const { return handle_; }

 private:
  Dos& dos_;
  int handle_;
};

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
};

// The entries of the file, then the values of the keys a caller sets in place of them.
SettingsEntries ReadEntries(Dos& dos,
                            const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> values;
  for (const SettingsKey& key : kSettingsKeys) values.emplace_back(key.name);
  ReadSettingsFile(dos, values);
  SettingsEntries entries;
  for (size_t i = 0; i < values.size(); ++i) entries.*kSettingsKeys[i].entry = std::move(values[i]);
  for (const auto& [name, value] : overrides) {
    for (const SettingsKey& key : kSettingsKeys) {
      if (key.name == name) entries.*key.entry = value;
    }
  }
  return entries;
}

}  // namespace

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
  if (begin >= end) return {};
  std::string out(text.substr(begin, end - begin));
  for (size_t i = 0; i < out.size();) {
    size_t n = CharLength(out, i);
    unsigned char b = static_cast<unsigned char>(out[i]);
    if (n == 1 && b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 'a' + 'A');
    } else if (n == 2 && b == 0x82) {
      unsigned char t = static_cast<unsigned char>(out[i + 1]);
      if (t >= 0x81 && t <= 0x9A) out[i + 1] = static_cast<char>(t - 0x21);  // ａ-ｚ to Ａ-Ｚ
    }
    i += n;
  }
  return out;
}

std::string ListingPattern(std::string_view directory) {
  if (directory.empty() || EndsWithBackslash(directory)) return std::string(directory) + "*.*";
  return std::string(directory);
}

int16_t SettingsNumber(std::string_view text) { return RoundToInt16(DxfNumber(text)); }

void ReadSettingsFile(Dos& dos, std::vector<std::string>& keys) {
  std::vector<std::string> names, values;
  {
    InputFile file(dos, kSettingsFileName);
    std::string line;
    while (!dos.AtEnd(file.handle())) {
      dos.ReadLine(file.handle(), line);
      size_t e = FindCharacter(line, '=');
      if (e == std::string::npos || (!line.empty() && line[0] == '#')) continue;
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

  CheckListing(console, ListingPattern(s.drawingDirectory), kListingRow);
  if (outputDirectory == OutputDirectory::kTested)
    CheckListing(console, ListingPattern(s.outputDirectory), kListingRow);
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

  if (s.drawingDirectory.empty() || s.outputDirectory.empty() || s.drawingExtension.empty() ||
      s.paperWidth == 0) {
    program.jobEnd = JobEnd::kBadSettings;
    ShowMessageLine(console, colour::kError, kSettingsMessage);
    console.WaitKey();
    throw ProgramEnd{0};
  }
}

}  // namespace mz
