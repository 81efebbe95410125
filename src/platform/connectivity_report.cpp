/*
 * Puts the active kinds into one canonical form, so that a plain comparison of vectors is enough
 * to drop repeats.
 */
#include "platform/connectivity_report.h"

#include <algorithm>

namespace qv::platform {

ConnectivityReport reportOf(std::span<const ConnectivityKind> active) {
  ConnectivityReport report;
  for (auto kind : active) {
    if (kind != ConnectivityKind::none) report.push_back(kind);
  }
  // std::unique removes only neighbours, so the sort must come first: {ethernet, none, wifi,
  // ethernet} gives {wifi, ethernet}.
  std::sort(report.begin(), report.end());
  report.erase(std::unique(report.begin(), report.end()), report.end());
  if (report.empty()) report.push_back(ConnectivityKind::none);
  return report;
}

std::optional<ConnectivityReport> ReportFilter::next(ConnectivityReport report) {
  if (last_ && *last_ == report) return std::nullopt;
  last_ = report;
  return report;
}

}  // namespace qv::platform
