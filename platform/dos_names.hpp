// Names as the DOS file services see them: Shift JIS walking, ASCII case folding, 8.3 validity,
// the 8.3 names (and aliases) under which host names are listed, wildcard matching, and the
// conversions between DOS names (Shift JIS) and host names (UTF-8, or Shift JIS bytes).
// Internal to platform/dos; pure functions, no file access.
#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mz::dosname {

// ASCII letters upper-cased; bytes of double-byte characters are left alone (a trail byte may
// be an ASCII letter).
std::string Fold(std::string_view sjis);

// A valid 8.3 name: base of 1-8 bytes, optionally one dot and an extension of 1-3 bytes, no
// blanks, control characters or characters DOS refuses in names, well-formed Shift JIS.
bool IsValid83(std::string_view sjis);

bool HasWildcard(std::string_view sjis);

// A path component that can name a host file: not empty, not a dot-name, whole double-byte
// characters, no control characters and none of the characters DOS refuses anywhere in a name.
bool IsFormable(std::string_view sjis);

// DOS matching of a pattern against an 8.3 name: both are expanded to the 11-byte form (base
// padded to 8, extension to 3, "*" filling the rest of its part with "?"), "?" matches any byte
// including the padding. Case-insensitive. "*.*" matches every name, "*." only names without
// extension.
bool MatchPattern(std::string_view pattern, std::string_view name83);

// How the bytes of a host name read. Names copied from old Japanese disks keep their Shift JIS
// bytes, which are not valid UTF-8; a name valid as both is taken as UTF-8.
enum class HostForm {
  kUtf8,     // valid UTF-8 (plain ASCII included)
  kSjis,     // valid Shift JIS, not valid UTF-8
  kNeither,  // neither: shown only under an alias
};
HostForm FormOf(std::string_view host);

// The host name as a Shift JIS text: converted from UTF-8, or its own bytes in the Shift JIS
// form; nullopt when it has none (a character Shift JIS lacks, or bytes of neither form).
std::optional<std::string> HostToSjis(std::string_view host);
// A Shift JIS name as a host name of the given form (kNeither counts as UTF-8); nullopt when
// it is ill-formed.
std::optional<std::string> SjisToHost(std::string_view sjis, HostForm form);

// The Shift JIS text an alias of a host name is cut from: the name itself where it converts,
// "_" for each character without Shift JIS and for each byte that is neither form.
std::string AliasSource(std::string_view host);

// One host name of a folder as the listing sees it.
struct ListedName {
  std::optional<std::string> sjis;  // HostToSjis of the host name
  std::string aliasSource;          // AliasSource of the host name
  std::string view;  // in: the 8.3 name it was given earlier in the run (kept), or empty;
                     // out: the 8.3 name it is listed under
};

// Gives every name without a view one, the names taken in byte order of their host names. A
// name whose Shift JIS form is a valid 8.3 name is shown upper-cased unless that view is taken;
// every other name gets an alias: base cut to six bytes (never inside a double-byte character,
// characters invalid in DOS names as "_"), "~N" with N the lowest number from 1 whose view is
// not taken, extension cut to three. `taken` holds the views no name may get (the kept ones,
// and those given earlier in the run to names now gone) and receives the new ones.
void AssignViews(std::vector<ListedName>& names, std::set<std::string>& taken);
// The same with `take` in place of the set: take(view) takes the view when it is free and says
// whether it was (it is asked for the kept views too, whose answer does not count).
void AssignViews(std::vector<ListedName>& names,
                 const std::function<bool(const std::string&)>& take);

// The views of a folder listed for the first time: `hostNames` sorted by bytes, the result
// parallel to it. Of several valid 8.3 names that differ only in case the first keeps its view.
std::vector<std::string> ViewNames(const std::vector<std::string>& hostNames);

std::optional<std::string> Utf8ToSjis(std::string_view utf8);  // nullopt when unconvertible
std::optional<std::string> SjisToUtf8(std::string_view sjis);  // nullopt when ill-formed

}  // namespace mz::dosname
