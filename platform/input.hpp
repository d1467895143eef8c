// The keyboard buffer and the pointing-device model. Front ends feed them; the program reads
// them through the console layer. Key texts are as the program expects them: one character
// for an ordinary key (Enter 13, ESC 27, Ctrl-Z 26), character 0 followed by a code for a
// special key (72 up, 80 down, 73 page up, 81 page down, 67 F9).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace mz {

namespace key {
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kCtrlZ = "\x1a";
inline const std::string kUp = std::string("\0H", 2);        // 0, 72
inline const std::string kDown = std::string("\0P", 2);      // 0, 80
inline const std::string kPageUp = std::string("\0I", 2);    // 0, 73
inline const std::string kPageDown = std::string("\0Q", 2);  // 0, 81
inline const std::string kF9 = std::string("\0C", 2);        // 0, 67
}  // namespace key

// Keys are kept back to back in one text, each behind its length, so that a long run of typed
// keys (a key script's text) takes a few bytes a key.
class Keyboard {
 public:
  // A key text of 1 to 255 bytes (keys are one or two); a longer one is split into keys of 255.
  void Push(std::string_view keyText) {
    do {
      const std::string_view piece = keyText.substr(0, 255);
      keys_.push_back(static_cast<char>(piece.size()));
      keys_.append(piece);
      keyText.remove_prefix(piece.size());
    } while (!keyText.empty());
  }
  // The key waiting, or the empty text; never waits.
  std::string Read() {
    if (head_ >= keys_.size()) return {};
    const size_t size = static_cast<unsigned char>(keys_[head_]);
    std::string k = keys_.substr(head_ + 1, size);
    head_ += 1 + size;
    if (head_ >= keys_.size()) {
      Clear();
    } else if (head_ >= 4096 && head_ * 2 >= keys_.size()) {
      keys_.erase(0, head_);  // the keys read so far go once they are most of the text
      head_ = 0;
    }
    return k;
  }
  bool Empty() const { return head_ >= keys_.size(); }
  void Clear() {
    keys_.clear();
    head_ = 0;
  }

 private:
  std::string keys_;
  size_t head_ = 0;  // where the next key's length is
};

// A mouse with its driver: presence, visibility, confinement and press counters.
// Positions are pixels of the 640 x 400 frame.
class PointerDevice {
 public:
  void SetPresent(bool present) { present_ = present; }
  bool Present() const { return present_; }

  // Driver requests. Without a device every question reports no press.
  bool Reset() {  // reset and detect: hidden, counters cleared, full range
    visible_ = false;
    left_ = right_ = 0;
    xMin_ = 0, xMax_ = 639, yMin_ = 0, yMax_ = 399;
    return present_;
  }
  void Show() { visible_ = present_; }
  void Hide() { visible_ = false; }
  bool Visible() const { return visible_; }
  void SetHorizontalRange(int min, int max) { xMin_ = min, xMax_ = max; }
  void SetVerticalRange(int min, int max) { yMin_ = min, yMax_ = max; }
  int TakeRightPresses() {
    int n = right_;
    right_ = 0;
    return n;
  }
  // Presses of the left button since the last question, with the position of the last one.
  int TakeLeftPresses(int& x, int& y) {
    int n = left_;
    left_ = 0;
    x = lastX_, y = lastY_;
    return n;
  }
  bool HasPresses() const { return left_ > 0 || right_ > 0; }

  // Front-end side: a press at pixel (x, y), confined to the range last set.
  void PressLeft(int x, int y) {
    if (!present_) return;
    lastX_ = Clamp(x, xMin_, xMax_);
    lastY_ = Clamp(y, yMin_, yMax_);
    ++left_;
  }
  void PressRight() {
    if (present_) ++right_;
  }

 private:
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  bool present_ = true;
  bool visible_ = false;
  int left_ = 0, right_ = 0;
  int lastX_ = 0, lastY_ = 0;
  int xMin_ = 0, xMax_ = 639, yMin_ = 0, yMax_ = 399;
};

}  // namespace mz
