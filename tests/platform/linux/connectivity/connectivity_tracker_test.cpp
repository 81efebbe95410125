/*
 * Drives the tracker with hand-made batches of decoded events, so no socket is needed. start()
 * asks for a dump of the links, the end of that dump makes handle() ask for the addresses, and
 * only after the second end may nextReport() return something, and then only when the kinds have
 * changed. Lost events and interrupted dumps lead back to the link dump. Ends and failures are
 * matched to their request by sequence number.
 */
#include "platform/linux/connectivity_tracker.h"

#include <gtest/gtest.h>

// Before the kernel headers, which give way to it.
#include <net/if.h>

#include <linux/if_arp.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>

namespace qv::platform {
namespace {

using K = ConnectivityKind;

// The 0 is the count of malformed messages; `interrupted` marks a dump that the kernel says
// changed while it was read.
rtnl::Decoded batch(std::vector<rtnl::Event> events, bool interrupted = false) {
  return {std::move(events), 0, interrupted};
}

// Passing IFF_UP without IFF_RUNNING makes a link that is switched on but has no carrier, which
// must not count as connected.
rtnl::LinkUpdate eth(int index, unsigned flags = IFF_UP | IFF_RUNNING) {
  return {rtnl::Change::added, index, "eth" + std::to_string(index), flags, ARPHRD_ETHER, ""};
}

// Gives the interface 10.0.0.<index>/24, so the index has to fit in a byte.
rtnl::AddressUpdate address(int index) {
  return {rtnl::Change::added,
          index,
          AF_INET,
          24,
          RT_SCOPE_UNIVERSE,
          0,
          {10, 0, 0, static_cast<std::uint8_t>(index)},
          {}};
}

class ConnectivityTrackerTest : public ::testing::Test {
 protected:
  // The sysfs reader knows nothing about any name, so the kind rests on the link update alone.
  ConnectivityTracker tracker{[](std::string_view) { return SysfsFacts{}; }};

