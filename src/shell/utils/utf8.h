#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::shell::utf8 {

// One decoded sequence. Encoded surrogates (the three-byte forms that WTF-8 and CESU-8
// use for UTF-16 surrogates) decode to their code points D800-DFFF; any other ill-formed
// sequence is one invalid byte.
struct Decoded {
  char32_t codePoint = 0;
  std::size_t length = 1;
  bool valid = false;
};

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the sequence that starts at text[at]; at must be inside text.
Decoded decodeAt(std::string_view text, std::size_t at);

// Where the last sequence of text begins, and what it decodes to; text must not be empty.
std::size_t lastSequenceStart(std::string_view text);

void append(std::string& out, char32_t codePoint);

bool isSurrogate(char32_t c);
bool isHighSurrogate(char32_t c);
bool isLowSurrogate(char32_t c);
char32_t combineSurrogates(char32_t high, char32_t low);

// The characters with Unicode's White_Space property.
bool isWhiteSpace(char32_t c);

}  // namespace qv::shell::utf8
