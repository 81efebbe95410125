#pragma once

#include <string>

namespace qv::host {

struct ClipboardContent {
  std::string text;
  std::string html;  // empty when there is none
};

// The desktop's clipboard. UI thread only.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void write(const ClipboardContent& content) = 0;
  virtual ClipboardContent read() = 0;
};

}  // namespace qv::host
