// The plugin's pure parts: tables, decoders and the engine's command line.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

using namespace std::string_literals;

#include "browser_plugin/chromium/base64.h"
#include "browser_plugin/chromium/cursor_names.h"
#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/chromium/engine_flags.h"
#include "browser_plugin/chromium/engine_process.h"
#include "browser_plugin/chromium/engine_starts.h"
#include "browser_plugin/chromium/engine_version.h"
#include "browser_plugin/chromium/input_mapping.h"
#include "browser_plugin/chromium/message_splitter.h"
#include "browser_plugin/chromium/net_errors.h"
#include "browser_plugin/chromium/page_caret.h"
#include "browser_plugin/chromium/page_clipboard.h"
#include "browser_plugin/chromium/pipe_transport.h"
#include "fake_engine.h"
#include "plugin_harness.h"
#include "protocol/wire_enums.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::browser_plugin {
namespace {

// Statuses are compared as plain integers, so the table pins the enum's numbers as well as the
// mapping. A certificate error without a row of its own falls back to 5, as ERR_CERT_SOMETHING_NEW
// does, while a name that fits nothing gives 0. That differs from ERR_FAILED, which has its own
// status, 16.
TEST(NetErrors, MapToWebErrorStatuses) {
  const std::pair<const char*, int> cases[] = {{"net::ERR_NAME_NOT_RESOLVED", 13},
                                               {"net::ERR_CONNECTION_REFUSED", 12},
                                               {"net::ERR_UNSAFE_PORT", 12},
                                               {"net::ERR_TIMED_OUT", 7},
                                               {"net::ERR_CERT_DATE_INVALID", 2},
                                               {"net::ERR_CERT_AUTHORITY_INVALID", 5},
                                               {"net::ERR_CERT_SOMETHING_NEW", 5},
                                               {"net::ERR_DNS_TIMED_OUT", 13},
                                               {"net::ERR_TOO_MANY_REDIRECTS", 15},
                                               {"net::ERR_INVALID_HTTP_RESPONSE", 8},
                                               {"net::ERR_INVALID_AUTH_CREDENTIALS", 17},
                                               {"net::ERR_PROXY_AUTH_REQUESTED", 18},
                                               {"net::ERR_INTERNET_DISCONNECTED", 11},
                                               {"net::ERR_CONNECTION_RESET", 10},
                                               {"net::ERR_SSL_CLIENT_AUTH_CERT_NEEDED", 3},
                                               {"net::ERR_FAILED", 16},
                                               {"net::ERR_SOMETHING_ELSE", 0},
                                               {"", 0},
                                               {"garbage", 0}};
  for (const auto& [text, status] : cases) {
    EXPECT_EQ(static_cast<int>(webErrorStatusForNetError(text)), status) << text;
  }
}

// Matching is case-sensitive, so "Pointer" ends as "basic". In a cursor list the url() entry is
// passed over with its hotspot numbers and the keyword after it counts; a url() with no keyword
// behind it leaves "basic".
TEST(CursorNames, CssCursorsMapToTheCursorTable) {
  const std::pair<const char*, const char*> cases[] = {{"pointer", "click"},
                                                       {"default", "basic"},
                                                       {"auto", "basic"},
                                                       {"text", "text"},
                                                       {"none", "none"},
                                                       {"not-allowed", "forbidden"},
                                                       {"crosshair", "precise"},
                                                       {"nwse-resize", "resizeUpLeftDownRight"},
                                                       {"col-resize", "resizeColumn"},
                                                       {"-webkit-grab", "grab"},
                                                       {"zoom-out", "zoomOut"},
                                                       {"url(x.cur) 1 2, help", "help"},
                                                       {"url(x.cur)", "basic"},
                                                       {"Pointer", "basic"},
                                                       {"", "basic"}};
  for (const auto& [css, name] : cases) {
    std::string mapped = cursorNameForCss(css);
    EXPECT_EQ(mapped, name) << css;
    // The result goes through the protocol's own table and must come back unchanged, so a misspelt
    // name in the mapping fails here even if the row above repeats the same misspelling.
    EXPECT_EQ(protocol::knownCursorName(mapped), mapped) << css;
  }
}

TEST(Base64, DecodesStrictly) {
  EXPECT_EQ(decodeBase64("aGk="), (std::vector<std::uint8_t>{'h', 'i'}));
  EXPECT_EQ(decodeBase64("aGkh"), (std::vector<std::uint8_t>{'h', 'i', '!'}));
  // Empty input is a success with no bytes, not a failure, so callers must test has_value() rather
  // than emptiness.
  EXPECT_EQ(decodeBase64(""), std::vector<std::uint8_t>{});
  // In order: padding missing, padding in the middle, a single digit that can't fill a byte, a
  // character outside the alphabet, leftover bits that aren't zero, padding alone, and text after
  // padding. For "aGl=", 'l' is 37, binary 100101: its upper four bits finish the second byte and
  // the last two, 01, belong to nothing. In "aGk=" the 'k' is 36, binary 100100, and those two
  // bits are zero.
  for (const char* bad : {"aGk", "aG=k", "a===", "aGk*", "aGl=", "====", "aGk=aGk="}) {
    EXPECT_FALSE(decodeBase64(bad).has_value()) << bad;
  }
}

// refusal() answers with a reason while a start must wait and with nothing when it may go ahead.
// Every time is passed in, so pauses of seconds and hours are tested without waiting.
TEST(EngineStarts, QuickFailuresPauseThenStopStartsUntilTheUserAsks) {
  using std::chrono::milliseconds;
  const runtime::TimePoint t0{std::chrono::hours(1)};
  EngineStarts starts;
  EXPECT_FALSE(starts.refusal(t0)) << "nothing failed yet";
  starts.started(t0);
  starts.failed(t0, "missing");
  ASSERT_TRUE(starts.refusal(t0 + milliseconds(999)));
  EXPECT_NE(starts.refusal(t0)->find("missing"), std::string::npos) << *starts.refusal(t0);
  // The pause's end is exclusive: 999 ms after the failure a start is refused, at exactly
  // kFirstPause it is allowed.
  EXPECT_FALSE(starts.refusal(t0 + EngineStarts::kFirstPause));
  const auto t1 = t0 + EngineStarts::kFirstPause;
  starts.started(t1);
  // The pause runs from the end, not from the start. With the end at t1 + 2 s and a pause of 2 s,
  // t1 + 3 s is still refused and t1 + 4 s is free; counted from the start, t1 + 3 s would already
  // be allowed.
  starts.ended(t1 + std::chrono::seconds(2), "crashed");  // soon after its start: quick
  EXPECT_TRUE(starts.refusal(t1 + std::chrono::seconds(3)));
  EXPECT_FALSE(starts.refusal(t1 + std::chrono::seconds(4))) << "the second pause is 2 s";
  const auto t2 = t1 + std::chrono::seconds(4);
  starts.started(t2);
  starts.failed(t2, "profile in use");
  // After the third quick failure no pause runs out any more, so even five hours later the answer
  // is a refusal. Its text carries the count and only the latest reason.
  const auto givenUp = starts.refusal(t2 + std::chrono::hours(5));
  ASSERT_TRUE(givenUp) << "three in a row: no more starts";
  EXPECT_EQ(*givenUp, "The browser engine failed 3 times in a row: profile in use");
  // The user's request lifts the pause as well as the stop: t2 is the very moment of the last
  // failure, and a start is allowed there.
  starts.userAsked();
  EXPECT_FALSE(starts.refusal(t2));

  // An engine that ran a while and then ended is no quick failure, and clears the count.
  starts.started(t2);
  starts.failed(t2, "once");
  starts.started(t2 + EngineStarts::kFirstPause);
  // The engine lived 1 ms longer than kQuickLife, so its end starts no pause. The time asked about
  // next lies just before that end, where a pause counted from it would still refuse.
  starts.ended(t2 + EngineStarts::kFirstPause + EngineStarts::kQuickLife + milliseconds(1), "old");
  EXPECT_FALSE(starts.refusal(t2 + EngineStarts::kFirstPause + EngineStarts::kQuickLife));
}

// The first argument is a child's si_code and decides how the second is read: as an exit status
// after CLD_EXITED, as a signal number after CLD_KILLED or CLD_DUMPED. Status 21 gets a text of
// its own, a signal without a known name is told by number only, and a code that is no exit at all
// gets the general text.
TEST(EngineExits, AreToldByTheirCause) {
  EXPECT_EQ(engineExitText(CLD_EXITED, 21), "its profile is in use by another program");
  EXPECT_EQ(engineExitText(CLD_EXITED, 1), "it exited with status 1");
  EXPECT_EQ(engineExitText(CLD_KILLED, SIGSEGV), "it was ended by signal 11 (SIGSEGV)");
  EXPECT_EQ(engineExitText(CLD_DUMPED, SIGABRT), "it was ended by signal 6 (SIGABRT)");
  EXPECT_EQ(engineExitText(CLD_KILLED, 1000), "it was ended by signal 1000");
  EXPECT_EQ(engineExitText(CLD_STOPPED, SIGSTOP), "it ended");
}

TEST(MessageSplitter, CutsAtNulAcrossChunks) {
  MessageSplitter splitter;
  EXPECT_TRUE(splitter.feed("{\"a\"").empty());
  // The s suffix matters: it keeps the length of the literal, where a conversion from const char*
  // would stop at the first NUL. The chunk finishes the message begun before, holds a whole second
  // one and starts a third, whose three bytes stay buffered.
  auto first = splitter.feed(":1}\0{}\0{\"b"s);
  EXPECT_EQ(first, (std::vector<std::string>{"{\"a\":1}", "{}"}));
  EXPECT_EQ(splitter.buffered(), 3u);
  EXPECT_EQ(splitter.feed("\"}\0"s), std::vector<std::string>{"{\"b\"}"});
  // A NUL with nothing before it yields an empty message rather than being skipped, so the
  // receiver has to cope with empty text.
  EXPECT_EQ(splitter.feed("\0"s), std::vector<std::string>{""});
}

// With a limit of 8, {"a":1} passes with 7 bytes. The 6 bytes of {"big" wait in the buffer until
// the next chunk takes the message over the limit. From then on bytes are discarded until a NUL,
// so the lone } still belongs to the dropped message and only what follows the NUL is delivered.
TEST(MessageSplitter, DropsAMessageOverItsLimitWholeAndKeepsTheNext) {
  MessageSplitter splitter(8);
  EXPECT_EQ(splitter.feed("{\"a\":1}\0{\"big\""s), std::vector<std::string>{"{\"a\":1}"});
  EXPECT_TRUE(splitter.feed(":\"more than eight\"").empty());
  EXPECT_EQ(splitter.buffered(), 0u) << "what is dropped is not kept";
  EXPECT_TRUE(splitter.feed("}").empty());
  EXPECT_EQ(splitter.feed("\0{\"b\":2}\0"s), std::vector<std::string>{"{\"b\":2}"});
  // The limit counts the message without its NUL: eight bytes and the terminator pass.
  EXPECT_EQ(splitter.feed("12345678\0"s), std::vector<std::string>{"12345678"}) << "at the limit";
}

// A dropped message names the command it answered when it begins as the engine writes replies;
// told as soon as that beginning is in, in stream order, and only a prefix of it is kept.
struct DroppedCase {
  const char* what;
  std::size_t limit;
  // Each entry is one call of feed(), so the places where a message is split are part of the case.
  std::vector<std::string> chunks;
  // What came out, in order: messages as themselves, drops as "dropped N".
  std::vector<std::string> out;
};

class MessageSplitterDrops : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(MessageSplitterDrops, TellTheCommandOfADroppedReply) {
  const DroppedCase& c = GetParam();
  MessageSplitter splitter(c.limit);
  std::vector<std::string> out;
  for (const auto& chunk : c.chunks) {
    // Both callbacks append to the same vector, which is what checks the order of messages and
    // drops relative to each other.
    splitter.feed(
        chunk, [&](std::string& m) { out.push_back(std::move(m)); },
        [&](std::int64_t id) { out.push_back("dropped " + std::to_string(id)); });
    // Checked after each chunk, since a buffer that outgrew the limit and was emptied later would
    // not show at the end.
    EXPECT_LE(splitter.buffered(), c.limit);
  }
  EXPECT_EQ(out, c.out) << c.what;
}

// A drop is told only if the message starts exactly with {"id":, then plain digits, then a comma.
// Nothing after the comma is examined, so {"id":5,} is told although it is no valid JSON, while
// {"id":5} has no comma and is not. Eighteen digits are the most accepted, and any such number
// fits in 64 bits; nineteen are refused even where the value would fit. The id may be longer than
// the limit and may arrive in pieces, as 123 does in the third case. Tests are named by index
// because the descriptions contain spaces, which test names can't.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageSplitterDrops,
    ::testing::Values(
        DroppedCase{"a reply",
                    16,
                    {R"({"id":12,"result":{"s":"0123456789"}})"s + '\0' + "{}" + '\0'},
                    {"dropped 12", "{}"}},
        DroppedCase{"told before the rest of it has come",
                    16,
                    {R"({"id":7,"result":{"s":"0123456789)", "0123456789"},
                    {"dropped 7"}},
        DroppedCase{"its id cut across chunks, the limit reached before it ends",
                    4,
                    {R"({"id":1)", R"(23,"result")", "{}}"s + '\0' + "{}" + '\0'},
                    {"dropped 123", "{}"}},
        DroppedCase{"the largest id that fits",
                    8,
                    {R"({"id":999999999999999999,"result":{}})"s + '\0'},
                    {"dropped 999999999999999999"}},
        DroppedCase{
            "a message ending within the prefix", 4, {R"({"id":5,})"s + '\0'}, {"dropped 5"}},
        DroppedCase{"an id of 0", 4, {R"({"id":0,"result":{}})"s + '\0'}, {"dropped 0"}},
        DroppedCase{
            "an event", 8, {R"({"method":"M","params":{"id":3}})"s + '\0' + "{}" + '\0'}, {"{}"}},
        DroppedCase{"space before the id", 8, {R"({ "id":3,"result":{}})"s + '\0'}, {}},
        DroppedCase{"another member first", 8, {R"({"x":1,"id":3,"result":{}})"s + '\0'}, {}},
        DroppedCase{"a leading zero", 8, {R"({"id":03,"result":{}})"s + '\0'}, {}},
        DroppedCase{"a sign", 8, {R"({"id":-3,"result":{}})"s + '\0'}, {}},
        DroppedCase{"a fraction", 8, {R"({"id":3.5,"result":{}})"s + '\0'}, {}},
        DroppedCase{"an exponent", 8, {R"({"id":3e2,"result":{}})"s + '\0'}, {}},
        DroppedCase{"a string", 8, {R"({"id":"3","result":{}})"s + '\0'}, {}},
        DroppedCase{
            "too many digits", 8, {R"({"id":1234567890123456789,"result":{}})"s + '\0'}, {}},
        DroppedCase{"digits running past the prefix",
                    8,
                    {R"({"id":)" + std::string(40, '1') + R"(,"result":{}})" + '\0'},
                    {}},
        DroppedCase{"the whole message is its id", 4, {R"({"id":5})"s + '\0'}, {}},
        DroppedCase{"within its limit, nothing is dropped",
                    32,
                    {R"({"id":7,"result":{}})"s + '\0'},
                    {R"({"id":7,"result":{}})"}},
        DroppedCase{
            "two drops in one chunk",
            8,
            {R"({"id":1,"result":{}})"s + '\0' + "{}" + '\0' + R"({"id":2,"result":{}})" + '\0'},
            {"dropped 1", "{}", "dropped 2"}}),
    [](const ::testing::TestParamInfo<DroppedCase>& info) { return std::to_string(info.index); });

