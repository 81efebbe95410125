#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_plugin/common/page_prompts.h"

namespace qv::hooks {

// A chooser answered by the window driver, for tests: an answer waits for the next request,
// a request for the next answer.
class DrivenFileChooser final : public browser_plugin::FileChooser {
 public:
  using Files = std::optional<std::vector<std::string>>;

  void choose(const browser_plugin::FileChooserRequest& request,
              std::function<void(Files)> chosen) override;
  void answer(Files files);

  // The driver's list of paths: separated by "|". Throws Error when it names none.
  static std::vector<std::string> pathList(std::string_view words);

 private:
  void settle();

  std::function<void(Files)> asked_;
  std::optional<Files> answer_;
};

}  // namespace qv::hooks
