#include "dxf/text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/errors.hpp"
#include "platform/sjis.hpp"

namespace mz {
namespace {

inline unsigned char ByteAt(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// Bounds [begin, end) of text without its blanks at both ends.
void TrimBounds(std::string_view text, size_t& begin, size_t& end) {
  const size_t n = text.size();
  size_t b = 0;
  while (b < n) {
    if (text[b] == ' ') {
      ++b;
    } else if (b + 1 < n && IsWideBlank(ByteAt(text, b), ByteAt(text, b + 1))) {
      b += 2;
    } else {
      break;
    }
  }
  begin = b;
  end = n;
  if (b == n) return;
  // Every blank ends in 20h or 40h; otherwise the last character is no blank.
  const unsigned char last = ByteAt(text, n - 1);
  if (last != ' ' && last != kWideBlankTrail) return;
  // A trailing 40h may be the second byte of another character: walk from the start.
  size_t i = b;
  size_t lastEnd = b;
  while (i < n) {
    const unsigned char c = ByteAt(text, i);
    if (c == ' ') {
      ++i;
    } else if (IsLeadByte(c) && i + 1 < n) {
      const bool blank = IsWideBlank(c, ByteAt(text, i + 1));
      i += 2;
      if (!blank) lastEnd = i;
    } else {
      ++i;
      lastEnd = i;
    }
  }
  end = lastEnd;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exact powers of ten for the short path of DxfNumber.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;

}  // namespace

void TrimBlanks(std::string& text) {
  if (!MayHaveBlankEnds(text)) return;
  size_t b = 0, e = 0;
  TrimBounds(text, b, e);
  if (b > 0 && e > b) std::memmove(text.data(), text.data() + b, e - b);
  text.resize(e - b);
}

std::string_view TrimmedView(std::string_view text) {
  size_t b = 0, e = 0;
  TrimBounds(text, b, e);
  return text.substr(b, e - b);
}

namespace {

// DxfNumber from the first character after the blanks and the sign: every shape of number.
// False (value untouched) when the number is beyond the double range.
[[gnu::noinline]] bool GeneralNumberWithin(std::string_view text, size_t mantissaStart,
                                           bool negative, double& value) {
  const size_t n = text.size();
  size_t i = mantissaStart;

  // Mantissa: digits, an optional point and fraction digits. The first 19 digits are also
  // gathered as an integer for the exact path with an exponent.
  uint64_t digits = 0;
  int digitCount = 0;
  int integerDigits = 0;  // integer digits after leading zeros
  int leadingFractionZeros = 0;
  int fractionDigits = 0;
  while (i < n && IsDigit(text[i])) {
    const int d = text[i] - '0';
    if (digitCount < 19) digits = digits * 10 + d;
    if (integerDigits > 0 || d != 0) ++integerDigits;
    ++digitCount;
    ++i;
  }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) {
      const int d = text[i] - '0';
      if (digitCount < 19) digits = digits * 10 + d;
      if (integerDigits == 0 && fractionDigits == leadingFractionZeros && d == 0) {
        ++leadingFractionZeros;
      }
      ++fractionDigits;
      ++digitCount;
      ++i;
    }
  }
  if (digitCount == 0) {
    value = 0.0;
    return true;
  }
  const size_t mantissaEnd = i;

  // Exponent: a letter, an optional sign and at least one digit; otherwise the number ends
  // before the letter.
  int exponent = 0;
  char letter = 0;
  size_t end = mantissaEnd;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    if (j < n && IsDigit(text[j])) {
      letter = text[i];
      int value = 0;
      while (j < n && IsDigit(text[j])) {
        if (value < 1000000) value = value * 10 + (text[j] - '0');
        ++j;
      }
      exponent = expNegative ? -value : value;
      end = j;
    }
  }

  // When the digits and the power of ten are exact doubles, one correctly rounded operation
  // gives the correctly rounded result.
  if (digitCount <= 19) {
    if (digits == 0) {
      value = negative ? -0.0 : 0.0;
      return true;
    }
    const int scale = exponent - fractionDigits;
    if (digits <= kMaxExactMantissa && scale >= -22 && scale <= 22) {
      const double m = static_cast<double>(digits);
      const double v = scale >= 0 ? m * kPowersOfTen[scale] : m / kPowersOfTen[-scale];
      value = negative ? -v : v;
      return true;
    }
  }

