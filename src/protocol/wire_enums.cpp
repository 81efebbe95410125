/*
 * Turns wire numbers into enumeration values, and values into text. The name tables follow their
 * enumerations' numbers, so a table's length bounds fromNumber() and its entries feed textForm().
 * WebviewPointerEventKind has gaps in its numbering and goes through switches instead. A number
 * without a value gives nothing, except that web error statuses fall back to unknown and popup
 * policies to deny.
 */
#include "protocol/wire_enums.h"

#include <algorithm>
#include <array>

#include "toolkit/graphics/mouse_cursor.h"

namespace qv::protocol {
namespace {

// A name's position is its value's number, so a new button needs its entry at the matching place.
constexpr std::array<std::string_view, 4> kPointerButtonNames = {"none", "primary", "secondary",
                                                                 "tertiary"};
constexpr std::array<std::string_view, 3> kLoadingStateNames = {"none", "loading",
                                                                "navigationCompleted"};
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

// For the enumerations numbered 0 to N-1.
template <class Enum, std::size_t N>
std::optional<Enum> fromNumber(std::int64_t number, const std::array<std::string_view, N>&) {
  // The array only lends its length: with three loading states, 2 gives navigationCompleted, while
  // 3 and -1 give nothing.
  if (number < 0 || number >= static_cast<std::int64_t>(N)) return std::nullopt;
  return static_cast<Enum>(number);
}

// Joins the two names around a point: primary is 1, so names[1] makes "PointerButton.primary". A
// value cast from a number past the table makes at() throw std::out_of_range.
template <class Enum, std::size_t N>
std::string textForm(std::string_view enumName, const std::array<std::string_view, N>& names,
                     Enum value) {
  std::string out(enumName);
  out += '.';
  out += names.at(static_cast<std::size_t>(value));
  return out;
}

}  // namespace

std::optional<PointerButton> pointerButtonFromNumber(std::int64_t number) {
  return fromNumber<PointerButton>(number, kPointerButtonNames);
}

std::optional<WebviewPointerEventKind> pointerEventKindFromNumber(std::int64_t number) {
  switch (number) {
    case 1:
      return WebviewPointerEventKind::down;
    case 4:
      return WebviewPointerEventKind::up;
    case 5:
      return WebviewPointerEventKind::update;
    default:
      return std::nullopt;
  }
}

std::optional<LoadingState> loadingStateFromNumber(std::int64_t number) {
  return fromNumber<LoadingState>(number, kLoadingStateNames);
}

std::optional<WebviewDownloadEventKind> downloadEventKindFromNumber(std::int64_t number) {
  return fromNumber<WebviewDownloadEventKind>(number, kDownloadEventKindNames);
}

WebErrorStatus webErrorStatusFromNumber(std::int64_t number) {
  // The table ends at 18, so 19 comes back as unknown and cannot be told from a reported 0.
  return fromNumber<WebErrorStatus>(number, kWebErrorStatusNames).value_or(WebErrorStatus::unknown);
}

PopupPolicy popupPolicyFromNumber(std::int64_t number) {
  // The bound is sameView, 2: number 3 takes the fallback, which is also its own value. A policy
  // numbered above 3 would need this test changed.
  if (number < 0 || number > wireNumber(PopupPolicy::sameView)) return PopupPolicy::deny;
  return static_cast<PopupPolicy>(number);
}

std::string toString(PointerButton value) {
  return textForm("PointerButton", kPointerButtonNames, value);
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
  // Reached only by a value that is no enumerator: one cast from 2 gives
  // "WebviewPointerEventKind.2".
  return out + std::to_string(static_cast<int>(value));
}

std::string toString(LoadingState value) {
  return textForm("LoadingState", kLoadingStateNames, value);
}

std::string toString(WebErrorStatus value) {
  return textForm("WebErrorStatus", kWebErrorStatusNames, value);
}

std::string toString(WebviewDownloadEventKind value) {
  return textForm("WebviewDownloadEventKind", kDownloadEventKindNames, value);
}

// The result views the table or the fallback constant, not the argument's text, so it may outlive
// `name`.
std::string_view knownCursorName(std::string_view name) {
  const auto& names = graphics::kMouseCursorNames;
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? kFallbackCursor : *it;
}

}  // namespace qv::protocol
