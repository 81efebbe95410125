/*
 * Converts the browser protocol's enumerations to wire numbers, from indices and to text. The name
 * tables stand in the order of their enumerations, so a table's length bounds fromIndex() and its
 * entries feed textForm(). An index outside a table gives nothing, web error statuses included,
 * which leaves the caller to decide what it means. WebviewPointerEventKind has gaps in its
 * numbers, so its text comes from a switch.
 */
#include "shell/browser_control/enums.h"

#include <array>
#include <string_view>

namespace qv::shell {
namespace {

constexpr std::array<std::string_view, 4> kPointerButtonNames = {"none", "primary", "secondary",
                                                                 "tertiary"};
constexpr std::array<std::string_view, 3> kLoadingStateNames = {"none", "loading",
                                                                "navigationCompleted"};
// The order must match WebErrorStatus in the header, where the numbers are implicit: a name
// inserted in only one of the two would shift the text of those after it.
constexpr std::array<std::string_view, 19> kWebErrorStatusNames = {
    "unknown",
    "certificateCommonNameIsIncorrect",
    "certificateExpired",
    "clientCertificateContainsErrors",
    "certificateRevoked",
    "certificateIsInvalid",
    "serverUnreachable",
    "timeout",
    "errorHttpInvalidServerResponse",
    "connectionAborted",
    "connectionReset",
    "disconnected",
    "cannotConnect",
    "hostNameNotResolved",
    "operationCanceled",
    "redirectFailed",
    "unexpectedError",
    "validAuthenticationCredentialsRequired",
    "validProxyAuthenticationRequired",
};
constexpr std::array<std::string_view, 3> kDownloadEventKindNames = {"started", "inProgress",
                                                                     "completed"};

template <class Enum, std::size_t N>
std::optional<Enum> fromIndex(std::int64_t index, const std::array<std::string_view, N>&) {
  // With three loading states 0 to 2 pass, while 3 and -1 give nothing, so the cast is reached
  // only with a number that has a value.
  if (index < 0 || index >= static_cast<std::int64_t>(N)) return std::nullopt;
  return static_cast<Enum>(index);
}

template <std::size_t N>
std::string textForm(std::string_view enumName, const std::array<std::string_view, N>& names,
                     std::size_t index) {
  std::string out(enumName);
  out += '.';
  // timeout is 7, so names[7] completes "WebErrorStatus.timeout"; an index past the table makes
  // at() throw std::out_of_range.
  out += names.at(index);
  return out;
}

}  // namespace

std::int64_t wireNumber(PointerButton button) {
  return static_cast<std::int64_t>(button);
}
// down, up and update travel as 1, 4 and 5, the values set in the header, not as positions.
std::int64_t wireNumber(WebviewPointerEventKind kind) {
  return static_cast<std::int64_t>(kind);
}

std::optional<LoadingState> loadingStateFromIndex(std::int64_t index) {
  return fromIndex<LoadingState>(index, kLoadingStateNames);
}
std::optional<WebErrorStatus> webErrorStatusFromIndex(std::int64_t index) {
  return fromIndex<WebErrorStatus>(index, kWebErrorStatusNames);
}
std::optional<WebviewDownloadEventKind> downloadEventKindFromIndex(std::int64_t index) {
  return fromIndex<WebviewDownloadEventKind>(index, kDownloadEventKindNames);
}

std::string toString(PointerButton value) {
  return textForm("PointerButton", kPointerButtonNames, static_cast<std::size_t>(value));
}

std::string toString(WebviewPointerEventKind value) {
  std::string out = "WebviewPointerEventKind.";
  switch (value) {
    case WebviewPointerEventKind::down:
      return out + "down";
    case WebviewPointerEventKind::up:
      return out + "up";
    case WebviewPointerEventKind::update:
      return out + "update";
  }
  // No enumerator gets here; a value cast from 3 would read "WebviewPointerEventKind.3".
  return out + std::to_string(static_cast<int>(value));
}

std::string toString(LoadingState value) {
  return textForm("LoadingState", kLoadingStateNames, static_cast<std::size_t>(value));
}
std::string toString(WebErrorStatus value) {
  return textForm("WebErrorStatus", kWebErrorStatusNames, static_cast<std::size_t>(value));
}
std::string toString(WebviewDownloadEventKind value) {
  return textForm("WebviewDownloadEventKind", kDownloadEventKindNames,
                  static_cast<std::size_t>(value));
}

}  // namespace qv::shell
