#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qv::ui {

using HandlerId = std::uint64_t;

// Runs f; a failure goes to the unhandled-error report.
void runReporting(const std::function<void()>& f);

// Callbacks under ids, called in the order added. One removed while the list is being
// called is not called afterwards; a failing one does not stop the others.
template <class... Args>
class HandlerList {
 public:
  HandlerId add(std::function<void(Args...)> f) {
    handlers_.emplace_back(nextId_, std::make_shared<std::function<void(Args...)>>(std::move(f)));
    return nextId_++;
  }
  void remove(HandlerId id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  bool empty() const { return handlers_.empty(); }
  void callAll(Args... args) const {
    auto copy = handlers_;
    for (const auto& [id, f] : copy) {
      bool present = std::any_of(handlers_.begin(), handlers_.end(),
                                 [id = id](const auto& h) { return h.first == id; });
      if (present) runReporting([&, f = f] { (*f)(args...); });
    }
  }

 private:
  HandlerId nextId_ = 1;
  std::vector<std::pair<HandlerId, std::shared_ptr<std::function<void(Args...)>>>> handlers_;
};

}  // namespace qv::ui
