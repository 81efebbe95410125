#pragma once

#include <string>
#include <string_view>

namespace qv::shell::json {

// Compact JSON string literals. Quotation mark and reverse solidus get a backslash;
// U+0008, U+0009, U+000A, U+000C and U+000D the short escapes b, t, n, f, r; every other
// character below U+0020 \u00xx; an unpaired surrogate \uxxxx (lower-case hex); every
// other character is written unchanged.
//
// UTF-8 input may carry a UTF-16 name with an unpaired surrogate in the WTF-8 way: the
// surrogate's own three-byte form. Two such forms that make a pair (CESU-8) are joined
// into their character. Any other ill-formed byte becomes U+FFFD.
void appendString(std::string& out, std::string_view utf8);
void appendString(std::string& out, std::u16string_view utf16);

std::string quote(std::string_view utf8);
std::string quote(std::u16string_view utf16);

}  // namespace qv::shell::json
