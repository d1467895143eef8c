/*
 * Translates names between the host's bytes and Shift JIS, and derives the 8.3 names DOS sees. A
 * host name is classified by FormOf, converted by HostToSjis when that is possible without loss,
 * and otherwise reduced by AliasSource to text an alias can be built from; AssignViews then picks
 * a unique view for each name. Lengths are counted in bytes, and text is walked from its start by
 * whole characters, because the second byte of a double-byte character can look like an ASCII
 * letter or a backslash. The iconv descriptors are the only lasting state, one set per thread.
 */
#include "platform/dos_names.hpp"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/sjis.hpp"

namespace mz::dosname {
namespace {

constexpr bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Single bytes DOS refuses in a name (the dot is handled by the callers).
bool IsInvalidSingle(unsigned char b) {
  // Lead bytes such as 81h are not refused here, so callers must test for them separately. A zero
  // byte has to be caught on this line, since strchr would also find the string's terminator.
  if (b <= 0x20 || b == 0x7F || b == 0x80 || b == 0xA0 || b >= 0xFD) return true;
  return std::strchr("\"*+,/:;<=>?[\\]|", b) != nullptr;
}

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in`; on an unconvertible or incomplete sequence calls onBad(out, in-remaining),
  // which returns how many input bytes to skip (0 = give up, nullopt result).
  template <typename OnBad>
  std::optional<std::string> Run(std::string_view in, OnBad onBad) {
    if (!Valid()) return std::nullopt;
    // Returns the descriptor to its initial state, as an earlier run may have given up in the
    // middle of a text.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string src(in);
    std::string out;
    char* inPtr = src.data();
    size_t inLeft = src.size();
    char chunk[256];
    while (inLeft > 0) {
      char* outPtr = chunk;
      size_t outLeft = sizeof chunk;
      size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      // What was converted before a bad sequence is stored first, so that anything onBad appends
      // lands in the right place. E2BIG only means the chunk is full, and the loop goes on with
      // the rest.
      out.append(chunk, outPtr - chunk);
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        size_t skip = onBad(out, std::string_view(inPtr, inLeft));
        if (skip == 0) return std::nullopt;
        inPtr += skip;
        inLeft -= skip;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& ToSjis() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}
Converter& ToUtf8() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}

// ASCII converts to itself both ways (CP932 keeps 5Ch and 7Eh as backslash and tilde).
bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Length of the well-formed UTF-8 character at s[i], 0 when none starts there (overlong forms,
// surrogates and code points beyond U+10FFFF are not well-formed).
size_t Utf8CharLength(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  size_t n = 0;
  // The second byte alone decides the special cases: ED A0 80 would be the surrogate U+D800 and
  // fails because A0h is above 9Fh, while ED 9F BF is accepted.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8CharLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// UTF-8 to Shift JIS with "_" for each character Shift JIS lacks.
std::string Utf8ToSjisLossy(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::optional<std::string> out = ToSjis().Run(utf8, [](std::string& o, std::string_view rest) {
    o += '_';
    const size_t n = Utf8CharLength(rest, 0);
    return n == 0 ? size_t{1} : n;
  });
  // The callback skips at least one byte each time, so this fallback is reached only when the
  // converter could not be opened.
  return out ? *out : std::string(utf8.size(), '_');
}

// One part of an alias: invalid bytes (and dots, blanks) as "_", ASCII upper-cased, at most
// maxBytes bytes without splitting a double-byte character.
std::string AliasPart(std::string_view s, size_t maxBytes) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t n = CharLength(s, i);
    if (n == 2 && !IsTrailByte(static_cast<unsigned char>(s[i + 1]))) n = 1;
    std::string ch;
    if (n == 2) {
      ch = std::string(s.substr(i, 2));
    } else {
      unsigned char b = static_cast<unsigned char>(s[i]);
      ch = (IsInvalidSingle(b) || b == '.' || IsLeadByte(b)) ? std::string("_")
                                                             : Fold(std::string_view(&s[i], 1));
    }
    // Stops at the first character that does not fit and does not look for a shorter one further
    // on: five letters and a double-byte character give 5 bytes of a permitted 6.
    if (out.size() + ch.size() > maxBytes) break;
    out += ch;
    i += n;
  }
  return out;
}

// Cuts a Shift JIS text to at most maxBytes without splitting a double-byte character.
std::string CutSjis(std::string_view s, size_t maxBytes) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = CharLength(s, i);
    if (i + n > maxBytes) break;
    i += n;
  }
  return std::string(s.substr(0, i));
}

// The 11-byte form: base padded to 8, extension to 3, "*" filling the rest of its part.
std::string ElevenByteForm(std::string_view name) {
  std::string out(11, ' ');
  if (name == "." || name == "..") {
    out.replace(0, name.size(), name);
    return out;
  }
  // A plain byte search is enough, since the second byte of a double-byte character is 40h or
  // above and the dot and both wildcards lie below that.
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  auto fill = [&out](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

}  // namespace

std::string Fold(std::string_view sjis) {
  std::string out(sjis);
  for (size_t i = 0; i < out.size();) {
    size_t n = CharLength(out, i);
    // Single-byte characters only: in the pair 83h 61h the second byte equals "a", and changing it
    // to 41h would make another character.
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += n;
  }
  return out;
}

// Case is not checked, so callers fold the name themselves. The limits are in bytes: four
// double-byte characters fill the base, and "ABC." fails because a dot needs an extension after
// it.
bool IsValid83(std::string_view s) {
  if (s.empty() || s[0] == '.') return false;
  size_t base = 0, ext = 0;
  bool dot = false;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = 1;
    if (IsLeadByte(b)) {
      if (i + 1 >= s.size() || !IsTrailByte(static_cast<unsigned char>(s[i + 1]))) return false;
      n = 2;
    } else if (b == '.') {
      if (dot) return false;
      dot = true;
      ++i;
      continue;
    } else if (IsInvalidSingle(b)) {
      return false;
    }
    (dot ? ext : base) += n;
    i += n;
  }
  return base >= 1 && base <= 8 && ext <= 3 && (!dot || ext >= 1);
}

bool HasWildcard(std::string_view s) {
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) {
    if (CharLength(s, i) == 1 && (s[i] == '*' || s[i] == '?')) return true;
  }
  return false;
}

// Looser than IsValid83: long names, blanks and several dots pass, but a lead byte with nothing
// after it does not.
bool IsFormable(std::string_view c) {
  if (c.empty() || c[0] == '.') return false;
  for (size_t i = 0; i < c.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(c[i]);
    if (IsLeadByte(b)) {
      if (++i >= c.size()) return false;
      continue;
    }
    if (b < 0x20 || b == 0x7F || std::strchr("\"*:<>?|", b) != nullptr) return false;
  }
  return true;
}

bool MatchPattern(std::string_view pattern, std::string_view name83) {
  std::string p = ElevenByteForm(Fold(pattern));
  std::string n = ElevenByteForm(Fold(name83));
  // A "?" also matches the padding, so "A?.TXT" finds A.TXT and "*.*" finds names without an
  // extension, whereas "*" alone leaves the extension blank and finds only those. It stands for
  // one byte, so a double-byte character takes two.
  for (size_t i = 0; i < 11; ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

// UTF-8 is tried first, so plain ASCII and bytes that are well-formed in both encodings count as
// UTF-8.
HostForm FormOf(std::string_view host) {
  if (IsValidUtf8(host)) return HostForm::kUtf8;
  return SjisToUtf8(host) ? HostForm::kSjis : HostForm::kNeither;
}

std::optional<std::string> HostToSjis(std::string_view host) {
  switch (FormOf(host)) {
    case HostForm::kUtf8:
      return Utf8ToSjis(host);
    case HostForm::kSjis:
      return std::string(host);
    case HostForm::kNeither:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> SjisToHost(std::string_view sjis, HostForm form) {
  if (form != HostForm::kSjis) return SjisToUtf8(sjis);
  // The conversion serves only as a check that the bytes are Shift JIS; its text is discarded and
  // the bytes are returned as given.
  if (!SjisToUtf8(sjis)) return std::nullopt;
  return std::string(sjis);
}

std::string AliasSource(std::string_view host) {
  switch (FormOf(host)) {
    case HostForm::kUtf8:
      return Utf8ToSjisLossy(host);
    case HostForm::kSjis:
      return std::string(host);
    case HostForm::kNeither:
      break;
  }
  // Byte by byte: whole Shift JIS characters kept, every other byte "_".
  std::string out;
  for (size_t i = 0; i < host.size();) {
    const unsigned char b = static_cast<unsigned char>(host[i]);
    if (IsLeadByte(b) && i + 1 < host.size() && SjisToUtf8(host.substr(i, 2))) {
      out.append(host.substr(i, 2));
      i += 2;
      continue;
    }
    out += (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) ? static_cast<char>(b) : '_';
    ++i;
  }
  return out;
}

void AssignViews(std::vector<ListedName>& names, std::set<std::string>& taken) {
  AssignViews(names, [&taken](const std::string& view) { return taken.insert(view).second; });
}

// Works in three rounds: views already held are claimed, then valid 8.3 names claim themselves,
// then the rest get numbers. An alias therefore cannot displace a real name: beside a new file
// called LONGNA~1.TXT, "longname1.txt" becomes LONGNA~2.TXT wherever it stands in the list. `take`
// must claim the view when it returns true.
void AssignViews(std::vector<ListedName>& names,
                 const std::function<bool(const std::string&)>& take) {
  for (const ListedName& n : names) {
    if (!n.view.empty()) take(n.view);
  }
  std::vector<size_t> needAlias;
  for (size_t i = 0; i < names.size(); ++i) {
    ListedName& n = names[i];
    if (!n.view.empty()) continue;
    // `take` comes last because it claims. A name differing from an earlier one only in case fails
    // here and gets an alias.
    if (n.sjis && IsValid83(*n.sjis) && take(Fold(*n.sjis))) {
      n.view = Fold(*n.sjis);
    } else {
      needAlias.push_back(i);
    }
  }
  std::map<std::string, int> nextNumber;  // base6 "." ext3 -> next N to try
  for (size_t i : needAlias) {
    const std::string& sjis = names[i].aliasSource;
    // The last dot splits the name, and a leading one does not count: "a.b.c" has base "A_B" and
    // extension "C", giving A_B~1.C.
    size_t dot = std::string::npos;
    for (size_t j = 0; j < sjis.size(); j += CharLength(sjis, j)) {
      if (CharLength(sjis, j) == 1 && sjis[j] == '.') dot = j;
    }
    std::string base = AliasPart(sjis.substr(0, dot == 0 ? sjis.size() : dot), 6);
    std::string ext =
        dot == std::string::npos || dot == 0 ? "" : AliasPart(sjis.substr(dot + 1), 3);
    if (base.empty()) base = '_';
    std::string key = base + "." + ext;
    // A reference into the map, so the next name with the same base and extension resumes where
    // this one stopped.
    int& n = nextNumber.try_emplace(key, 1).first->second;
    for (;; ++n) {
      std::string tail = '~' + std::to_string(n);
      // The base shrinks as the number grows: LONGNA~9 is followed by LONGN~10. A double-byte
      // character on the cut is dropped whole, leaving the view a byte shorter.
      std::string view = CutSjis(base, 8 - tail.size()) + tail + (ext.empty() ? "" : "." + ext);
      if (take(view)) {
        names[i].view = view;
        ++n;
        break;
      }
    }
  }
}

// The result runs parallel to `hostNames`, whose order decides which of several similar names gets
// the lower number.
std::vector<std::string> ViewNames(const std::vector<std::string>& hostNames) {
  std::vector<ListedName> names;
  names.reserve(hostNames.size());
  for (const std::string& host : hostNames) {
    names.push_back(ListedName{HostToSjis(host), AliasSource(host), {}});
  }
  std::set<std::string> taken;
  AssignViews(names, taken);
  std::vector<std::string> views;
  views.reserve(names.size());
  for (ListedName& n : names) views.push_back(std::move(n.view));
  return views;
}

std::optional<std::string> Utf8ToSjis(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  // Skipping 0 bytes makes Run give up, so one character without a Shift JIS form fails the whole
  // name, unlike in Utf8ToSjisLossy.
  return ToSjis().Run(utf8, [](std::string&, std::string_view) { return size_t{0}; });
}

std::optional<std::string> SjisToUtf8(std::string_view sjis) {
  // ASCII goes around iconv and so succeeds even when no converter could be opened.
  if (IsAscii(sjis)) return std::string(sjis);
  return ToUtf8().Run(sjis, [](std::string&, std::string_view) { return size_t{0}; });
}

}  // namespace mz::dosname
