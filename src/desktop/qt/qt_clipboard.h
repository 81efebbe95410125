#pragma once

#include "host/clipboard.h"

namespace qv::desktop {

// The desktop's clipboard through Qt: text, and HTML when there is some. UI thread only.
class QtClipboard final : public host::Clipboard {
 public:
  void write(const host::ClipboardContent& content) override;
  host::ClipboardContent read() override;
};

}  // namespace qv::desktop
