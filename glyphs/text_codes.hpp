// The characters of a drawing's text as the layout sees them: Shift JIS bytes decoded to code
// points, the %% codes of TEXT and MTEXT, the \U+XXXX and \M+nXXXX escapes drawings write for
// characters outside their code page, and MTEXT's inline codes. Pure functions. (UTF-8 texts
// are decoded alike.)
#pragma once
#include <array>
#include <cstddef>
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

// MTEXT groups ({ }) nested deeper than this keep the lines in force at their closing brace.
inline constexpr size_t kMaxGroupDepth = 256;

// A text's characters one at a time, as DecodeText (mtext false) or DecodeMText gives them,
// holding nothing that grows with the text: a long text is read without its characters being
// kept. The text's bytes must outlive the decoder.
class TextDecoder {
 public:
  TextDecoder(std::string_view text, bool mtext, TextEncoding encoding);
  // The next item; false after the last.
  bool Next(TextItem& item);

 private:
  void Emit(TextItem item);
  void EmitCodePoint(char32_t cp, Sizing sizing);
  void Break();
  bool At(std::string_view what) const;
  void Character();  // one character at the position, as it stands
  void Step();
  bool PercentCode();  // false when what follows %% is none of the codes
  bool Escape();       // false when the backslash stands for itself
  void StackStep();    // one step inside \S...;
  bool Caret();        // ^J, ^I and "^ "; false when the caret stands for itself

  std::string_view s_;
  bool mtext_;
  bool utf8_;
  size_t i_ = 0;
  uint8_t lines_ = 0;
  bool inStack_ = false;
  bool ready_ = false;    // next_ holds an item not yet handed out
  bool emitted_ = false;  // last_ holds the item handed out last
  TextItem next_;
  TextItem last_;
  size_t depth_ = 0;  // groups open
  std::array<uint8_t, kMaxGroupDepth> saved_{};
};

// A TEXT value (group 1). Honoured: %%c (diameter sign U+2300), %%d (degree), %%p (plus-minus),
// %%u and %%o (underline and overline on and off), %%nnn (the Shift JIS single byte nnn, three
// digits; %%127, %%128 and %%129 the old codes of the degree, plus-minus and diameter signs),
// %%% (a percent sign), \U+XXXX (four hex digits) and \M+nXXXX (n = 1: the Shift JIS
// character XXXX; other code pages have no table here, so their characters are placeholders).
// Anything else stands for itself, a backslash or %% included.
// In UTF-8, a byte that begins no well-formed character is no character.
void DecodeText(std::string_view text, std::vector<TextItem>& out,
                TextEncoding encoding = TextEncoding::kShiftJis);

// An MTEXT value (group 3 values followed by group 1). As DecodeText, and:
//   honoured  \P, \N and \X (paragraph break), \~ (no-break space), \\ \{ \} (the sign itself),
//             { } (grouping: the lines in force are restored at the closing brace, up to
//             kMaxGroupDepth levels deep),
//             \L \l, \O \o, \K \k (underline, overline, strike-through on and off),
//             \S...; (a stack as plain text: "a/b" for a/b and a#b, "a b" for a^b; after
//             a digit set off by a blank: 10\S1/2; is "10 1/2"),
//             ^J (paragraph break), ^I (a blank), "^ " (a caret);
//   skipped   \f \F \H \W \Q \T \A \C \c \p, each up to and with the next ";" (or the end).
// A backslash before anything else stands for itself.
void DecodeMText(std::string_view text, std::vector<TextItem>& out,
                 TextEncoding encoding = TextEncoding::kShiftJis);

}  // namespace mz::glyphs
