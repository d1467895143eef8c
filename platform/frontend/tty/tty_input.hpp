// The terminal's input decoder: characters as the terminal sends them (after UTF-8 decoding)
// become the machine's key texts and mouse presses, emitted through a callback. It knows the
// xterm family's cursor and function-key sequences (CSI and SS3 forms) and the SGR and X10
// mouse reports. Pure: no terminal, no clock (the caller says when the escape delay ran out).
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace mz {

struct TtyEvent {
  enum class Kind { kKey, kLeftPress, kRightPress };
  Kind kind = Kind::kKey;
  std::string key;  // kKey: the key text (key:: constants, or Shift JIS bytes of a character)
  int column = 0;   // presses: the terminal cell, 1-based
  int row = 0;
};

class TtyInputParser {
 public:
  using Sink = std::function<void(const TtyEvent&)>;
  explicit TtyInputParser(Sink sink) : sink_(std::move(sink)) {}

  // One character as the terminal sent it (a code point; control characters as themselves).
  void Feed(char32_t ch);
  // UTF-8 text, character by character (malformed bytes are dropped).
  void FeedUtf8(std::string_view utf8);

  // An escape sequence has begun and is not complete: the caller calls EscapeDelayOver() when
  // no further character came within the escape delay.
  bool Pending() const { return !sequence_.empty(); }
  // A lone ESC is the ESC key; a longer unfinished sequence is dropped.
  void EscapeDelayOver();

 private:
  void Key(std::string text);
  void Ordinary(char32_t ch);
  // The sequence so far is complete or broken: act on it and forget it.
  void FinishCsi(char32_t final);
  void FinishSs3(char32_t final);
  void FinishX10();
  // A mouse report's button code (as in both report forms) at a cell: a left or right press
  // becomes an event; motion, the wheel, the middle button and releases are dropped.
  void Press(int button, int column, int row);

  Sink sink_;
  std::u32string sequence_;  // from the ESC on
  bool overlong_ = false;    // a CSI longer than any real one: skipped to its final byte
};

}  // namespace mz
