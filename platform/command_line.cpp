/*
 * Walks the arguments once from left to right and hands each to the rule or operand callback it
 * belongs to. Joined forms are tried first, then the text before any '=' is looked up as an exact
 * name, and the rule's form decides where the value comes from. Callbacks run as the walk goes, so
 * those made before a fault have already taken effect when OptionError is thrown.
 */
#include "platform/command_line.hpp"

namespace mz {
namespace {

const OptionRule* RuleNamed(const CommandLine& line, std::string_view name) {
  for (const OptionRule& rule : line.options) {
    for (std::string_view n : rule.names) {
      if (n == name) return &rule;
    }
  }
  return nullptr;
}

// The rule of a joined form (-jVALUE) the argument begins with, and the name it begins with.
const OptionRule* JoinedRule(const CommandLine& line, std::string_view arg,
                             std::string_view& name) {
  // The first match in list order wins, so of two joined names where one begins the other, the
  // longer must be listed first.
  for (const OptionRule& rule : line.options) {
    if (rule.form != OptionForm::kJoinedOrNext) continue;
    for (std::string_view n : rule.names) {
      if (arg.starts_with(n)) {
        name = n;
        return &rule;
      }
    }
  }
  return nullptr;
}

[[noreturn]] void Unknown(const CommandLine& line, const std::string& arg) {
  throw OptionError(std::string(line.unknown) + " '" + arg + "'");
}

[[noreturn]] void Missing(const CommandLine& line, const OptionRule& rule, std::string_view name) {
  // The lead is joined directly to the name, so it has to bring its own trailing blank.
  std::string message =
      std::string(line.lead) + std::string(name) + " needs " + std::string(rule.needs);
  if (rule.form == OptionForm::kEquals) message += " (" + std::string(name) + "=...)";
  throw OptionError(message);
}

}  // namespace

void ReadCommandLine(const CommandLine& line, const std::vector<std::string>& args) {
  // The argument after the option, which is its value whatever it looks like.
  size_t i = 0;
  auto next = [&](const OptionRule& rule, std::string_view name) -> const std::string& {
    if (i + 1 >= args.size()) Missing(line, rule, name);
    // Moving the shared index makes the loop pass over the value, so even "--" or "-x" is consumed
    // here.
    return args[++i];
  };

  bool optionsEnded = false;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is an operand too.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.operand(arg);
      continue;
    }
    if (line.doubleDashEndsOptions && arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view joinedName;
    if (const OptionRule* rule = JoinedRule(line, arg, joinedName)) {
      const std::string value = arg.substr(joinedName.size());
      rule->take(value.empty() ? next(*rule, joinedName) : value);
      continue;
    }
    // Only the first '=' splits: "--out=a=b" gives "--out" and "a=b". Without one, npos makes the
    // name the whole argument.
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionRule* rule = RuleNamed(line, name);
    if (!rule) Unknown(line, arg);
    if (eq != std::string::npos) {
      const std::string value = arg.substr(eq + 1);
      switch (rule->form) {
        case OptionForm::kFlag:
          if (line.flagValueUnknown) Unknown(line, arg);
          throw OptionError(std::string(line.lead) + name + " takes no value");
        case OptionForm::kEquals:
          if (value.empty()) Missing(line, *rule, name);
          break;
        case OptionForm::kEqualsOrNext:
          break;
        case OptionForm::kNext:  // its value is the next argument only
        case OptionForm::kJoinedOrNext:
          Unknown(line, arg);
      }
      rule->take(value);
      continue;
    }
    switch (rule->form) {
      case OptionForm::kFlag:
        rule->take("");
        break;
      case OptionForm::kEquals:
        // Missing does not return, so control never falls into the next case.
        Missing(line, *rule, name);
      case OptionForm::kEqualsOrNext:
      case OptionForm::kNext:
      case OptionForm::kJoinedOrNext:
        rule->take(next(*rule, name));
        break;
    }
  }
}

}  // namespace mz
