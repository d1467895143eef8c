// The command lines of the programs: each program lists its options as rules (name, form, what
// takes the value), and one reader walks the arguments by them and says what is wrong in the
// program's own words. The programs' --help texts stay written out beside their rules.
#pragma once
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mz {

// A command line that cannot be read; the message is for the user.
class OptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How an option takes its value.
enum class OptionForm : uint8_t {
  kFlag,          // --name; --name=... is a fault
  kEquals,        // --name=VALUE, VALUE not empty
  kEqualsOrNext,  // --name=VALUE (VALUE may be empty) or --name VALUE
  kNext,          // -n VALUE
  kJoinedOrNext,  // -nVALUE or -n VALUE (every argument that begins with -n)
};

struct OptionRule {
  std::vector<std::string_view> names;  // "--help", "-h"
  OptionForm form = OptionForm::kFlag;
  std::function<void(const std::string& value)> take;  // the empty text for a flag
  std::string_view needs = "a value";                  // the value, as "needs ..." names it
};

struct CommandLine {
  std::vector<OptionRule> options;
  std::function<void(const std::string& argument)> operand;  // an argument that is no option
  bool doubleDashEndsOptions = false;  // "--": every argument after it is an operand
  // The wording of the faults the reader finds (NAME the option, ARG the argument):
  //   a value missing  LEAD NAME needs a value (NAME=...)   (kEquals; the other forms without
  //                                                          the bracket)
  //   a flag's value   LEAD NAME takes no value, or as an unknown argument with flagValueUnknown
  //   no such option   UNKNOWN 'ARG'
  std::string_view lead;
  std::string_view unknown = "unknown option";
  bool flagValueUnknown = false;
};

// The takes of the plain options: the value kept as given; the flag set.
inline std::function<void(const std::string&)> KeepText(std::string& field) {
  return [&field](const std::string& value) { field = value; };
}
inline std::function<void(const std::string&)> SetFlag(bool& field) {
  return [&field](const std::string&) { field = true; };
}

// Walks the arguments after the program name in order: each option's take and each operand
// gets its value as it comes, and the first fault throws OptionError. An argument is an option
// when it begins with '-' and is more than that one character.
void ReadCommandLine(const CommandLine& line, const std::vector<std::string>& args);

// A decimal number of digits only (no sign, no blank) within [min, max]; nothing otherwise.
template <typename T>
std::optional<T> DecimalIn(std::string_view text, T min, T max) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return {};
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return {};
  }
  return value;
}

// DecimalIn, or OptionError "bad WHAT 'TEXT': expected a number from MIN to MAX".
template <typename T>
T NumberOption(std::string_view text, T min, T max, std::string_view what) {
  if (const std::optional<T> value = DecimalIn(text, min, max)) return *value;
  throw OptionError("bad " + std::string(what) + " '" + std::string(text) +
                    "': expected a number from " + std::to_string(min) + " to " +
                    std::to_string(max));
}

}  // namespace mz
