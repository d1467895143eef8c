// The characters of a drawing's text as the layout sees them: Shift JIS bytes decoded to code
// points, the %% codes of TEXT and MTEXT, the \U+XXXX and \M+nXXXX escapes drawings write for
// characters outside their code page, and MTEXT's inline codes. Pure functions. (UTF-8 texts
// are decoded alike.)
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace mz::glyphs {

// A byte or pair that is no character: the font has no glyph for it, so it draws a placeholder.
inline constexpr char32_t kNoCharacter = 0x110000;

// How a character is sized against the text height: kCapitals so that capital letters are as
// high as the text (letters, digits and signs of the single-byte set), kFrame so that its
// em square is (full-width characters, kana, kanji, half-width kana), kByAdvance by the glyph:
// a glyph at least 3/4 em wide is a full-width design (kFrame), any other kCapitals.
enum class Sizing : uint8_t { kCapitals, kFrame, kByAdvance };

// How a text's bytes stand for characters: Shift JIS (CP932), the drawings this program was
// made for, or UTF-8, which drawings of AC1021 (2007) and later use for every text.
enum class TextEncoding : uint8_t { kShiftJis, kUtf8 };

// Lines drawn along a character while it is in force (%%u, %%o; \L, \O, \K).
enum TextLines : uint8_t { kUnderline = 1, kOverline = 2, kStrikeThrough = 4 };

struct TextItem {
  enum class Kind : uint8_t { kCharacter, kParagraphBreak };
  Kind kind = Kind::kCharacter;
  Sizing sizing = Sizing::kCapitals;
  uint8_t lines = 0;  // TextLines bits
  char32_t codePoint = 0;
  friend bool operator==(const TextItem&, const TextItem&) = default;
};

// A TEXT value (group 1). Honoured: %%c (diameter sign U+2300), %%d (degree), %%p (plus-minus),
// %%u and %%o (underline and overline on and off), %%nnn (the Shift JIS single byte nnn, three
// digits), %%% (a percent sign), \U+XXXX (four hex digits) and \M+nXXXX (n = 1: the Shift JIS
// character XXXX; other code pages have no table here, so their characters are placeholders).
// Anything else stands for itself, a backslash or %% included.
// In UTF-8, a byte that begins no well-formed character is no character.
void DecodeText(std::string_view text, std::vector<TextItem>& out,
                TextEncoding encoding = TextEncoding::kShiftJis);

// An MTEXT value (group 3 values followed by group 1). As DecodeText, and:
//   honoured  \P, \N and \X (paragraph break), \~ (no-break space), \\ \{ \} (the sign itself),
//             { } (grouping: the lines in force are restored at the closing brace),
//             \L \l, \O \o, \K \k (underline, overline, strike-through on and off),
//             \S...; (a stack as plain text: "a/b" for a/b and a#b, "a b" for a^b; after
//             a digit set off by a blank: 10\S1/2; is "10 1/2"),
//             ^J (paragraph break), ^I (a blank), "^ " (a caret);
//   skipped   \f \F \H \W \Q \T \A \C \c \p, each up to and with the next ";" (or the end).
// A backslash before anything else stands for itself.
void DecodeMText(std::string_view text, std::vector<TextItem>& out,
                 TextEncoding encoding = TextEncoding::kShiftJis);

}  // namespace mz::glyphs
