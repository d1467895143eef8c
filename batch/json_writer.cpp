/*
 * Writes JSON directly as text, with no tree in between. A JsonObject gathers its members as one
 * comma-separated string without the outer braces, and each adder returns the object so that calls
 * can be chained. Keys are not checked for duplicates.
 */
#include "batch/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/sjis_unicode.hpp"

namespace mz::batch {

std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    const std::optional<char32_t> cp = DecodeUtf8(text, pos);
    char escape[8];
    if (!cp) {
      pos = at + 1;
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[at]));
      out += escape;
    } else if (*cp == '"' || *cp == '\\') {
      out += '\\';
      out += static_cast<char>(*cp);
    } else if (*cp < 0x20) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(*cp));
      out += escape;
    } else {
      // Other characters keep their own UTF-8 bytes.
      out.append(text, at, pos - at);
    }
  }
  return out + "\"";
}

// Only the key is escaped; json must already be a valid JSON value.
JsonObject& JsonObject::Member(std::string_view key, std::string_view json) {
  if (!members_.empty()) members_ += ',';
  members_.append(JsonText(key)).append(":").append(json);
  return *this;
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view value) {
  return Member(key, JsonText(value));
}

JsonObject& JsonObject::TextOrNull(std::string_view key, std::string_view value) {
  return value.empty() ? Member(key, "null") : Text(key, value);
}

JsonObject& JsonObject::Number(std::string_view key, std::optional<int64_t> value) {
  return Member(key, value ? std::to_string(*value) : "null");
}

std::string JsonReal(double value) {
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  char text[32];
  // The shortest digits that read back as the same double, with a point in every locale; 32 bytes
  // hold any of them.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, ec == std::errc() ? end : text);
}

JsonObject& JsonObject::Real(std::string_view key, double value) {
  return Member(key, JsonReal(value));
}

JsonObject& JsonObject::Reals(std::string_view key, const std::vector<double>& values) {
  std::string array = "[";
  for (double value : values) {
    if (array.size() > 1) array += ',';
    array += JsonReal(value);
  }
  return Member(key, array + "]");
}

JsonObject& JsonObject::Members(std::string_view membersOfLine) {
  // "{...}" as Line() gives it: its members between the braces.
  if (membersOfLine.size() <= 2) return *this;
  // An object without members has returned above, so no stray comma is written.
  if (!members_.empty()) members_ += ',';
  members_.append(membersOfLine.substr(1, membersOfLine.size() - 2));
  return *this;
}

JsonObject& JsonObject::Texts(std::string_view key, const std::vector<std::string>& values) {
  std::string array = "[";
  for (const std::string& value : values) {
    if (array.size() > 1) array += ',';
    array += JsonText(value);
  }
  return Member(key, array + "]");
}

// Copies the value's text as it is now; members added to it later do not appear.
JsonObject& JsonObject::Object(std::string_view key, const JsonObject& value) {
  return Member(key, value.Line());
}

}  // namespace mz::batch
