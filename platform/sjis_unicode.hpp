// Shift JIS (the CP932 repertoire) to Unicode and back, for the dumps, the key script and the
// front ends. Single bytes: ASCII as is (5Ch is the backslash), A1h-DFh the half-width kana.
// The double-byte table is built once through iconv and cached for the life of the process.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mz {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point of a single-byte character, or nullopt for a byte that is no character of its
// own (a control byte, a lead byte, 80h, A0h, FDh-FFh).
std::optional<char32_t> SjisByteToUnicode(uint8_t byte);
// The code point of the double-byte character lead, trail; nullopt when CP932 has none there.
std::optional<char32_t> SjisPairToUnicode(uint8_t lead, uint8_t trail);

void AppendUtf8(std::string& out, char32_t codePoint);

// A Shift JIS text as UTF-8: control bytes pass through, bytes and pairs that are no character
// become U+FFFD.
std::string SjisToUtf8(std::string_view sjis);

// One Unicode character as Shift JIS bytes (one or two), or nullopt when CP932 has no such
// character.
std::optional<std::string> UnicodeToSjis(char32_t codePoint);

// Decodes the UTF-8 character at `pos`, advancing `pos`; nullopt on a malformed sequence.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace mz
