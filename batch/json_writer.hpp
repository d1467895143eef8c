// JSON as mizaro-batch writes it for scripts: objects of one line, their members in the order
// they are added, texts as UTF-8 with only what JSON requires escaped.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mz::batch {

// The text as a JSON string: '"' and '\' escaped, control characters and bytes that are no
// UTF-8 as \u00XX (lower-case hex digits, a byte that is no UTF-8 as the code point of its
// value), every other character as it is.
std::string JsonText(std::string_view text);

// A double as a JSON number, in the fewest digits that read back as it; null when it is not
// finite.
std::string JsonReal(double value);

// {"key":value,...}, built member by member.
class JsonObject {
 public:
  JsonObject& Text(std::string_view key, std::string_view value);
  JsonObject& TextOrNull(std::string_view key, std::string_view value);    // null: the empty text
  JsonObject& Number(std::string_view key, std::optional<int64_t> value);  // null: none
  JsonObject& Real(std::string_view key, double value);
  JsonObject& Reals(std::string_view key, const std::vector<double>& values);
  JsonObject& Texts(std::string_view key, const std::vector<std::string>& values);
  JsonObject& Object(std::string_view key, const JsonObject& value);
  // A member whose value is JSON already (an object's Line(), a number, an array).
  JsonObject& Json(std::string_view key, std::string_view json) { return Member(key, json); }
  // The members of another object after these (nothing for an empty text).
  JsonObject& Members(std::string_view membersOfLine);
  bool empty() const { return members_.empty(); }
  std::string Line() const { return "{" + members_ + "}"; }

 private:
  JsonObject& Member(std::string_view key, std::string_view json);
  std::string members_;
};

}  // namespace mz::batch
