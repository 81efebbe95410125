#pragma once

// What the shell and its file-dialog program say to each other: the request on the program's
// command line, the chosen paths on its output (each ended by NUL) and the answer in its exit
// status. The program shows Qt's own file dialog, for desktops without a file-chooser portal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/qt/portal_file_chooser.h"

namespace qv::desktop {

inline constexpr char kFileDialogProgram[] = "quorvane-file-dialog";

// Exit statuses of the program.
inline constexpr int kFilesChosen = 0;
inline constexpr int kDialogCancelled = 1;
inline constexpr int kBadDialogRequest = 2;

struct FileDialogRequest {
  FileChoice choice;
  // The window the dialog belongs to, as the windowing system names it; none when unknown.
  std::optional<unsigned long long> parentWindow;
};

std::vector<std::string> fileDialogArguments(const FileDialogRequest& request);
// The program's side; throws Error naming what is wrong.
FileDialogRequest parseFileDialogArguments(const std::vector<std::string>& arguments);

std::string chosenFilesOutput(const std::vector<std::string>& paths);
// The chosen paths for the program's exit status and output; anything but chosen absolute
// paths, each ended by NUL, is a cancel.
ChosenFiles parseChosenFiles(int exitStatus, std::string_view output);

}  // namespace qv::desktop
