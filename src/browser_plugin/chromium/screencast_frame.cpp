#include "browser_plugin/chromium/screencast_frame.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "browser_plugin/chromium/engine_message.h"
#include "toolkit/channels/utf8_check.h"

namespace qv::browser_plugin {
namespace {

constexpr std::string_view kFrameMethod = "Page.screencastFrame";

// Which of a frame's fields a value is, by where it sits.
enum class Slot { other, method, target, id, params, data, ack, metadata, width, height };
// Whose keys an object holds.
enum class Scope { other, top, params, metadata };

Slot slotOf(Scope scope, std::string_view key) {
  switch (scope) {
    case Scope::top:
      if (key == "method") return Slot::method;
      if (key == "sessionId") return Slot::target;
      if (key == "id") return Slot::id;
      if (key == "params") return Slot::params;
      break;
    case Scope::params:
      if (key == "data") return Slot::data;
      if (key == "sessionId") return Slot::ack;
      if (key == "metadata") return Slot::metadata;
      break;
    case Scope::metadata:
      if (key == "deviceWidth") return Slot::width;
      if (key == "deviceHeight") return Slot::height;
      break;
    case Scope::other:
      break;
  }
  return Slot::other;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether any of eight bytes ends a plain run of string text: a quote, a backslash, a control
// character or a byte of a multi-byte UTF-8 sequence, which is checked on its own. Exact for
// the word as a whole (bit tricks on 64-bit words).
bool endsPlainRun(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
  return (below | (word & kHighs) | hasZero(word ^ (kOnes * '"')) |
          hasZero(word ^ (kOnes * '\\'))) != 0;
}

// The code unit of the four hex digits at p.
unsigned hexUnit(const char* p) {
  unsigned unit = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = p[i];
    const unsigned digit = isDigit(c) ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
    unit = unit * 16 + digit;
  }
  return unit;
}

// A strict JSON walk (RFC 8259) that keeps only what a frame needs. Where a key repeats, the
// last one counts, as in the full parse.
class Scanner {
 public:
  explicit Scanner(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  bool document() {
    skipSpace();
    if (p_ == end_ || *p_ != '{') return false;
    if (!value(0, Slot::other)) return false;
    skipSpace();
    return p_ == end_;
  }

  bool isFrame() const { return methodPlain_ && method_ == kFrameMethod && !hasId_; }
  ScreencastFrameMessage frame() && { return std::move(frame_); }

 private:
  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool value(int depth, Slot slot) {
    skipSpace();
    if (p_ == end_) return false;
    const char c = *p_;
    if (c == '{') return object(depth + 1, slot);
    if (c == '[') {
      clear(slot);
      return array(depth + 1);
    }
    if (c == '"') return stringValue(slot);
    if (c == '-' || isDigit(c)) return numberValue(slot);
    clear(slot);
    return literal("true") || literal("false") || literal("null");
  }

  // An object at p_, the value of `slot`; its keys are named by where it sits.
  bool object(int depth, Slot slot) {
    if (depth > kMaxJsonDepth) return false;
    clear(slot);
    const Scope scope = depth == 1               ? Scope::top
                        : slot == Slot::params   ? Scope::params
                        : slot == Slot::metadata ? Scope::metadata
                                                 : Scope::other;
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      skipSpace();
      std::string_view key;
      bool escaped = false;
      if (!string(key, escaped)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      const Slot field = escaped ? Slot::other : slotOf(scope, key);
      if (!value(depth, field)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      return true;
    }
  }

  bool array(int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      if (!value(depth, Slot::other)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      return true;
    }
  }

  // A string at p_; body is its text between the quotes, as written.
  bool string(std::string_view& body, bool& escaped) {
    if (p_ == end_ || *p_ != '"') return false;
    const char* start = ++p_;
    // The plain run is the whole of a frame's picture: tested eight bytes at a time.
    for (;;) {
      while (end_ - p_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p_, sizeof word);
        if (endsPlainRun(word)) break;
        p_ += 8;
      }
      while (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x20 && *p_ != '"' && *p_ != '\\') {
        if (static_cast<unsigned char>(*p_) < 0x80) {
          ++p_;
          continue;
        }
        // Text the full parse refuses is refused here too: it would reach the engine again.
        const std::size_t length = channels::utf8SequenceAt(
            std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)),
            static_cast<std::size_t>(p_ - begin_));
        if (length == 0) return false;
        p_ += length;
      }
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_ == '"') break;
      escaped = true;
      if (++p_ == end_) return false;
      const char e = *p_++;
      if (e == 'u') {
        if (!unicodeEscape()) return false;
      } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' &&
                 e != 'r' && e != 't') {
        return false;
      }
    }
    body = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  }

  // The four hex digits of a \\u escape at p_, and the low half that a high surrogate needs.
  bool unicodeEscape() {
    auto unit = [this](unsigned& value) {
      if (end_ - p_ < 4 || !std::all_of(p_, p_ + 4, isHex)) return false;
      value = hexUnit(p_);
      p_ += 4;
      return true;
    };
    unsigned first = 0;
    if (!unit(first)) return false;
    if (first >= 0xDC00 && first <= 0xDFFF) return false;
    if (first < 0xD800 || first > 0xDBFF) return true;
    unsigned second = 0;
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
    p_ += 2;
    return unit(second) && second >= 0xDC00 && second <= 0xDFFF;
  }

  bool stringValue(Slot slot) {
    std::string_view body;
    bool escaped = false;
    if (!string(body, escaped)) return false;
    clear(slot);
    switch (slot) {
      case Slot::method:
        method_ = body;
        methodPlain_ = !escaped;
        break;
      case Slot::target:
        frame_.targetSession = std::string(body);
        break;
      case Slot::data:
        if (!escaped) {
          frame_.dataOffset = static_cast<std::size_t>(body.data() - begin_);
          frame_.dataSize = body.size();
        }
        break;
      default:
        break;
    }
    return true;
  }

  bool numberValue(Slot slot) {
    const char* start = p_;
    bool integer = true;
    if (*p_ == '-') ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    if (p_ < end_ && *p_ == '.') {
      integer = false;
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    clear(slot);
    if (slot == Slot::ack && integer) {
      std::int64_t n = 0;
      if (std::from_chars(start, p_, n).ec == std::errc{}) frame_.ackSession = n;
    } else if (slot == Slot::width || slot == Slot::height) {
      double n = 0;
      if (std::from_chars(start, p_, n).ec == std::errc{}) {
        (slot == Slot::width ? frame_.deviceWidth : frame_.deviceHeight) = n;
      }
    }
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // The field's earlier value, if its key came before, no longer counts; a repeated "params"
  // or "metadata" replaces the earlier one whole.
  void clear(Slot slot) {
    switch (slot) {
      case Slot::params:
        frame_.ackSession.reset();
        frame_.dataOffset.reset();
        frame_.dataSize = 0;
        [[fallthrough]];
      case Slot::metadata:
        frame_.deviceWidth = 0;
        frame_.deviceHeight = 0;
        break;
      case Slot::method:
        method_ = {};
        methodPlain_ = false;
        break;
      case Slot::target:
        frame_.targetSession.clear();
        break;
      case Slot::id:
        hasId_ = true;
        break;
      case Slot::data:
        frame_.dataOffset.reset();
        frame_.dataSize = 0;
        break;
      case Slot::ack:
        frame_.ackSession.reset();
        break;
      case Slot::width:
        frame_.deviceWidth = 0;
        break;
      case Slot::height:
        frame_.deviceHeight = 0;
        break;
      default:
        break;
    }
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::string_view method_;
  bool methodPlain_ = false;
  bool hasId_ = false;
  ScreencastFrameMessage frame_;
};

}  // namespace

std::optional<ScreencastFrameMessage> scanScreencastFrame(std::string_view text) {
  Scanner scanner(text);
  if (!scanner.document() || !scanner.isFrame()) return std::nullopt;
  return std::move(scanner).frame();
}

}  // namespace qv::browser_plugin