// Failure is reported as a null value, not by an exception, so one is_null() check covers text
// that isn't JSON, an array at the top, a second value after the first and nesting that is too
// deep.
TEST(EngineMessages, ParseOnlyObjectsOfBoundedDepth) {
  EXPECT_TRUE(parseEngineMessage(R"({"id":1,"result":{}})").is_object());
  // Brackets inside a string are no nesting. A depth check that merely counted brackets in the
  // text would refuse this message.
  EXPECT_TRUE(
      parseEngineMessage(
          R"({"s":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})")
          .is_object());
  EXPECT_TRUE(parseEngineMessage("[1]").is_null());
  EXPECT_TRUE(parseEngineMessage("{").is_null());
  EXPECT_TRUE(parseEngineMessage("{} {}").is_null());
  EXPECT_TRUE(parseEngineMessage("{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}")
                  .is_null());
}

// The pipe's reader thread parses what it reads, so the UI thread gets values, not texts.
TEST(PipeTransport, MessagesReachTheLoopParsedWithTheBeginningOfTheirText) {
  runtime::TestLoop loop;
  int fromEngine[2];
  int toEngine[2];
  ASSERT_EQ(::pipe(fromEngine), 0);
  ASSERT_EQ(::pipe(toEngine), 0);
  // The transport reads from one pipe and writes to the other; the test plays the engine and
  // closes only the two ends it keeps.
  PipeTransport transport(fromEngine[0], toEngine[1]);
  std::vector<EngineMessage> received;
  bool closed = false;
  transport.start({[&](EngineMessage m, runtime::TimePoint) { received.push_back(std::move(m)); },
                   [&] { closed = true; },
                   {}});
  const std::string long_ = R"x({"method":"M","params":{"s":")x" + std::string(500, 'x') + "\"}}";
  // Three messages in one write: a valid reply, text that doesn't parse, and one whose text is
  // longer than the beginning that is kept.
  const std::string bytes = R"({"id":1,"result":{}})"s + '\0' + "not json" + '\0' + long_ + '\0';
  // The bytes fit in the pipe's buffer, so a single write takes them all. Closing the write end
  // afterwards gives the reader its end of file, which is what sets closed.
  ASSERT_EQ(::write(fromEngine[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fromEngine[1]);
  // The loop must be pumped for the callbacks to run. The messages were written before the end of
  // file, so once closed is set all three should have been received.
  ASSERT_TRUE(testing::pumpUntil(loop, [&] { return closed; }));
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].value, json({{"id", 1}, {"result", json::object()}}));
  // Text that doesn't parse is still delivered, with a null value; its head is then the one trace
  // of what the engine wrote.
  EXPECT_TRUE(received[1].value.is_null());
  EXPECT_EQ(received[1].head, "not json");
  EXPECT_EQ(received[2].value["params"]["s"].get<std::string>().size(), 500u);
  // The head is the first 200 bytes, with "..." added because more followed. The parsed value
  // isn't shortened: its string still has all 500 characters.
  EXPECT_EQ(received[2].head, long_.substr(0, 200) + "...");
  ::close(toEngine[0]);
}

