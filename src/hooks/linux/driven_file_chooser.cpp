/*
 * Pairs one request with one answer in either order: both sides store their half and call settle,
 * which waits until the two are there.
 */
#include "hooks/linux/driven_file_chooser.h"

#include <utility>

#include "toolkit/runtime/errors.h"

namespace qv::hooks {

void DrivenFileChooser::choose(const browser_plugin::FileChooserRequest&,
                               std::function<void(Files)> chosen) {
  asked_ = std::move(chosen);
  settle();
}

void DrivenFileChooser::answer(Files files) {
  answer_ = std::move(files);
  settle();
}

void DrivenFileChooser::settle() {
  // A cancel is an answer that holds no files, so it passes this test too.
  if (!asked_ || !answer_) return;
  // Both halves are cleared before the call, so a callback that asks again waits for a new answer.
  auto asked = std::exchange(asked_, nullptr);
  auto files = std::move(*answer_);
  answer_.reset();
  asked(std::move(files));
}

std::vector<std::string> DrivenFileChooser::pathList(std::string_view words) {
  std::vector<std::string> paths;
  while (!words.empty()) {
    auto bar = words.find('|');
    std::string_view path = words.substr(0, bar);
    if (!path.empty()) paths.emplace_back(path);
    words = bar == std::string_view::npos ? std::string_view{} : words.substr(bar + 1);
  }
  if (paths.empty()) throw Error("name the files, separated by |");
  return paths;
}

}  // namespace qv::hooks
