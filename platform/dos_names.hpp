// Names as the DOS file services see them: Shift JIS walking, ASCII case folding, 8.3 validity,
// the 8.3 names (and aliases) under which host names are listed, wildcard matching, and the
// Shift JIS <-> UTF-8 conversions between DOS names and host names.
// Internal to platform/dos; pure functions, no file access.
#pragma once
#include <optional>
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

// DOS matching of a pattern against an 8.3 name: both are expanded to the 11-byte form (base
// padded to 8, extension to 3, "*" filling the rest of its part with "?"), "?" matches any byte
// including the padding. Case-insensitive. "*.*" matches every name, "*." only names without
// extension.
bool MatchPattern(std::string_view pattern, std::string_view name83);

// The 8.3 names under which the names of one host directory are listed. `hostNames` (UTF-8)
// must be sorted by bytes; the result is parallel to it. A name that converts to Shift JIS and
// is a valid 8.3 name is shown upper-cased; the first (in byte order) of several such names
// that differ only in case keeps that view. Every other name gets an alias: base cut to six
// bytes (never inside a double-byte character, characters invalid in DOS names as "_"), "~N"
// with N counting 1, 2, ... in byte order among the names that share base and extension
// (skipping views already taken), extension cut to three.
std::vector<std::string> ViewNames(const std::vector<std::string>& hostNames);

std::optional<std::string> Utf8ToSjis(std::string_view utf8);  // nullopt when unconvertible
std::string Utf8ToSjisLossy(std::string_view utf8);            // "_" per unconvertible character
std::optional<std::string> SjisToUtf8(std::string_view sjis);  // nullopt when ill-formed

}  // namespace mz::dosname
