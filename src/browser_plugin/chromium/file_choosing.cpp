/*
 * Answers a page's file input through the desktop's chooser. opened() checks the event and starts
 * ask(), which resolves the node, reads its attributes, waits for the user, and then sets the
 * files or sends a cancel event. The number in document_ ties these steps together: ask()
 * remembers it at the start and gives up after a wait if it has changed or the object is gone.
 */
#include "browser_plugin/chromium/file_choosing.h"

#include <algorithm>
#include <cctype>

#include "browser_plugin/chromium/json_fields.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {
namespace {

// String() and !! turn whatever the element holds into a plain string and boolean, which is what
// the fields are read as later.
constexpr const char* kReadInput =
    "function() { return { accept: String(this.accept || ''), directory: !!this.webkitdirectory }; "
    "}";
constexpr const char* kCancelInput =
    "function() { this.dispatchEvent(new Event('cancel', { bubbles: true })); }";

// Built outside the coroutine: GCC 12 miscompiles braced JSON with text in a coroutine frame.
json resolveParams(std::int64_t backendNodeId) {
  return {{"backendNodeId", backendNodeId}};
}
json callParams(const std::string& objectId, const char* function) {
  return {{"objectId", objectId}, {"functionDeclaration", function}, {"returnByValue", true}};
}
json filesParams(const std::vector<std::string>& files, std::int64_t backendNodeId) {
  return {{"files", files}, {"backendNodeId", backendNodeId}};
}

}  // namespace

FileChoosing::FileChoosing(FileChooser* chooser, Call call)
    : chooser_(chooser), call_(std::move(call)) {}

FileChoosing::~FileChoosing() {
  // Requests still waiting see a changed number, or no number at all, and stop.
  ++*document_;
}

std::vector<std::string> FileChoosing::acceptList(const std::string& accept) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= accept.size()) {
    auto comma = accept.find(',', start);
    std::string entry = accept.substr(start, comma == std::string::npos ? comma : comma - start);
    auto first = entry.find_first_not_of(" \t\r\n");
    auto last = entry.find_last_not_of(" \t\r\n");
    if (first != std::string::npos) {
      entry = entry.substr(first, last - first + 1);
      std::transform(entry.begin(), entry.end(), entry.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      out.push_back(entry);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

void FileChoosing::opened(const json& params) {
  auto node = intField(params, "backendNodeId");
  auto mode = stringField(params, "mode");
  if (!chooser_ || !node || !mode || (*mode != "selectSingle" && *mode != "selectMultiple")) {
    runtime::log("a file chooser request that does not decode was dropped");
    return;
  }
  ask(*node, *mode)
      .then([] {},
            [](std::exception_ptr e) { runtime::log("file choosing failed: ", textForm(e)); });
}

runtime::Pending<void> FileChoosing::ask(std::int64_t backendNodeId, std::string mode) {
  // The members needed later are copied before the first wait, because this object may be
  // destroyed during it. The weak pointer lets stillHere() notice that without keeping the counter
  // alive.
  std::weak_ptr<int> document = document_;
  const int mine = *document_;
  auto call = call_;
  auto chooser = chooser_;
  auto resolving = call("DOM.resolveNode", resolveParams(backendNodeId));
  json resolved = co_await std::move(resolving);
  auto stillHere = [document, mine] {
    auto now = document.lock();
    return now && *now == mine;
  };
  if (!stillHere()) co_return;
  auto objectId = stringField(objectField(resolved, "object"), "objectId");
  // Thrown errors end in the log line that opened() attached.
  if (!objectId) throw Error("the file input was not found");
  auto reading = call("Runtime.callFunctionOn", callParams(*objectId, kReadInput));
  json read = co_await std::move(reading);
  if (!stillHere()) co_return;
  const json& value = objectField(objectField(read, "result"), "value");
  FileChooserRequest request;
  request.mode = mode == "selectMultiple" ? ChooserMode::openMany : ChooserMode::openOne;
  // A folder wish wins over single or multiple selection.
  if (boolField(value, "directory").value_or(false)) request.mode = ChooserMode::folder;
  request.accept = acceptList(stringField(value, "accept").value_or(""));
  runtime::Completer<std::optional<std::vector<std::string>>> answered;
  // The callback owns a copy of the completer, so the answer may come long after choose() returns.
  chooser->choose(request, [answered](std::optional<std::vector<std::string>> files) mutable {
    answered.complete(std::move(files));
  });
  auto waiting = answered.pending();
  auto files = co_await std::move(waiting);
  // The page went on without its answer: the input it asked for is gone.
  if (!stillHere()) co_return;
  // No answer and an empty list are both treated as a cancel.
  if (files && !files->empty()) {
    auto setting = call("DOM.setFileInputFiles", filesParams(*files, backendNodeId));
    co_await std::move(setting);
  } else {
    auto cancelling = call("Runtime.callFunctionOn", callParams(*objectId, kCancelInput));
    co_await std::move(cancelling);
  }
}

}  // namespace qv::browser_plugin
