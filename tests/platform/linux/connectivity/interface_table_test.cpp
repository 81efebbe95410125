/*
 * Follows the way from facts about one interface to the reports a listener would see. classify()
 * turns name, link type, driver kind and sysfs markers into one kind or none, InterfaceTable
 * gathers link and address updates and lists the kinds of the interfaces that count, and
 * ReportFilter holds back a report equal to the last one. The table takes its sysfs reader as a
 * function, so its tests run without real interfaces. readSysfsFacts() is tested separately, on a
 * temporary folder laid out like the kernel's.
 */
#include "platform/linux/interface_table.h"

#include <gtest/gtest.h>
// Before the kernel headers, which give way to it.
#include <net/if.h>

#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace qv::platform {
namespace {

using K = ConnectivityKind;

// An expected nullopt means that the interface has no kind at all, as for loopback, while K::other
// is a kind of its own.
struct ClassifyCase {
  InterfaceFacts facts;
  std::optional<ConnectivityKind> expected;
};

TEST(ConnectivityClassify, Table) {
  const SysfsFacts plain{};
  const SysfsFacts wireless{true, "wlan"};
  // A row gives the name, link type, driver kind, loopback flag and sysfs facts. One telling sign
  // can be enough: "corp" is a VPN though its name says nothing, "vpn-office" is one though its
  // type is Ethernet and its driver kind is empty, and "usb0" is mobile through its DEVTYPE. Plain
  // Ethernet is what remains when no such sign is found, so a new rule for names must not catch
  // "enp3s0", "veth7" or "br0".
  const std::vector<ClassifyCase> cases = {
      {{"lo", ARPHRD_LOOPBACK, "", true, plain}, std::nullopt},
      {{"lo2", ARPHRD_ETHER, "dummy", true, plain}, std::nullopt},  // IFF_LOOPBACK alone
      {{"wlp2s0", ARPHRD_ETHER, "", false, wireless}, K::wifi},
      {{"wlan0", ARPHRD_ETHER, "", false, {true, ""}}, K::wifi},  // wireless/ without DEVTYPE
      {{"mlan0", ARPHRD_ETHER, "", false, {false, "wlan"}}, K::wifi},
      {{"wwan0", ARPHRD_RAWIP, "", false, plain}, K::mobile},
      {{"wwp0s20u4", ARPHRD_ETHER, "", false, plain}, K::mobile},
      {{"rmnet_data0", ARPHRD_RAWIP, "", false, plain}, K::mobile},
      {{"cdc0", ARPHRD_ETHER, "", false, plain}, K::mobile},
      {{"usb0", ARPHRD_ETHER, "", false, {false, "wwan"}}, K::mobile},
      {{"bnep0", ARPHRD_ETHER, "", false, plain}, K::bluetooth},
      {{"pan1", ARPHRD_ETHER, "", false, {false, "bluetooth"}}, K::bluetooth},
      {{"tun0", ARPHRD_NONE, "tun", false, plain}, K::vpn},
      {{"tap3", ARPHRD_ETHER, "tun", false, plain}, K::vpn},  // tap: the same driver
      {{"wg0", ARPHRD_NONE, "wireguard", false, plain}, K::vpn},
      {{"corp", ARPHRD_NONE, "wireguard", false, plain}, K::vpn},
      {{"ppp0", ARPHRD_PPP, "", false, plain}, K::vpn},
      {{"vpn-office", ARPHRD_ETHER, "", false, plain}, K::vpn},
      {{"ipsec0", ARPHRD_VOID, "", false, plain}, K::vpn},
      {{"xfrm1", ARPHRD_NONE, "xfrm", false, plain}, K::vpn},
      {{"enp3s0", ARPHRD_ETHER, "", false, plain}, K::ethernet},
      {{"veth7", ARPHRD_ETHER, "veth", false, plain}, K::ethernet},
      {{"br0", ARPHRD_ETHER, "bridge", false, plain}, K::ethernet},
      {{"ib0", ARPHRD_INFINIBAND, "", false, plain}, K::other},
      {{"sit1", ARPHRD_SIT, "sit", false, plain}, K::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.facts.name);
    EXPECT_EQ(classify(c.facts), c.expected);
  }
}

// Builders for the updates the decoder produces.
constexpr unsigned kUp = IFF_UP | IFF_RUNNING;

rtnl::LinkUpdate link(int index, std::string name, unsigned flags = kUp,
                      std::uint16_t type = ARPHRD_ETHER, std::string kind = "") {
  return {rtnl::Change::added, index, std::move(name), flags, type, std::move(kind)};
}
// Carries no name, so the table has to find the interface by its index.
rtnl::LinkUpdate linkGone(int index) {
  return {rtnl::Change::removed, index, "", 0, 0, ""};
}

rtnl::AddressUpdate v4(int index, std::uint8_t last, std::uint8_t scope = RT_SCOPE_UNIVERSE,
                       rtnl::Change change = rtnl::Change::added) {
  return {change, index, AF_INET, 24, scope, 0, {10, 0, 0, last}, {10, 0, 0, last}};
}
// One of the two byte fields is left empty, and the cases below still expect the address to count.
// `first` makes the bytes look link-local (0xfe) or global (0x20), and the caller passes the scope
// that goes with it.
rtnl::AddressUpdate v6(int index, std::uint8_t first, std::uint8_t scope, std::uint32_t flags) {
  std::vector<std::uint8_t> bytes(16, 1);
  bytes[0] = first;
  return {rtnl::Change::added, index, AF_INET6, 64, scope, flags, {}, bytes};
}

using Update = std::variant<rtnl::LinkUpdate, rtnl::AddressUpdate>;

// Makes the kind depend on the name, so that renaming eth0 to wlan0 must turn ethernet into wifi.
SysfsFacts fakeSysfs(std::string_view name) {
  if (name.starts_with("wl")) return {true, "wlan"};
  return {};
}

// The report is taken once, after the last update, so a case checks the final state and not the
// steps on the way.
ConnectivityReport reportAfter(const std::vector<Update>& updates) {
  InterfaceTable table(fakeSysfs);
  for (const auto& u : updates) std::visit([&](const auto& x) { table.apply(x); }, u);
  return table.report();
}

struct ReportCase {
  const char* name;
  std::vector<Update> updates;
  ConnectivityReport expected;
};

TEST(InterfaceTableReport, FromInterfacesToKinds) {
  // Neither value has IFF_RUNNING. The first is a link switched off, the second one that is
  // switched on but has no carrier.
  const unsigned down = IFF_BROADCAST;
  const unsigned upNoCarrier = IFF_UP | IFF_BROADCAST;
  // An interface counts when it is up, has carrier and holds a usable address. Link-scope
  // addresses do not qualify, nor do tentative ones unless they are also optimistic. In "link
  // removed drops its addresses", index 2 comes back without an address and gives {none}: an old
  // address must not pass to a new interface with the same number. In the enumeration order case
  // the VPN arrives first but is listed last, and two Ethernet links give one entry.
  const std::vector<ReportCase> cases = {
      {"nothing known", {}, {K::none}},
      {"loopback with an address",
       {link(1, "lo", kUp | IFF_LOOPBACK, ARPHRD_LOOPBACK), v4(1, 1)},
       {K::none}},
      {"ethernet up with IPv4", {link(2, "eth0"), v4(2, 5)}, {K::ethernet}},
      {"address before its link", {v4(2, 5), link(2, "eth0")}, {K::ethernet}},
      {"ethernet down keeps its address but does not count",
       {link(2, "eth0"), v4(2, 5), link(2, "eth0", down)},
       {K::none}},
      {"up without carrier", {link(2, "eth0", upNoCarrier), v4(2, 5)}, {K::none}},
      {"no address", {link(2, "eth0")}, {K::none}},
      {"IPv4 link-scope only", {link(2, "eth0"), v4(2, 5, RT_SCOPE_LINK)}, {K::none}},
      {"IPv6 link-local only", {link(2, "eth0"), v6(2, 0xfe, RT_SCOPE_LINK, 0)}, {K::none}},
      {"IPv6 global",
       {link(2, "eth0"), v6(2, 0x20, RT_SCOPE_UNIVERSE, IFA_F_PERMANENT)},
       {K::ethernet}},
      {"IPv6 global still tentative",
       {link(2, "eth0"), v6(2, 0x20, RT_SCOPE_UNIVERSE, IFA_F_TENTATIVE)},
       {K::none}},
      {"IPv6 global after duplicate detection",
       {link(2, "eth0"), v6(2, 0x20, RT_SCOPE_UNIVERSE, IFA_F_TENTATIVE),
        v6(2, 0x20, RT_SCOPE_UNIVERSE, 0)},
       {K::ethernet}},
      {"IPv6 global tentative but optimistic",
       {link(2, "eth0"), v6(2, 0x20, RT_SCOPE_UNIVERSE, IFA_F_TENTATIVE | IFA_F_OPTIMISTIC)},
       {K::ethernet}},
      {"IPv6 duplicate detected",
       {link(2, "eth0"), v6(2, 0x20, RT_SCOPE_UNIVERSE, IFA_F_DADFAILED | IFA_F_TENTATIVE)},
       {K::none}},
      {"IPv6 deprecated still usable",
       {link(2, "eth0"), v6(2, 0x20, RT_SCOPE_UNIVERSE, IFA_F_DEPRECATED)},
       {K::ethernet}},
      {"address removed",
       {link(2, "eth0"), v4(2, 5), v4(2, 5, RT_SCOPE_UNIVERSE, rtnl::Change::removed)},
       {K::none}},
      {"one of two addresses removed",
       {link(2, "eth0"), v4(2, 5), v4(2, 6), v4(2, 5, RT_SCOPE_UNIVERSE, rtnl::Change::removed)},
       {K::ethernet}},
      {"link removed drops its addresses",
       {link(2, "eth0"), v4(2, 5), linkGone(2), link(2, "eth0")},
       {K::none}},
      {"enumeration order, each kind once",
       {link(9, "tun0", kUp, ARPHRD_NONE, "tun"), v4(9, 9), link(3, "eth1"), v4(3, 3),
        link(2, "wlan0"), v4(2, 2), link(4, "eth2"), v4(4, 4)},
       {K::wifi, K::ethernet, K::vpn}},
      {"renamed to a wireless name", {link(2, "eth0"), v4(2, 5), link(2, "wlan0")}, {K::wifi}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reportAfter(c.updates), c.expected);
  }
}

TEST(InterfaceTableReport, SysfsIsReadOncePerName) {
  // Four updates lead to two reads: changed flags reuse the facts already known for eth0, and only
  // the new name "lan" is looked up.
  std::map<std::string, int> reads;
  InterfaceTable table([&](std::string_view name) {
    ++reads[std::string(name)];
    return SysfsFacts{};
  });
  table.apply(link(2, "eth0"));
  table.apply(link(2, "eth0", IFF_UP));
  table.apply(link(2, "eth0"));
  table.apply(link(2, "lan"));
  EXPECT_EQ(reads, (std::map<std::string, int>{{"eth0", 1}, {"lan", 1}}));
}

TEST(InterfaceTableReport, SequenceOfUpdatesGivesNoDuplicateReports) {
  // What the monitor does after each batch: report the table through the filter.
  InterfaceTable table(fakeSysfs);
  ReportFilter filter;
  std::vector<ConnectivityReport> reports;
  const auto step = [&](const Update& u) {
    std::visit([&](const auto& x) { table.apply(x); }, u);
    // next() returns nothing when the report equals the last one it let through, so only changes
    // are collected.
    if (auto r = filter.next(table.report())) reports.push_back(*r);
  };
  step(link(1, "lo", kUp | IFF_LOOPBACK, ARPHRD_LOOPBACK));
  step(v4(1, 1, RT_SCOPE_HOST));
  step(link(2, "eth0", IFF_UP));
  step(v6(2, 0xfe, RT_SCOPE_LINK, IFA_F_TENTATIVE));
  step(link(2, "eth0"));
  step(v4(2, 5));
  step(v6(2, 0x20, RT_SCOPE_UNIVERSE, 0));  // a second usable address: same kinds
  step(link(3, "wlan0"));
  step(v4(3, 7));
  step(link(3, "wlan0", IFF_UP));  // wireless lost its carrier
  step(link(2, "eth0", IFF_BROADCAST));
  EXPECT_EQ(reports,
            (std::vector<ConnectivityReport>{
                {K::none}, {K::ethernet}, {K::wifi, K::ethernet}, {K::ethernet}, {K::none}}));
}

class SysfsFactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    root_ = std::filesystem::temp_directory_path() /
            ("qv-sysfs-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void dir(const std::string& rel) { std::filesystem::create_directories(root_ / rel); }
  void file(const std::string& rel, const std::string& text) {
    // Creates the interface folder first, since an ofstream does not create missing folders and
    // would fail without a sound.
    std::filesystem::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  std::filesystem::path root_;
};

TEST_F(SysfsFactsTest, ReadsWirelessMarkersAndDevType) {
  dir("wlan0/wireless");
  file("wlan0/uevent", "DEVTYPE=wlan\nINTERFACE=wlan0\nIFINDEX=3\n");
  // This interface has phy80211 but neither wireless/ nor uevent, so either folder alone must be
  // enough. The two uevent files with a DEVTYPE have it on different lines, so its position must
  // not matter.
  dir("wlp1/phy80211");
  file("wwan0/uevent", "INTERFACE=wwan0\nDEVTYPE=wwan\n");
  file("eth0/uevent", "INTERFACE=eth0\nIFINDEX=2\n");

  const auto wlan = readSysfsFacts(root_, "wlan0");
  EXPECT_TRUE(wlan.wireless);
  EXPECT_EQ(wlan.devType, "wlan");
  EXPECT_TRUE(readSysfsFacts(root_, "wlp1").wireless);
  EXPECT_EQ(readSysfsFacts(root_, "wwan0").devType, "wwan");
  const auto eth = readSysfsFacts(root_, "eth0");
  EXPECT_FALSE(eth.wireless);
  EXPECT_EQ(eth.devType, "");
  // An interface can vanish before its facts are read; that gives empty facts and not an error.
  EXPECT_FALSE(readSysfsFacts(root_, "missing").wireless);
}

TEST_F(SysfsFactsTest, NamesThatAreNotPlainFileNamesReadNothing) {
  // A name must not lead the reader out of the interface folder.
  dir("wireless");
  file("uevent", "DEVTYPE=wlan\n");
  dir("sub/wireless");
  // The root passed below is `sub`. Used as plain paths, "" and "." would find sub/wireless, and
  // ".." would find the outer wireless folder and uevent file. Empty facts therefore show that the
  // name itself was refused.
  for (const char* name : {"", ".", "..", "sub/.", "../x"}) {
    SCOPED_TRACE(name);
    const auto facts = readSysfsFacts(root_ / "sub", name);
    EXPECT_FALSE(facts.wireless);
    EXPECT_EQ(facts.devType, "");
  }
}

}  // namespace
}  // namespace qv::platform
