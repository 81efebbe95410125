/*
 * Tests decode(), which turns a datagram of netlink bytes into events, on datagrams built by hand
 * from the kernel's structs. The builders nest: a body struct and its attributes are joined by
 * cat(), and message() puts a header with the total length in front. A message that breaks a rule
 * is dropped whole and counted as malformed, one that is of no interest is dropped without being
 * counted, and the others give events in their order. The last tests go through a table of broken
 * messages and cut a valid datagram at every length.
 */
#include "platform/linux/rtnetlink.h"

#include <gtest/gtest.h>
// Before the kernel headers, which give way to it.
#include <net/if.h>

#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qv::platform::rtnl {
namespace {

using Bytes = std::vector<std::byte>;

// Copies the bytes as they lie in memory, which suits netlink as it uses the machine's own byte
// order. T must be trivially copyable.
template <class T>
Bytes raw(const T& value) {
  Bytes out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

// Includes the closing NUL, without which the decoder refuses a name: "eth0" gives 5 bytes.
Bytes text(const std::string& s) {
  Bytes out(s.size() + 1);
  std::memcpy(out.data(), s.c_str(), s.size() + 1);
  return out;
}

// Netlink aligns messages and attributes to 4 bytes. A size that is already a multiple of 4 stays
// as it is.
void pad(Bytes& b) {
  while (b.size() % 4 != 0) b.push_back(std::byte{0});
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The length in the header leaves out the padding: text("e") has 2 bytes, so the header says 6
// while the attribute takes up 8.
Bytes attr(std::uint16_t type, const Bytes& payload) {
  rtattr header{static_cast<unsigned short>(sizeof(rtattr) + payload.size()), type};
  Bytes out = cat({raw(header), payload});
  pad(out);
  return out;
}

// As with attributes, nlmsg_len does not count the padding added at the end. The parameters take
// seq before flags, the other way round from the struct.
Bytes message(std::uint16_t type, const Bytes& body, std::uint32_t seq = 0,
              std::uint16_t flags = 0) {
  nlmsghdr header{static_cast<std::uint32_t>(sizeof(nlmsghdr) + body.size()), type, flags, seq, 0};
  Bytes out = cat({raw(header), body});
  pad(out);
  return out;
}

// AF_UNSPEC marks an ordinary link message; AF_BRIDGE marks a note about a bridge port, which is
// to be ignored.
Bytes linkBody(int index, unsigned flags, std::uint16_t type = ARPHRD_ETHER,
               unsigned char family = AF_UNSPEC) {
  ifinfomsg info{};
  info.ifi_family = family;
  info.ifi_index = index;
  info.ifi_flags = flags;
  info.ifi_type = type;
  return raw(info);
}

// The header has room for only 8 bits of flags. Higher flags need the separate IFA_FLAGS
// attribute.
Bytes addressBody(unsigned char family, int index, unsigned char prefix, unsigned char scope,
                  unsigned char flags = 0) {
  ifaddrmsg info{};
  info.ifa_family = family;
  info.ifa_prefixlen = prefix;
  info.ifa_flags = flags;
  info.ifa_scope = scope;
  info.ifa_index = static_cast<unsigned>(index);
  return raw(info);
}

Decoded decodeBytes(const Bytes& b) {
  return decode(std::span<const std::byte>(b));
}

TEST(RtnetlinkDecode, NewLinkCarriesIndexNameFlagsTypeAndKind) {
  const unsigned flags = IFF_UP | IFF_RUNNING | IFF_BROADCAST;
  // NLA_F_NESTED is a bit set in the attribute's type field, so the decoder must mask it off
  // before it compares types. The truncation test below sends the same attribute without the bit.
  auto d = decodeBytes(message(
      RTM_NEWLINK, cat({linkBody(7, flags), attr(IFLA_IFNAME, text("qv0")),
                        attr(IFLA_LINKINFO | NLA_F_NESTED, attr(IFLA_INFO_KIND, text("veth")))})));
  ASSERT_EQ(d.malformed, 0u);
  ASSERT_EQ(d.events.size(), 1u);
  const auto& link = std::get<LinkUpdate>(d.events[0]);
  EXPECT_EQ(link.change, Change::added);
  EXPECT_EQ(link.index, 7);
  EXPECT_EQ(link.name, "qv0");
  EXPECT_EQ(link.flags, flags);
  EXPECT_EQ(link.type, ARPHRD_ETHER);
  EXPECT_EQ(link.kind, "veth");
}

TEST(RtnetlinkDecode, DelLinkNeedsOnlyTheIndex) {
  // No name is sent here, although a new link without a name counts as malformed.
  auto d = decodeBytes(message(RTM_DELLINK, linkBody(4, 0)));
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(std::get<LinkUpdate>(d.events[0]).change, Change::removed);
  EXPECT_EQ(std::get<LinkUpdate>(d.events[0]).index, 4);
}

TEST(RtnetlinkDecode, BridgePortNotesAreNotLinkChanges) {
  // A port leaving its bridge must not read as the interface going away.
  auto d = decodeBytes(message(RTM_DELLINK, cat({linkBody(4, IFF_UP, ARPHRD_ETHER, AF_BRIDGE),
                                                 attr(IFLA_IFNAME, text("p"))})));
  EXPECT_TRUE(d.events.empty());
  EXPECT_EQ(d.malformed, 0u);
}

TEST(RtnetlinkDecode, Ipv4AddressWithFullFlagWord) {
  // The header byte and the attribute hold different flags, so the result shows that the attribute
  // replaces the byte and is not merged with it. IFA_F_NOPREFIXROUTE would not even fit in the
  // byte. The two addresses differ as well, so swapped fields would be noticed.
  auto d = decodeBytes(message(
      RTM_NEWADDR,
      cat({addressBody(AF_INET, 3, 24, RT_SCOPE_UNIVERSE, IFA_F_PERMANENT),
           attr(IFA_ADDRESS, Bytes{std::byte{10}, std::byte{0}, std::byte{0}, std::byte{2}}),
           attr(IFA_LOCAL, Bytes{std::byte{10}, std::byte{0}, std::byte{0}, std::byte{1}}),
           attr(IFA_FLAGS, raw<std::uint32_t>(IFA_F_NOPREFIXROUTE))})));
  ASSERT_EQ(d.malformed, 0u);
  ASSERT_EQ(d.events.size(), 1u);
  const auto& a = std::get<AddressUpdate>(d.events[0]);
  EXPECT_EQ(a.change, Change::added);
  EXPECT_EQ(a.index, 3);
  EXPECT_EQ(a.family, AF_INET);
  EXPECT_EQ(a.prefixLength, 24);
  EXPECT_EQ(a.scope, RT_SCOPE_UNIVERSE);
  EXPECT_EQ(a.flags, IFA_F_NOPREFIXROUTE);  // the attribute wins over the header byte
  EXPECT_EQ(a.local, (std::vector<std::uint8_t>{10, 0, 0, 1}));
  EXPECT_EQ(a.address, (std::vector<std::uint8_t>{10, 0, 0, 2}));
}

TEST(RtnetlinkDecode, SeveralMessagesInOrderWithDumpEndAndRefusal) {
  Bytes v6(16, std::byte{0x20});
  // Netlink carries errors as negative errno values; the decoder hands them on as positive ones.
  const int busy = -EBUSY;
  const int ok = 0;
  auto d = decodeBytes(cat({
      message(RTM_DELADDR,
              cat({addressBody(AF_INET6, 2, 64, RT_SCOPE_UNIVERSE), attr(IFA_ADDRESS, v6)})),
      message(NLMSG_ERROR, raw(ok), 5),  // an acknowledgement: nothing to report
      message(NLMSG_DONE, raw(ok), 8, NLM_F_MULTI),
      message(NLMSG_ERROR, raw(busy), 9),
  }));
  EXPECT_EQ(d.malformed, 0u);
  EXPECT_FALSE(d.dumpInterrupted);
  // Four messages but three events: the acknowledgement leaves none, so the dump's end is
  // events[1]. The sequence numbers 8 and 9 must come through, as they tell which request an
  // answer belongs to.
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_EQ(std::get<AddressUpdate>(d.events[0]).change, Change::removed);
  EXPECT_EQ(std::get<AddressUpdate>(d.events[0]).family, AF_INET6);
  EXPECT_EQ(std::get<DumpDone>(d.events[1]).sequence, 8u);
  EXPECT_EQ(std::get<RequestFailed>(d.events[2]).sequence, 9u);
  EXPECT_EQ(std::get<RequestFailed>(d.events[2]).error, EBUSY);
}

TEST(RtnetlinkDecode, FailedDumpEndIsARefusal) {
  // A dump can end with an error code in its end message. That must not pass for a DumpDone, or a
  // partial dump would be taken as complete.
  const int result = -EINTR;
  auto d = decodeBytes(message(NLMSG_DONE, raw(result), 3));
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(std::get<RequestFailed>(d.events[0]).error, EINTR);
}

TEST(RtnetlinkDecode, InterruptedDumpIsFlagged) {
  // The mark is a flag bit in the message header, and the result holds it once for the whole
  // datagram.
  auto d = decodeBytes(message(NLMSG_DONE, {}, 3, NLM_F_MULTI | NLM_F_DUMP_INTR));
  EXPECT_TRUE(d.dumpInterrupted);
}

TEST(RtnetlinkDecode, ReadsFromAnUnalignedBufferAndUnpaddedEnd) {
  Bytes m = message(RTM_NEWLINK, cat({linkBody(2, IFF_UP), attr(IFLA_IFNAME, text("e"))}));
  // One byte in front moves the headers off their natural alignment, so the decoder has to copy
  // them out and cannot read them through cast pointers.
  Bytes shifted = cat({Bytes{std::byte{0xff}}, m});
  auto d = decode(std::span<const std::byte>(shifted).subspan(1));
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(std::get<LinkUpdate>(d.events[0]).name, "e");

  // The kernel pads, but the last message of a datagram may end without padding.
  rtattr name{static_cast<unsigned short>(sizeof(rtattr) + 3), IFLA_IFNAME};
  // Joined without attr(), which would pad. The sizes are 16 for the message header, 16 for the
  // link body, 4 for the attribute header and 3 for "ab" with its NUL: 39 in all, which is also
  // what nlmsg_len says.
  Bytes unpadded = message(RTM_NEWLINK, cat({linkBody(2, 0), raw(name), text("ab")}));
  unpadded.pop_back();  // message() padded 39 bytes to 40
  auto u = decodeBytes(unpadded);
  EXPECT_EQ(u.malformed, 0u);
  ASSERT_EQ(u.events.size(), 1u);
  EXPECT_EQ(std::get<LinkUpdate>(u.events[0]).name, "ab");
}

struct MalformedCase {
  const char* name;
  Bytes datagram;
  std::size_t events;  // still decoded around the bad message
  std::size_t malformed;
};

std::vector<MalformedCase> malformedCases() {
  const Bytes v4{std::byte{10}, std::byte{0}, std::byte{0}, std::byte{1}};
  const Bytes good = message(RTM_NEWLINK, cat({linkBody(2, IFF_UP), attr(IFLA_IFNAME, text("e"))}));
  // The true length is 40 and fits in one byte, so on a little-endian machine overwriting byte 0
  // changes the whole length field. The attribute lengths below are altered in the same way.
  Bytes tooShortLength = good;
  tooShortLength[0] = std::byte{8};  // nlmsg_len smaller than the header
  Bytes tooLongLength = good;
  tooLongLength[0] = std::byte{200};  // beyond the datagram
  Bytes badAttrLength = message(RTM_NEWLINK, cat({linkBody(2, 0), attr(IFLA_IFNAME, text("e"))}));
  badAttrLength[sizeof(nlmsghdr) + sizeof(ifinfomsg)] = std::byte{2};  // rta_len < header
  // The attribute claims 40 bytes where only 8 are left in the message.
  Bytes longAttr = message(RTM_NEWLINK, cat({linkBody(2, 0), attr(IFLA_IFNAME, text("e"))}));
  longAttr[sizeof(nlmsghdr) + sizeof(ifinfomsg)] = std::byte{40};  // rta_len past the message
  Bytes noNul{std::byte{'e'}, std::byte{'t'}, std::byte{'h'}, std::byte{'0'}};
  // The outer attribute is well formed, but the inner one claims 9 bytes and only its 4-byte
  // header is there.
  Bytes nestedBad =
      attr(IFLA_LINKINFO, Bytes{std::byte{9}, std::byte{0}, std::byte{1}, std::byte{0}});
  const int positive = 5;
  // The smallest int has no positive counterpart, so negating it like an ordinary error code would
  // overflow. It must be refused first.
  const int notAnErrno = std::numeric_limits<int>::min();

  // Several rows sit just past a limit: the long name has 16 letters, 17 bytes with its NUL, where
  // an interface name may take 16, and an IPv4 prefix of 33 is one over 32. A bad message with a
  // sound length field can be stepped over, so the good one after it still counts. The last two
  // rows expect zero malformed: another address family or message type is not an error.
  return {
      {"short header", Bytes(10), 0, 1},
      {"length below header", tooShortLength, 0, 1},
      {"length past datagram", tooLongLength, 0, 1},
      {"link payload short", message(RTM_NEWLINK, Bytes(8)), 0, 1},
      {"link index zero", message(RTM_NEWLINK, cat({linkBody(0, 0), attr(IFLA_IFNAME, text("e"))})),
       0, 1},
      {"new link without name", message(RTM_NEWLINK, linkBody(2, 0)), 0, 1},
      {"name without NUL", message(RTM_NEWLINK, cat({linkBody(2, 0), attr(IFLA_IFNAME, noNul)})), 0,
       1},
      {"empty name", message(RTM_NEWLINK, cat({linkBody(2, 0), attr(IFLA_IFNAME, text(""))})), 0,
       1},
      {"name too long",
       message(RTM_NEWLINK, cat({linkBody(2, 0), attr(IFLA_IFNAME, text("abcdefghijklmnop"))})), 0,
       1},
      {"attribute length below header", badAttrLength, 0, 1},
      {"attribute past message", longAttr, 0, 1},
      {"nested attribute broken",
       message(RTM_NEWLINK, cat({linkBody(2, 0), attr(IFLA_IFNAME, text("e")), nestedBad})), 0, 1},
      {"address payload short", message(RTM_NEWADDR, Bytes(4)), 0, 1},
      {"v4 address of 16 bytes",
       message(RTM_NEWADDR, cat({addressBody(AF_INET, 2, 24, 0), attr(IFA_LOCAL, Bytes(16))})), 0,
       1},
      {"v6 address of 4 bytes",
       message(RTM_NEWADDR, cat({addressBody(AF_INET6, 2, 64, 0), attr(IFA_ADDRESS, v4)})), 0, 1},
      {"prefix too long",
       message(RTM_NEWADDR, cat({addressBody(AF_INET, 2, 33, 0), attr(IFA_LOCAL, v4)})), 0, 1},
      {"address index zero",
       message(RTM_NEWADDR, cat({addressBody(AF_INET, 0, 24, 0), attr(IFA_LOCAL, v4)})), 0, 1},
      {"address missing", message(RTM_NEWADDR, addressBody(AF_INET, 2, 24, 0)), 0, 1},
      {"flag word short",
       message(RTM_NEWADDR, cat({addressBody(AF_INET, 2, 24, 0), attr(IFA_LOCAL, v4),
                                 attr(IFA_FLAGS, Bytes(2))})),
       0, 1},
      {"error payload short", message(NLMSG_ERROR, Bytes(2)), 0, 1},
      {"error code positive", message(NLMSG_ERROR, raw(positive)), 0, 1},
      {"error code not an errno", message(NLMSG_ERROR, raw(notAnErrno)), 0, 1},
      {"dump result not an errno", message(NLMSG_DONE, raw(notAnErrno)), 0, 1},
      {"bad message then good", cat({message(RTM_NEWLINK, Bytes(8)), good}), 1, 1},
      {"good message then truncated", cat({good, Bytes(9)}), 1, 1},
      {"other family ignored",
       message(RTM_NEWADDR, cat({addressBody(AF_PACKET, 2, 0, 0), attr(IFA_LOCAL, Bytes(6))})), 0,
       0},
      {"unknown type ignored", message(RTM_NEWROUTE, Bytes(3)), 0, 0},
  };
}

TEST(RtnetlinkDecode, MalformedMessagesAreSkippedWhole) {
  for (const auto& c : malformedCases()) {
    SCOPED_TRACE(c.name);
    auto d = decodeBytes(c.datagram);
    EXPECT_EQ(d.events.size(), c.events);
    EXPECT_EQ(d.malformed, c.malformed);
  }
}

TEST(RtnetlinkDecode, EveryTruncationOfAValidDatagramIsSafe) {
  // Cut a datagram at every length: decoding must stay in bounds (the sanitizer preset checks)
  // and decode exactly the messages that are whole.
  const Bytes first =
      message(RTM_NEWLINK, cat({linkBody(2, IFF_UP), attr(IFLA_IFNAME, text("eth0")),
                                attr(IFLA_LINKINFO, attr(IFLA_INFO_KIND, text("veth")))}));
  const Bytes second = message(
      RTM_NEWADDR,
      cat({addressBody(AF_INET, 2, 24, 0),
           attr(IFA_LOCAL, Bytes{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}})}));
  const Bytes full = cat({first, second});
  for (std::size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE(n);
    // Each cut gets a buffer of its own that ends at n, so a read past the cut leaves the
    // allocation and a sanitizer can see it. A span over the full datagram would hide that.
    auto d = decodeBytes(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    // The first message has 60 bytes and the second 32. A cut at 59 gives no event and one
    // malformed message, at 60 one event and none malformed, from 61 to 91 one of each, and at 92
    // two events. An empty datagram gives neither.
    const std::size_t whole = (n >= first.size() ? 1 : 0) + (n == full.size() ? 1 : 0);
    const bool cutInside = n != 0 && n != first.size() && n != full.size();
    EXPECT_EQ(d.events.size(), whole);
    EXPECT_EQ(d.malformed, cutInside ? 1u : 0u);
  }
}

}  // namespace
}  // namespace qv::platform::rtnl