  // General path: from_chars over the number's own characters (no sign; D becomes e).
  const char* first = text.data() + mantissaStart;
  const char* last = text.data() + end;
  char stackBuffer[128];
  std::string heapBuffer;
  if (letter == 'D' || letter == 'd') {
    const size_t len = end - mantissaStart;
    char* buf = stackBuffer;
    if (len > sizeof stackBuffer) {
      heapBuffer.assign(first, len);
      buf = heapBuffer.data();
    } else {
      std::memcpy(buf, first, len);
    }
    buf[mantissaEnd - mantissaStart] = 'e';
    first = buf;
    last = buf + len;
  }
  double v = 0.0;
  const auto result = std::from_chars(first, last, v, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // The decimal magnitude of the first significant digit tells overflow from underflow.
    const long magnitude = integerDigits > 0 ? static_cast<long>(integerDigits) + exponent
                                             : static_cast<long>(exponent) - leadingFractionZeros;
    if (magnitude > 0) return false;
    v = 0.0;
  } else if (result.ec != std::errc() || !std::isfinite(v)) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

// GeneralNumberWithin, a number beyond the double range being error 6.
[[gnu::noinline]] double GeneralNumber(std::string_view text, size_t mantissaStart, bool negative) {
  double value = 0.0;
  if (!GeneralNumberWithin(text, mantissaStart, negative, value)) {
    throw ProgramError{err::kOverflow};
  }
  return value;
}

constexpr uint64_t kPowersOfTenInt[] = {1,      10,      100,      1000,     10000,
                                        100000, 1000000, 10000000, 100000000};

// The eight bytes from p (p < e) as a little-endian word, in a text that has eight bytes before
// e: past e, zero bytes (the text's last eight bytes, shifted).
inline uint64_t WordAt(const char* p, const char* e) {
  uint64_t word = 0;
  if (e - p >= 8) {
    std::memcpy(&word, p, 8);
    return word;
  }
  std::memcpy(&word, e - 8, 8);
  return word >> (8 * (8 - (e - p)));
}

// The digits at p (none past e) gathered into m as m = m * 10 + digit would, returning the
// first byte that is no digit. Eight bytes at a time when the text has eight: subtracting 30h
// from every byte gives the digits' values, and a byte is no digit when that or adding 46h sets
// its high bit (carries and borrows start only at bytes that are no digits, so the lowest
// marked byte is the first one that is none); the value of eight digits comes from three
// multiplications that combine neighbours.
inline const char* GatherDigits(const char* begin, const char* p, const char* e, uint64_t& m) {
  static_assert(std::endian::native == std::endian::little);
  if (e - begin >= 8) {
    while (p < e) {
      const uint64_t word = WordAt(p, e);
      const uint64_t values = word - 0x3030303030303030;
      const uint64_t notDigit = ((word + 0x4646464646464646) | values) & 0x8080808080808080;
      const int n = notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
      if (n == 0) return p;
      uint64_t digits = n == 8 ? values : values << (64 - 8 * n);
      digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
      digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
      digits = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFF;
      m = m * kPowersOfTenInt[n] + digits;
      p += n;
      if (n < 8) return p;
    }
    return p;
  }
  while (p < e && static_cast<unsigned>(*p - '0') < 10) m = m * 10 + (*p++ - '0');
  return p;
}

// The first character of the number after the blanks in front and the sign.
inline const char* MantissaStart(std::string_view text, bool& negative) {
  const char* p = text.data();
  const char* const e = p + text.size();
  negative = false;
  if (p < e && static_cast<unsigned>(*p - '0') < 10) return p;  // the usual first digit
  while (p < e) {
    if (*p == ' ') {
      ++p;
    } else if (p + 1 < e &&
               IsWideBlank(static_cast<unsigned char>(*p), static_cast<unsigned char>(p[1]))) {
      p += 2;
    } else {
      break;
    }
  }
  if (p < e && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  return p;
}

// DxfNumber's short path for the usual shape, digits with an optional fraction and nothing after
// them that could continue the number: up to 19 digits are an exact integer, and with at most 22
// fraction digits one correctly rounded division gives the correctly rounded result. False for
// any other shape, with where its mantissa starts and its sign for GeneralNumber.
inline bool ShortNumber(std::string_view text, double& value, size_t& mantissaStart,
                        bool& negative) {
  const char* const start = MantissaStart(text, negative);
  const char* const e = text.data() + text.size();
  const char* p = start;
  uint64_t m = 0;
  p = GatherDigits(text.data(), p, e, m);
  const auto whole = p - start;
  decltype(p - start) fraction = 0;
  if (p < e && *p == '.') {
    const char* const f = ++p;
    p = GatherDigits(text.data(), p, e, m);
    fraction = p - f;
  }
  if (whole + fraction == 0) {
    value = 0.0;
    return true;
  }
  if (whole + fraction <= 19 && m <= kMaxExactMantissa && fraction <= 22 &&
      (p == e || !(*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd'))) {
    const double v = static_cast<double>(m) / kPowersOfTen[fraction];
    value = negative ? -v : v;
    return true;
  }
  mantissaStart = static_cast<size_t>(start - text.data());
  return false;
}

}  // namespace

double DxfNumber(std::string_view text) {
  double value = 0.0;
  size_t mantissaStart = 0;
  bool negative = false;
  if (ShortNumber(text, value, mantissaStart, negative)) return value;
  return GeneralNumber(text, mantissaStart, negative);
}

bool DxfNumberWithin(std::string_view text, double& value) {
  double v = 0.0;
  size_t mantissaStart = 0;
  bool negative = false;
  if (!ShortNumber(text, v, mantissaStart, negative) &&
      !GeneralNumberWithin(text, mantissaStart, negative, v)) {
    return false;
  }
  value = v;
  return true;
}

double DxfNumberGeneral(std::string_view text) {
  bool negative = false;
  const char* const start = MantissaStart(text, negative);
  return GeneralNumber(text, static_cast<size_t>(start - text.data()), negative);
}

namespace {

// NumberText's short path: an integral value of at most `precision` digits is written as its
// integer's digits (its exact expansion has no more significant digits than that, so nothing
// rounds and the plain notation is taken). False for any other value.
bool IntegerText(double value, int precision, char (&text)[24], size_t& size) {
  if (precision < 1 || precision > 30 || !std::isfinite(value) || value == 0.0) return false;
  const double a = std::fabs(value);
  const double limit = precision < 19 ? kPowersOfTen[precision] : 0x1p63;
  if (!(a < limit)) return false;
  const auto integer = static_cast<uint64_t>(a);
  if (static_cast<double>(integer) != a) return false;
  text[0] = value > 0 ? ' ' : '-';
  size = static_cast<size_t>(std::to_chars(text + 1, text + sizeof text, integer).ptr - text);
  return true;
}

}  // namespace

namespace {

// The first `count` significant digits of a's exact decimal expansion (zeros past its end) into
// out, and the decimal exponent of the first, by the shortest-exact conversion of to_chars with
// enough digits for the whole expansion.
void ExactDigitsByConversion(double a, int count, char* out, int& exp10) {
  // An integer needs at most 309 digits; a fraction m * 2^k (m odd, k < 0) has at most
  // 17 + 0.7 * -k significant digits.
  int e2 = 0;
  const double f = std::frexp(a, &e2);
  const auto m = static_cast<uint64_t>(std::ldexp(f, 53));
  const int k = e2 - 53 + std::countr_zero(m);
  int digitsWanted = k >= 0 ? 310 : 19 + (-k * 7 + 9) / 10;
  if (digitsWanted < count + 1) digitsWanted = count + 1;
  if (digitsWanted > 770) digitsWanted = 770;

  char buf[800];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, digitsWanted - 1);
  // buf: d.dddd...e[+-]xx
  char* ePos = static_cast<char*>(std::memchr(buf, 'e', r.ptr - buf));
  exp10 = 0;
  std::from_chars(ePos[1] == '+' ? ePos + 2 : ePos + 1, r.ptr, exp10);
  int n = 0;
  for (const char* p = buf; p < ePos && n < count; ++p) {
    if (*p != '.') out[n++] = *p;
  }
  while (n < count) out[n++] = '0';
}

// The same for a value with a fraction of at most 120 bits below 2^53 (a = m * 2^-s, m < 2^53,
// 0 < s <= 120): the integer part's digits, then the fraction's, one at a time by multiplying
// it by ten, all exact in 128 bits. False, with nothing written, for any other value.
bool ExactDigitsByFraction(double a, int count, char* out, int& exp10) {
  int e2 = 0;
  const double f = std::frexp(a, &e2);
  const auto m = static_cast<uint64_t>(std::ldexp(f, 53));
  const int s = 53 - e2;
  if (s <= 0 || s > 120) return false;
  using Wide = unsigned __int128;
  const Wide mask = (Wide{1} << s) - 1;
  Wide fraction = Wide{m} & mask;
  const uint64_t integer = s >= 53 ? 0 : m >> s;
  int n = 0;
  if (integer > 0) {
    char text[24];
    const int length =
        static_cast<int>(std::to_chars(text, text + sizeof text, integer).ptr - text);
    exp10 = length - 1;
    for (; n < length && n < count; ++n) out[n] = text[n];
  } else {
    // Leading zeros of the fraction: a > 0, so a digit other than zero comes.
    exp10 = -1;
    for (;;) {
      fraction *= 10;
      const auto digit = static_cast<int>(fraction >> s);
      fraction &= mask;
      if (digit != 0) {
        out[n++] = static_cast<char>('0' + digit);
        break;
      }
      --exp10;
    }
  }
  for (; n < count; ++n) {
    fraction *= 10;
    out[n] = static_cast<char>('0' + static_cast<int>(fraction >> s));
    fraction &= mask;
  }
  return true;
}

// NumberText from the first precision + 1 significant digits of the value's exact expansion
// (exp10 the decimal exponent of the first): rounded half up at digit precision + 1. Written to
// out (kNumberTextCapacity bytes); the number of bytes written.
size_t NumberTextOfDigits(double value, int precision, char* digits, int exp10, char* out) {
  int n = precision;
  if (digits[precision] >= '5') {
    int j = n - 1;
    while (j >= 0 && digits[j] == '9') digits[j--] = '0';
    if (j >= 0) {
      ++digits[j];
    } else {
      // 99..9 rounds up to 10..0.
      digits[0] = '1';
      for (int q = 1; q < n; ++q) digits[q] = '0';
      ++exp10;
    }
  }
  while (n > 1 && digits[n - 1] == '0') --n;
  // |value| = D * 10^e
  const int e = exp10 - (n - 1);

  char* p = out;
  auto put = [&p](const char* from, int count) {
    std::memcpy(p, from, static_cast<size_t>(count));
    p += count;
  };
  auto zeros = [&p](int count) {
    std::memset(p, '0', static_cast<size_t>(count));
    p += count;
  };
  *p++ = value > 0 ? ' ' : '-';
  if (std::abs(e) <= precision && n + e <= precision) {
    if (e >= 0) {
      put(digits, n);
      zeros(e);
    } else if (n + e > 0) {
      put(digits, n + e);
      *p++ = '.';
      put(digits + n + e, -e);
    } else {
      *p++ = '.';
      zeros(-(n + e));
      put(digits, n);
    }
  } else {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      put(digits + 1, n - 1);
    }
    *p++ = precision == 16 ? 'D' : 'E';
    const int shown = e + n - 1;
    *p++ = shown < 0 ? '-' : '+';
    const int absShown = std::abs(shown);
    if (absShown < 10) *p++ = '0';
    p = std::to_chars(p, out + kNumberTextCapacity, absShown).ptr;
  }
  return static_cast<size_t>(p - out);
}

// NumberText's checks; true with the text written for the values that need no digits.
bool NumberTextChecked(double value, int precision, char* out, size_t& size) {
  if (!std::isfinite(value)) throw ProgramError{err::kOverflow};
  if (precision < 1 || precision > 30) throw ProgramError{err::kInvalidArgument};
  if (value != 0.0) return false;
  out[0] = ' ';
  out[1] = '0';
  size = 2;
  return true;
}

}  // namespace

size_t WriteNumberText(double value, int precision, char* out) {
  char integer[24];
  size_t size = 0;
  if (IntegerText(value, precision, integer, size)) {
    std::memcpy(out, integer, size);
    return size;
  }
  if (NumberTextChecked(value, precision, out, size)) return size;
  const double a = std::fabs(value);
  char digits[32];
  int exp10 = 0;
  if (!ExactDigitsByFraction(a, precision + 1, digits, exp10)) {
    ExactDigitsByConversion(a, precision + 1, digits, exp10);
  }
  return NumberTextOfDigits(value, precision, digits, exp10, out);
}

size_t WriteDecimalText(double value, char* out) {
  const size_t size = WriteNumberText(value, 16, out);
  if (size > 0 && out[0] == ' ') {
    std::memmove(out, out + 1, size - 1);
    return size - 1;
  }
  return size;
}

std::string NumberText(double value, int precision) {
  char text[kNumberTextCapacity];
  return std::string(text, WriteNumberText(value, precision, text));
}

std::string NumberTextExact(double value, int precision) {
  char text[kNumberTextCapacity];
  size_t size = 0;
  if (NumberTextChecked(value, precision, text, size)) return std::string(text, size);
  char digits[32];
  int exp10 = 0;
  ExactDigitsByConversion(std::fabs(value), precision + 1, digits, exp10);
  return std::string(text, NumberTextOfDigits(value, precision, digits, exp10, text));
}

std::string DecimalText(double value) {
  char text[kNumberTextCapacity];
  return std::string(text, WriteDecimalText(value, text));
}

}  // namespace mz
