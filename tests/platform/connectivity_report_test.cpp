/*
 * Checks the two steps that turn raw connection kinds into reports: reportOf puts a list into one
 * fixed form, and ReportFilter drops a report equal to the one before it. The filter compares
 * order as well, so it relies on reportOf giving equal sets the same order.
 */
#include "platform/connectivity_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::platform {
namespace {

using K = ConnectivityKind;

struct ReportOfCase {
  const char* name;
  std::vector<ConnectivityKind> active;
  ConnectivityReport expected;
};

TEST(ConnectivityReportOf, KindsEachOnceInTheEnumerationsOrder) {
  // The rules together: {none, wifi, none} becomes {wifi}, since none stands only when there is no
  // other kind, and an empty list becomes {none} instead of staying empty.
  const std::vector<ReportOfCase> cases = {
      {"nothing active", {}, {K::none}},
      {"only none", {K::none, K::none}, {K::none}},
      {"none dropped beside a kind", {K::none, K::wifi, K::none}, {K::wifi}},
      {"one kind", {K::ethernet}, {K::ethernet}},
      {"repeats collapse", {K::ethernet, K::ethernet, K::ethernet}, {K::ethernet}},
      {"reverse order sorted",
       {K::other, K::satellite, K::bluetooth, K::vpn, K::mobile, K::ethernet, K::wifi},
       {K::wifi, K::ethernet, K::mobile, K::vpn, K::bluetooth, K::satellite, K::other}},
      {"interleaved repeats",
       {K::vpn, K::wifi, K::vpn, K::wifi, K::other},
       {K::wifi, K::vpn, K::other}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reportOf(c.active), c.expected);
  }
}

TEST(ConnectivityReportFilter, PassesOnlyChanges) {
  // A source's successive views; the filter lets each distinct run through once. Order counts:
  // reportOf never produces two orders of one set, so a new order is a new report.
  const std::vector<ConnectivityReport> views = {{K::none},
                                                 {K::none},
                                                 {K::ethernet},
                                                 {K::ethernet},
                                                 {K::wifi, K::ethernet},
                                                 {K::ethernet, K::wifi},
                                                 {K::none},
                                                 {K::none},
                                                 {K::ethernet}};
  // One filter sees the whole sequence, since it works by remembering what it passed last.
  ReportFilter filter;
  std::vector<ConnectivityReport> passed;
  for (const auto& v : views) {
    if (auto r = filter.next(v)) passed.push_back(*r);
  }
  // Nine views give six reports. {none} and {ethernet} pass a second time because the filter
  // compares with the latest report, not with all earlier ones.
  EXPECT_EQ(passed, (std::vector<ConnectivityReport>{{K::none},
                                                     {K::ethernet},
                                                     {K::wifi, K::ethernet},
                                                     {K::ethernet, K::wifi},
                                                     {K::none},
                                                     {K::ethernet}}));
}

TEST(ConnectivityReportFilter, FirstReportAlwaysPasses) {
  for (const auto& first : std::vector<ConnectivityReport>{{K::none}, {K::wifi, K::vpn}}) {
    // A fresh filter for each case. Even {none} must pass first, so a new filter cannot start out
    // as if {none} had been reported.
    ReportFilter filter;
    EXPECT_EQ(filter.next(first), first);
    EXPECT_EQ(filter.next(first), std::nullopt);
  }
}

}  // namespace
}  // namespace qv::platform