// A reply over the pipe's limit: the command it answered is told at once, in arrival order.
TEST(PipeTransport, AReplyTooLargeIsToldByItsCommandInOrder) {
  runtime::TestLoop loop;
  int fromEngine[2];
  int toEngine[2];
  ASSERT_EQ(::pipe(fromEngine), 0);
  ASSERT_EQ(::pipe(toEngine), 0);
  PipeTransport transport(fromEngine[0], toEngine[1]);
  std::vector<std::string> received;
  bool closed = false;
  DevToolsTransport::Receiver receiver;
  receiver.onMessage = [&](EngineMessage m, runtime::TimePoint) {
    received.push_back(m.value.dump());
  };
  receiver.onClosed = [&] { closed = true; };
  receiver.onReplyDropped = [&](std::int64_t id) {
    received.push_back("dropped " + std::to_string(id));
  };
  transport.start(std::move(receiver));
  // The writes need a thread of their own. A pipe holds little, so a write this large blocks until
  // the transport has read some of it, and meanwhile this thread has to pump the loop.
  std::thread engine([fd = fromEngine[1]] {
    // The string alone is as long as the limit, so with the JSON around it the message is over.
    // The small reply behind it shows that reading goes on after a drop.
    const std::string big = R"({"id":7,"result":{"s":")" +
                            std::string(MessageSplitter::kMaxMessageBytes, 'x') + "\"}}" + '\0' +
                            R"({"id":8,"result":{}})" + '\0';
    // A write to a pipe may take only part of the bytes, so each round continues where the last
    // one stopped. An error ends the loop, and the close after it still lets the reader finish.
    for (std::size_t at = 0; at < big.size();) {
      const ssize_t n = ::write(fd, big.data() + at, big.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  const bool ended = testing::pumpUntil(loop, [&] { return closed; });
  // The join comes before the assertion on purpose: ASSERT_TRUE returns from the test when it
  // fails, and destroying a thread that is still joinable ends the whole program.
  engine.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(received, (std::vector<std::string>{"dropped 7", R"({"id":8,"result":{}})"}));
  ::close(toEngine[0]);
}

// Without the transport's word a dropped reply would wait for the time limit; with it, its
// command fails at once, and only that one.
TEST(DevToolsClient, ACommandWhoseReplyWasDroppedFailsAtOnce) {
  runtime::TestLoop loop;
  testing::FakeEngine engine;
  // A reply with 100 characters of payload is over this limit, while the short {"ok":true} sent at
  // the end fits.
  engine.messageLimit = 64;
  // The fake engine leaves these commands unanswered, so both stay open until the test replies by
  // hand from the log.
  engine.silent = {"Big.get", "Small.get"};
  // The 30 s limit is far longer than the test takes, so a failure seen here must come from the
  // drop and not from the timeout.
  DevToolsClient client(engine.connect(), std::chrono::seconds(30));
  auto big = client.send("Big.get");
  auto small = client.send("Small.get");
  loop.runUntilIdle();
  ASSERT_EQ(engine.log.size(), 2u);
  engine.reply(engine.log[0], {{"s", std::string(100, 'x')}});
  loop.runUntilIdle();
  ASSERT_TRUE(big.isComplete());
  ASSERT_TRUE(big.failed());
  EXPECT_THROW(std::rethrow_exception(big.error()), ReplyTooLargeError);
  EXPECT_EQ(textForm(big.error()), "Big.get failed: its reply was too large to read");
  EXPECT_FALSE(small.isComplete());
  // A reply too large for no command of ours, or for a taker's, changes nothing.
  for (const json& id : {json(9), json(kFirstTakerCommandId), json(engine.log[0].id)}) {
    engine.reply({"", {}, "", id}, {{"s", std::string(100, 'x')}});
  }
  loop.runUntilIdle();
  EXPECT_FALSE(small.isComplete());
  // The client is still usable after the drops: the other command completes with its own reply.
  engine.reply(engine.log[1], {{"ok", true}});
  loop.runUntilIdle();
  ASSERT_TRUE(small.isComplete());
  EXPECT_EQ(small.peek(), json({{"ok", true}}));
}

// The number is found behind a space or a slash, and whatever follows it is cut off. A product
// name without a number gives nullopt, not an empty version.
TEST(EngineVersion, ReadsTheVersionNumber) {
  EXPECT_EQ(parseVersionOutput("Chromium 156.0.8078.149 \n"), "156.0.8078.149");
  EXPECT_EQ(parseVersionOutput("Chromium 156.0.8078.149 built on Debian"), "156.0.8078.149");
  EXPECT_EQ(parseVersionOutput("HeadlessChrome/156.0.8078.149"), "156.0.8078.149");
  EXPECT_EQ(parseVersionOutput("HeadlessChrome/"), std::nullopt);
  EXPECT_EQ(parseVersionOutput("no version here"), std::nullopt);
  EXPECT_EQ(parseVersionOutput(""), std::nullopt);
}

TEST(EngineFlags, PipeHeadlessPrivateProfileAndSandboxUnlessRoot) {
  EngineLaunchOptions options;
  options.profileDirectory = "/p";
  options.deviceScaleFactor = 1.5;
  options.screenWidth = 1000;
  options.screenHeight = 800;
  auto user = engineArguments(options, Privilege::user);
  auto has = [](const std::vector<std::string>& args, const std::string& flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
  };
  // The binary itself is the first argument, as argv[0], so the list can be handed to an exec call
  // as it is.
  EXPECT_EQ(user.front(), kEngineBinary);
  EXPECT_EQ(user.back(), "--no-startup-window");
  // The screen is given in physical pixels: 1000 x 800 at a scale of 1.5 becomes 1500x1200, with
  // the ratio beside it.
  for (const char* flag :
       {"--headless", "--remote-debugging-pipe", "--user-data-dir=/p", "--disable-auto-reload",
        "--screen-info={1500x1200 devicePixelRatio=1.5}"}) {
    EXPECT_TRUE(has(user, flag)) << flag;
  }
  EXPECT_FALSE(has(user, "--no-sandbox"));
  // A search within each argument instead of a comparison, so the flag is caught with any port
  // value behind it.
  for (const auto& a : user) EXPECT_EQ(a.find("--remote-debugging-port"), std::string::npos);
  // Chromium refuses to start as root with its sandbox on, so only that case gets the flag.
  EXPECT_TRUE(has(engineArguments(options, Privilege::root), "--no-sandbox"));
}

// No physical code is set on these events. The character "A" supplies 65, and the fields that
// describe the physical key are left out rather than sent empty.
TEST(KeyMapping, WithoutAPhysicalKeyTheCharacterGivesTheKeyCode) {
  ui::KeyEvent a{ui::KeyEventType::down, ui::Key::character, ui::kShiftModifier, "A"};
  auto down = keyEventParams(a);
  EXPECT_EQ(down["type"], "keyDown");
  EXPECT_EQ(down["text"], "A");
  EXPECT_EQ(down["windowsVirtualKeyCode"], 65);
  EXPECT_FALSE(down.contains("code"));
  EXPECT_FALSE(down.contains("nativeVirtualKeyCode"));
  // The euro sign, three bytes in UTF-8, has no key code to derive. The field is missing, not 0
  // and not taken from the first byte.
  ui::KeyEvent euro{ui::KeyEventType::down, ui::Key::character, 0, "\xe2\x82\xac"};
  EXPECT_FALSE(keyEventParams(euro).contains("windowsVirtualKeyCode"));
}

TEST(ClipboardContent, RefusesWhatIsNotTextOrTooLargeWithAMessage) {
  // Members other than text and html are ignored, whatever their type; the number in "other"
  // refuses nothing.
  auto content = copiedContent({{"text", "a"}, {"html", "<i>a</i>"}, {"other", 1}});
  EXPECT_EQ(content.text, "a");
  EXPECT_EQ(content.html, "<i>a</i>");
  EXPECT_EQ(copiedContent({{"text", std::string(kClipboardLimit, 'x')}}).text.size(),
            kClipboardLimit);
  // A present member must be a string, so null is refused where a missing member is fine. In the
  // last row each text would pass alone: the limit holds for both together, and with an even limit
  // the two halves are one byte over.
  const json refused[] = {
      json::array(),
      json("a"),
      {{"text", 1}},
      {{"html", nullptr}},
      {{"text", std::string(kClipboardLimit / 2 + 1, 'x')},
       {"html", std::string(kClipboardLimit / 2, 'x')}},
  };
  for (const json& value : refused) {
    // Written with try and catch so the message can be checked too; an exception of another type
    // would escape and fail the test.
    try {
      copiedContent(value);
      // The value may be as long as the clipboard limit, so only its beginning is printed.
      ADD_FAILURE() << "taken: " << value.dump().substr(0, 60);
    } catch (const ClipboardRefused& e) {
      EXPECT_GT(std::string(e.what()).size(), 10u);
    }
  }
}

// A null report means there is no caret and gives nullopt; anything else that isn't a full
// rectangle throws. Positions may be negative, as y is here, but sizes may not.
TEST(CaretReports, DecodeStrictly) {
  EXPECT_EQ(caretOf(json::parse(R"({"x":10.5,"y":-4,"width":1,"height":18})")),
            (graphics::Rect{10.5, -4, 1, 18}));
  EXPECT_EQ(caretOf(json(nullptr)), std::nullopt);
  // Neither numeric strings nor true count as numbers, and all four members are required. 1e300 is
  // a finite number and still refused, so coordinates are bounded as well.
  for (const char* bad :
       {R"("here")", R"([1,2,3,4])", R"({"x":1,"y":2,"width":1})",
        R"({"x":"1","y":2,"width":1,"height":3})", R"({"x":1,"y":2,"width":-1,"height":3})",
        R"({"x":1,"y":2,"width":1,"height":-3})", R"({"x":1e300,"y":2,"width":1,"height":3})",
        R"({"x":1,"y":2,"width":1,"height":true})"}) {
    EXPECT_THROW(caretOf(json::parse(bad)), std::invalid_argument) << bad;
  }
}

// Pasting is Ctrl+V or Shift+Insert, on a press or its repeat but not on release. The modifiers
// must match exactly: Ctrl with Shift and "V" is not a paste.
TEST(ClipboardContent, PasteShortcuts) {
  auto key = [](ui::KeyEventType type, ui::Key k, int modifiers, const char* character) {
    ui::KeyEvent e{type, k, modifiers, ""};
    e.character = character;
    return e;
  };
  using T = ui::KeyEventType;
  EXPECT_TRUE(isPasteShortcut(key(T::down, ui::Key::character, ui::kControlModifier, "v")));
  EXPECT_TRUE(isPasteShortcut(key(T::repeat, ui::Key::character, ui::kControlModifier, "v")));
  EXPECT_TRUE(isPasteShortcut(key(T::down, ui::Key::insert, ui::kShiftModifier, "")));
  EXPECT_FALSE(isPasteShortcut(key(T::up, ui::Key::character, ui::kControlModifier, "v")));
  EXPECT_FALSE(isPasteShortcut(
      key(T::down, ui::Key::character, ui::kControlModifier | ui::kShiftModifier, "V")));
  EXPECT_FALSE(isPasteShortcut(key(T::down, ui::Key::character, 0, "v")));
  EXPECT_FALSE(isPasteShortcut(key(T::down, ui::Key::character, ui::kControlModifier, "c")));
  EXPECT_FALSE(isPasteShortcut(key(T::down, ui::Key::insert, 0, "")));
}

// The side comes from known keys, not from the ending of the code: ArrowLeft and BracketRight end
// in a side and are still standard. A modifier without a side, like "Shift", is standard too.
TEST(KeyMapping, KeyLocations) {
  const std::pair<const char*, KeyLocation> rows[] = {
      {"ShiftLeft", KeyLocation::left},        {"MetaRight", KeyLocation::right},
      {"NumpadEnter", KeyLocation::numpad},    {"ArrowLeft", KeyLocation::standard},
      {"BracketRight", KeyLocation::standard}, {"", KeyLocation::standard},
      {"Shift", KeyLocation::standard},
  };
  for (const auto& [code, want] : rows) EXPECT_EQ(keyLocation(code), want) << code;
}

// The key code normally follows from the named key alone, so an empty code still gives one: F24 is
// 0x70 + 23 = 0x87. For meta the physical code decides between left, 0x5B, and right, 0x5C, while
// the key's name stays the same.
TEST(KeyMapping, NamedKeysWithTheirKeyCodes) {
  struct Row {
    ui::Key key;
    const char* code;
    const char* want;
    int keyCode;
  };
  const Row rows[] = {
      {ui::Key::f1, "F1", "F1", 0x70},
      {ui::Key::f24, "", "F24", 0x87},
      {ui::Key::meta, "MetaLeft", "Meta", 0x5B},
      {ui::Key::meta, "MetaRight", "Meta", 0x5C},
      {ui::Key::contextMenu, "", "ContextMenu", 0x5D},
      {ui::Key::audioVolumeUp, "", "AudioVolumeUp", 0xAF},
  };
  for (const Row& row : rows) {
    ui::KeyEvent e{ui::KeyEventType::up, row.key, 0, ""};
    e.code = row.code;
    auto p = keyEventParams(e);
    EXPECT_EQ(p["key"], row.want);
    EXPECT_EQ(p["windowsVirtualKeyCode"], row.keyCode) << row.want;
  }
}

}  // namespace
}  // namespace qv::browser_plugin