  // Completes the link and address dumps begun by `links`, holding the given events.
  void finishSync(const DumpRequest& links, std::vector<rtnl::Event> linkEvents,
                  std::vector<rtnl::Event> addressEvents) {
    ASSERT_EQ(links.type, RTM_GETLINK);
    // The end marker goes in last, in the same batch, so the events before it must be applied
    // before the tracker moves on.
    linkEvents.push_back(rtnl::DumpDone{links.sequence});
    auto afterLinks = tracker.handle(batch(std::move(linkEvents)));
    ASSERT_TRUE(afterLinks.request);
    EXPECT_EQ(afterLinks.request->type, RTM_GETADDR);
    EXPECT_FALSE(tracker.nextReport()) << "reported before the addresses were read";
    addressEvents.push_back(rtnl::DumpDone{afterLinks.request->sequence});
    auto afterAddresses = tracker.handle(batch(std::move(addressEvents)));
    EXPECT_FALSE(afterAddresses.request);
  }
};

TEST_F(ConnectivityTrackerTest, ReportsOnlyOnceBothDumpsAreRead) {
  const auto links = tracker.start();
  EXPECT_FALSE(tracker.nextReport());
  finishSync(links, {eth(2)}, {address(2)});
  EXPECT_EQ(tracker.nextReport(), (ConnectivityReport{K::ethernet}));
  EXPECT_FALSE(tracker.nextReport());  // unchanged
  tracker.handle(batch({eth(2, IFF_UP)}));
  EXPECT_EQ(tracker.nextReport(), (ConnectivityReport{K::none}));
}

TEST_F(ConnectivityTrackerTest, EndsOfOtherRequestsAreIgnored) {
  const auto links = tracker.start();
  // No request has this sequence number. Neither the end nor the failure may be taken for that of
  // the running link dump, which completes normally below.
  auto outcome = tracker.handle(
      batch({rtnl::DumpDone{links.sequence + 7}, rtnl::RequestFailed{links.sequence + 7, EBUSY}}));
  EXPECT_FALSE(outcome.request);
  EXPECT_FALSE(outcome.failure);
  finishSync(links, {}, {});
  EXPECT_EQ(tracker.nextReport(), (ConnectivityReport{K::none}));
}

TEST_F(ConnectivityTrackerTest, RefusedDumpEndsTheWatch) {
  const auto links = tracker.start();
  auto outcome = tracker.handle(batch({rtnl::RequestFailed{links.sequence, EPERM}}));
  EXPECT_EQ(outcome.failure, EPERM);
  EXPECT_FALSE(tracker.nextReport());
}

TEST_F(ConnectivityTrackerTest, LostEventsWhileWatchingReadEverythingAgain) {
  finishSync(tracker.start(), {eth(2)}, {address(2)});
  ASSERT_EQ(tracker.nextReport(), (ConnectivityReport{K::ethernet}));

  const auto again = tracker.lostEvents();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->type, RTM_GETLINK);
  // Arrives while the tables are being read again, so it must not lead to a report yet.
  tracker.handle(batch({eth(3)}));
  EXPECT_FALSE(tracker.nextReport()) << "reported a table it cannot trust";
  // The same state as before the loss: no repeated report. What changed is reported.
  finishSync(*again, {eth(2)}, {address(2)});
  EXPECT_FALSE(tracker.nextReport());
  const auto third = tracker.lostEvents();
  ASSERT_TRUE(third);
  // This time the link has lost its carrier between the two readings, so the second reading does
  // differ and is reported.
  finishSync(*third, {eth(2, IFF_UP)}, {address(2)});
  EXPECT_EQ(tracker.nextReport(), (ConnectivityReport{K::none}));
}

TEST_F(ConnectivityTrackerTest, LossDuringADumpRestartsWhenItEnds) {
  const auto links = tracker.start();
  EXPECT_FALSE(tracker.lostEvents()) << "a second dump while one runs would be refused";
  // The loss was only remembered above, as no request could be sent then. The end of the link dump
  // is the first chance to start over.
  auto outcome = tracker.handle(batch({eth(2), rtnl::DumpDone{links.sequence}}));
  ASSERT_TRUE(outcome.request);
  EXPECT_EQ(outcome.request->type, RTM_GETLINK);  // from the start, not on to addresses
  EXPECT_NE(outcome.request->sequence, links.sequence);
  finishSync(*outcome.request, {eth(2)}, {address(2)});
  EXPECT_EQ(tracker.nextReport(), (ConnectivityReport{K::ethernet}));
}

TEST_F(ConnectivityTrackerTest, InterruptedDumpIsReadAgain) {
  const auto links = tracker.start();
  auto afterLinks = tracker.handle(batch({eth(2), rtnl::DumpDone{links.sequence}}));
  ASSERT_TRUE(afterLinks.request);
  // Only the address dump is marked as interrupted, yet the links are read again as well, under a
  // new request.
  auto afterAddresses = tracker.handle(
      batch({address(2), rtnl::DumpDone{afterLinks.request->sequence}}, /*interrupted=*/true));
  ASSERT_TRUE(afterAddresses.request);
  EXPECT_EQ(afterAddresses.request->type, RTM_GETLINK);
  EXPECT_FALSE(tracker.nextReport());
  finishSync(*afterAddresses.request, {eth(2)}, {address(2)});
  EXPECT_EQ(tracker.nextReport(), (ConnectivityReport{K::ethernet}));
}

TEST_F(ConnectivityTrackerTest, NotificationsDuringTheDumpsCount) {
  const auto links = tracker.start();
  // The address arrives during the link dump and must survive the step to the address dump. The
  // link then loses its carrier during the address dump, and this newer state wins over the one
  // read earlier, which gives {none}.
  finishSync(links, {eth(2), address(2)}, {eth(2, IFF_UP)});
  EXPECT_EQ(tracker.nextReport(), (ConnectivityReport{K::none}));
}

}  // namespace
}  // namespace qv::platform
