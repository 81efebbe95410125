/*
 * Holds both directions of the talk between the shell and its file-dialog program. The shell
 * writes a request with fileDialogArguments and the program reads it with
 * parseFileDialogArguments; the paths travel back through chosenFilesOutput and parseChosenFiles.
 * Both sides of the request share kModes, so a mode's word is spelled in one place. Bad arguments
 * throw, while a bad answer counts as a cancel.
 */
#include "desktop/qt/file_dialog_protocol.h"

#include <charconv>

#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

struct ModeName {
  FileChoiceMode mode;
  std::string_view name;
};
constexpr ModeName kModes[] = {{FileChoiceMode::openOne, "one"},
                               {FileChoiceMode::openMany, "many"},
                               {FileChoiceMode::folder, "folder"}};

}  // namespace

std::vector<std::string> fileDialogArguments(const FileDialogRequest& request) {
  std::vector<std::string> args;
  for (const auto& m : kModes) {
    // This assigns the whole list, so it has to run before the other flags are appended. A request
    // for several PDFs gives --mode many --accept .pdf.
    if (m.mode == request.choice.mode) args = {"--mode", std::string(m.name)};
  }
  for (const auto& accepted : request.choice.accept) {
    args.push_back("--accept");
    args.push_back(accepted);
  }
  if (request.parentWindow) {
    args.push_back("--parent");
    args.push_back(std::to_string(*request.parentWindow));
  }
  return args;
}

FileDialogRequest parseFileDialogArguments(const std::vector<std::string>& arguments) {
  FileDialogRequest request;
  bool moded = false;
  // Arguments are read in pairs of flag and value, so a flag left alone at the end is an error.
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& flag = arguments[i];
    if (i + 1 >= arguments.size()) throw Error(flag + " needs a value");
    const std::string& value = arguments[i + 1];
    if (flag == "--mode") {
      // Cleared for each --mode, so an earlier good one cannot cover for an unknown word; of
      // several good ones the last counts.
      moded = false;
      for (const auto& m : kModes) {
        if (m.name == value) {
          request.choice.mode = m.mode;
          moded = true;
        }
      }
      if (!moded) throw Error("unknown mode '" + value + "'");
    } else if (flag == "--accept") {
      if (value.empty()) throw Error("an empty accept entry");
      request.choice.accept.push_back(value);
    } else if (flag == "--parent") {
      unsigned long long id = 0;
      auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), id);
      // from_chars stops at the first character that is no digit, so the end is compared too:
      // "12x" is refused, as are an empty value and a number too large.
      if (failed != std::errc() || end != value.data() + value.size()) {
        throw Error("the parent window '" + value + "' is not a number");
      }
      request.parentWindow = id;
    } else {
      throw Error("unknown argument '" + flag + "'");
    }
  }
  if (!moded) throw Error("--mode is needed");
  return request;
}

std::string chosenFilesOutput(const std::vector<std::string>& paths) {
  std::string out;
  for (const auto& p : paths) {
    out += p;
    out += '\0';
  }
  return out;
}

ChosenFiles parseChosenFiles(int exitStatus, std::string_view output) {
  // The closing NUL checked here means each find below succeeds, so `end` is never npos. An empty
  // list of paths is written as empty output and therefore reads back as a cancel.
  if (exitStatus != kFilesChosen || output.empty() || output.back() != '\0') return std::nullopt;
  std::vector<std::string> paths;
  while (!output.empty()) {
    const auto end = output.find('\0');
    const std::string_view path = output.substr(0, end);
    // One relative or empty path rejects the whole answer, including paths already read.
    if (path.empty() || path.front() != '/') return std::nullopt;
    paths.emplace_back(path);
    // For /a NUL /b NUL, `end` is 2 each time and three characters are removed, which leaves
    // nothing after two rounds.
    output.remove_prefix(end + 1);
  }
  return paths;
}

}  // namespace qv::desktop
