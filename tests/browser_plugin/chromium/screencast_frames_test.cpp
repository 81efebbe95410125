// Screencast frames from the engine's text to the decoder: found without a parse, acknowledged
// where the pipe is read, routed by page session, and decoded newest first.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "browser_plugin/chromium/base64.h"
#include "browser_plugin/chromium/frame_decoder.h"
#include "browser_plugin/chromium/pipe_transport.h"
#include "browser_plugin/chromium/screencast_frame.h"
#include "browser_plugin/chromium/screencast_frames.h"
#include "jpeg_frames.h"
#include "plugin_harness.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::browser_plugin {
namespace {

using namespace std::string_literals;

// A frame message as the engine writes it.
std::string frameText(const std::string& data, int width = 4, int height = 2,
                      const std::string& session = "S1", int ack = 9) {
  // Two fields share the name sessionId: the one inside params is the number to acknowledge, the
  // outer one names the page's session. The data goes in unescaped, so callers pass only text that
  // JSON can hold as it stands.
  return R"({"method":"Page.screencastFrame","params":{"data":")" + data +
         R"(","metadata":{"offsetTop":0,"pageScaleFactor":1,"deviceWidth":)" +
         std::to_string(width) + R"(,"deviceHeight":)" + std::to_string(height) +
         R"(,"scrollOffsetX":0,"timestamp":1.5e9},"sessionId":)" + std::to_string(ack) +
         R"(},"sessionId":")" + session + R"("})";
}

TEST(ScreencastFrameScan, FindsTheFieldsOfAFrameInPlace) {
  const std::string text = frameText("QUJD", 800, 600, "8C1F", 12);
  auto frame = scanScreencastFrame(text);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->targetSession, "8C1F");
  EXPECT_EQ(frame->ackSession, 12);
  ASSERT_TRUE(frame->dataOffset);
  // The picture is given as an offset and a length into the scanned text, not as a copy, so it can
  // only be read against that same text.
  EXPECT_EQ(text.substr(*frame->dataOffset, frame->dataSize), "QUJD");
  EXPECT_EQ(frame->deviceWidth, 800);
  EXPECT_EQ(frame->deviceHeight, 600);
}

TEST(ScreencastFrameScan, ReadsTheFieldsAsTheFullParseWould) {
  struct Row {
    std::string name;
    std::string text;
    // An empty ack or data means the scan must still recognise the frame but leave that field
    // unset. A missing or unusable width reads as 0 and a missing session as the empty string.
    std::optional<std::int64_t> ack;
    std::optional<std::string> data;
    double width;
    std::string session;
  };
  // Numbers may take any JSON form: 2.5e1 in the first row must read as a width of 25. Where a key
  // is repeated the later value wins, and a second params also discards what the first one set, so
  // that row ends with neither acknowledgement nor data.
  const Row rows[] = {
      {"keys in any order, with white space",
       " {\r\n\"sessionId\" : \"A\", \"params\" : { \"sessionId\" : 3 , \"metadata\" : "
       "{\"deviceHeight\":1,\"deviceWidth\":2.5e1} , \"data\" : \"QQ==\" } ,"
       "\"method\":\"Page.screencastFrame\"}\t",
       3, "QQ==", 25, "A"},
      {"the browser's own: no session",
       R"({"method":"Page.screencastFrame","params":{}})",
       {},
       {},
       0,
       ""},
      {"the last of repeated keys counts",
       R"({"method":"Page.screencastFrame","params":{"sessionId":1,"data":"QQ==","sessionId":2,"data":"Qg=="}})",
       2, "Qg==", 0, ""},
      {"a later params replaces the earlier whole",
       R"({"method":"Page.screencastFrame","params":{"sessionId":1,"data":"QQ=="},"params":{"metadata":{"deviceWidth":7}}})",
       {},
       {},
       7,
       ""},
      {"fields of other objects are not the frame's",
       R"({"method":"Page.screencastFrame","x":{"sessionId":1,"data":"QQ==","params":{"sessionId":4}},"params":{"y":[{"sessionId":5}]}})",
       {},
       {},
       0,
       ""},
      {"an acknowledgement session that is not an integer",
       R"({"method":"Page.screencastFrame","params":{"sessionId":1.5}})",
       {},
       {},
       0,
       ""},
      {"an acknowledgement session past 64 bits",
       R"({"method":"Page.screencastFrame","params":{"sessionId":99999999999999999999}})",
       {},
       {},
       0,
       ""},
      {"data written with escapes",
       R"({"method":"Page.screencastFrame","params":{"data":"Q\/=="}})",
       {},
       {},
       0,
       ""},
      {"data that is not a string",
       R"({"method":"Page.screencastFrame","params":{"data":7}})",
       {},
       {},
       0,
       ""},
      {"a size that is not a number",
       R"({"method":"Page.screencastFrame","params":{"metadata":{"deviceWidth":"800"}}})",
       {},
       {},
       0,
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto frame = scanScreencastFrame(row.text);
    // A field that is missing or of the wrong kind does not stop the message being a frame. What
    // to do about it is left to whoever takes the frame.
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->ackSession, row.ack);
    if (row.data) {
      ASSERT_TRUE(frame->dataOffset);
      EXPECT_EQ(row.text.substr(*frame->dataOffset, frame->dataSize), *row.data);
    } else {
      // The offset alone tells whether there is a picture, so dataSize is not looked at here.
      EXPECT_FALSE(frame->dataOffset);
    }
    EXPECT_EQ(frame->deviceWidth, row.width);
    EXPECT_EQ(frame->targetSession, row.session);
  }
}

TEST(ScreencastFrameScan, AnythingElseIsNotAFrame) {
  const std::string frame = frameText("QUJD");
  // Each of these must be refused as a whole, even where the method name has already matched. The
  // escaped method name is valid JSON for the same name but is not matched in place. The row of
  // nested arrays puts 64 brackets inside two objects, which makes 66 levels.
  const std::string notFrames[] = {
      "",
      "[]",
      R"({"method":"Page.frameNavigated","params":{"data":"QUJD"}})",
      R"({"id":3,"method":"Page.screencastFrame","params":{}})",
      R"({"method":"Page.screencast\u0046rame","params":{}})",
      R"({"method":"Page.screencastFrame","params":{}} {})",
      R"({"method":"Page.screencastFrame","params":{},})",
      R"({"method":"Page.screencastFrame" "params":{}})",
      R"({"method":"Page.screencastFrame","params":{"data":"QU)"s + '\n' + R"(JD"}})",
      R"({"method":"Page.screencastFrame","params":{"data":"\x"}})",
      R"({"method":"Page.screencastFrame","params":{"data":"\u12G4"}})",
      // Text the full parse refuses: ill-formed UTF-8 and unpaired surrogates.
      "{\"method\":\"Page.screencastFrame\",\"sessionId\":\"\xa2\xa2S1\",\"params\":{}}",
      "{\"method\":\"Page.screencastFrame\",\"params\":{\"s\":\"\xc0\xaf\"}}",
      "{\"method\":\"Page.screencastFrame\",\"params\":{\"s\":\"\xed\xa0\x80\"}}",
      "{\"method\":\"Page.screencastFrame\",\"params\":{\"s\":\"\xe2\x82\"}}",
      R"({"method":"Page.screencastFrame","params":{"s":"\ud800"}})",
      R"({"method":"Page.screencastFrame","params":{"s":"\udc00\ud800"}})",
      R"({"method":"Page.screencastFrame","params":{"s":"\ud800\u0041"}})",
      R"({"method":"Page.screencastFrame","params":{"n":01}})",
      R"({"method":"Page.screencastFrame","params":{"n":1.}})",
      R"({"method":"Page.screencastFrame","params":{"n":-}})",
      R"({"method":"Page.screencastFrame","params":{"n":1e}})",
      R"({"method":"Page.screencastFrame","params":{"n":tru}})",
      R"({"method":"Page.screencastFrame","params":{"n":[1,]}})",
      R"({"method":"Page.screencastFrame","params":{"n":[1 2]}})",
      R"({"method":"Page.screencastFrame","params":{"data":"QUJD)",
      R"({"method":"Page.screencastFrame","params":{"n":)" + std::string(64, '[') +
          std::string(64, ']') + "}}",
      frame.substr(0, frame.size() - 1),
      frame + "x",
  };
  for (const std::string& text : notFrames) {
    // The rows have no names, so a failure prints the text itself.
    EXPECT_FALSE(scanScreencastFrame(text)) << text;
  }
  // At the depth limit and not past it: 64 levels in all.
  const std::string deep = R"({"method":"Page.screencastFrame","params":{"n":)" +
                           std::string(62, '[') + std::string(62, ']') + "}}";
  // The message object and its params are two levels, and the 62 arrays bring the total to exactly
  // 64.
  EXPECT_TRUE(scanScreencastFrame(deep));
  EXPECT_TRUE(scanScreencastFrame(
      R"({"method":"Page.screencastFrame","params":{"s":"\"\\\/\b\f\n\r\t\u00e9","n":[-0.5E+3,true,false,null]}})"));
  // Well-formed sequences of two, three and four bytes and a properly paired surrogate escape must
  // pass, so that the UTF-8 checks refuse only what is broken.
  EXPECT_TRUE(
      scanScreencastFrame("{\"method\":\"Page.screencastFrame\",\"params\":{\"s\":"
                          "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 "
                          "\\ud83d\\ude00 long enough to pass eight at a time\"}}"));
}

// Consumers and replies, recorded.
struct Recorder {
  std::vector<std::string> replies;
  std::vector<EncodedFrame> frames;
  // The lambda holds this, so a Recorder has to stay where it was made: a copy's reply would still
  // write into the original.
  DevToolsTransport::Reply reply = [this](const std::string& m) { replies.push_back(m); };
  ScreencastFrames::Consumer consumer() {
    // The route keeps a pointer to this Recorder through the lambda, so the Recorder must still
    // exist whenever a frame can be handed on.
    return [this](EncodedFrame f) {
      // The acknowledgement has left by the time the frame is handed on.
      EXPECT_EQ(replies.size(), frames.size() + 1);
      frames.push_back(std::move(f));
    };
  }
};

TEST(ScreencastFrames, AcknowledgeFirstThenHandTheFrameToItsSessionsRoute) {
  ScreencastFrames frames(2.0);
  Recorder r;
  frames.route("S1", r.consumer());
  // The picture is 8x4 because the page measures 4x2 and the scale above is 2.
  const std::string data = testing::jpegBase64(8, 4);
  std::string text = frameText(data, 4, 2, "S1", 9);
  const auto arrived = runtime::Clock::now();
  // The text is passed as a modifiable string, and the test does not read it again once it has
  // been taken. Only a refused message is promised back unchanged.
  EXPECT_TRUE(frames.take(text, arrived, r.reply));
  ASSERT_EQ(r.replies.size(), 1u);
  json ack = json::parse(r.replies[0]);
  EXPECT_EQ(ack["method"], "Page.screencastFrameAck");
  EXPECT_EQ(ack["params"], json({{"sessionId", 9}}));
  EXPECT_EQ(ack["sessionId"], "S1");
  EXPECT_GE(ack["id"].get<std::int64_t>(), kFirstTakerCommandId);
  ASSERT_EQ(r.frames.size(), 1u);
  const EncodedFrame& f = r.frames[0];
  EXPECT_EQ(f.base64(), data);
  EXPECT_EQ(f.width, 8);  // the page's size at the engine's scale
  EXPECT_EQ(f.height, 4);
  EXPECT_EQ(f.times.arrived, arrived);
  // Equal times are allowed, since two readings of the clock may fall on the same tick.
  EXPECT_LE(f.times.arrived, f.times.recognised);
  EXPECT_LE(f.times.recognised, f.times.acknowledged);
  EXPECT_EQ(frames.seen("S1").count, 1u);
  // What is remembered for the session is the page's own width of 4, not the scaled 8 that the
  // frame carries.
  EXPECT_EQ(frames.seen("S1").width, 4);

  // Each acknowledgement has an id of its own, within the takers' range.
  std::string again = frameText(data, 4, 2, "S1", 10);
  frames.take(again, arrived, r.reply);
  EXPECT_NE(json::parse(r.replies[1])["id"], ack["id"]);

  // Other messages are left for the full parse, text untouched.
  std::string other = R"({"id":4,"result":{}})";
  // False tells the caller that the message is still its own to handle. It must also leave no
  // reply behind, as the count below checks.
  EXPECT_FALSE(frames.take(other, arrived, r.reply));
  EXPECT_EQ(other, R"({"id":4,"result":{}})");
  EXPECT_EQ(r.replies.size(), 2u);
}

TEST(ScreencastFrames, BadOrUnroutedFramesAreStillAcknowledgedAndDroppedWithOneLine) {
  struct Row {
    std::string name;
    std::string text;
    // False only for the row without a number in params: an acknowledgement has to name that
    // number, so none can be sent.
    bool acknowledged;
    const char* line;  // what stderr says; empty: nothing
  };
  // The data alone is four characters longer than the cap, whatever the rest of the message adds.
  const std::string big(ScreencastFrames::kMaxFrameBytes + 4, 'A');
  const Row rows[] = {
      {"of a session not routed", frameText("QUJD", 4, 2, "S7"), true, ""},
      {"without a page size",
       R"({"method":"Page.screencastFrame","params":{"data":"QUJD","sessionId":1},"sessionId":"S1"})",
       true, "gives no page size"},
      {"with an impossible page size", frameText("QUJD", 0, 2), true, "gives no page size"},
      {"without its picture",
       R"({"method":"Page.screencastFrame","params":{"sessionId":1,"metadata":{"deviceWidth":4,"deviceHeight":2}},"sessionId":"S1"})",
       true, "has no picture"},
      {"larger than the cap", frameText(big), true, "is larger than"},
      {"with nothing to acknowledge",
       R"({"method":"Page.screencastFrame","params":{"data":"QUJD"},"sessionId":"S1"})", false,
       "names no screencast session"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new object for each row keeps the counts and any state from an earlier row out of the
    // next.
    ScreencastFrames frames(1.0);
    Recorder r;
    frames.route("S1", r.consumer());
    std::string text = row.text;
    ::testing::internal::CaptureStderr();
    // Even a frame that is dropped counts as taken. Returning false would pass it on to the full
    // parse as if it were some other message.
    EXPECT_TRUE(frames.take(text, runtime::Clock::now(), r.reply));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.replies.size(), row.acknowledged ? 1u : 0u);
    EXPECT_TRUE(r.frames.empty());
    // A dropped frame is not counted as seen, and one meant for S7 is not credited to S1.
    EXPECT_EQ(frames.seen("S1").count, 0u);
    // The pointer is never null in these rows, so looking at its first character is enough to tell
    // the empty string.
    if (*row.line) {
      EXPECT_NE(said.find(row.line), std::string::npos) << said;
      // Counting line ends holds the complaint to exactly one line, so a second message for the
      // same frame would fail here.
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

TEST(ScreencastFrames, NothingReachesARouteOnceItIsGone) {
  ScreencastFrames frames(1.0);
  Recorder r;
  frames.route("S1", r.consumer());
  frames.unroute("S1");
  std::string text = frameText("QUJD");
  EXPECT_TRUE(frames.take(text, runtime::Clock::now(), r.reply));
  // The acknowledgement does not depend on a route. The engine holds back further frames while
  // earlier ones go unacknowledged.
  EXPECT_EQ(r.replies.size(), 1u);
  EXPECT_TRUE(r.frames.empty());
}

// A sink whose first publish waits until the test lets it go, counting the buffers the
// decoder asked for: one per frame it decoded.
class HeldSink final : public host::FrameSink {
 public:
  std::int64_t registerTexture() override { return 1; }
  void unregisterTexture(std::int64_t) override {}
  std::vector<std::uint8_t> buffer(std::size_t bytes) override {
    // One call stands for one decoded frame, which lets the test tell a frame dropped before
    // decoding from one decoded and then not published.
    ++buffers;
    return std::vector<std::uint8_t>(bytes);
  }
  void publish(std::int64_t, host::Frame frame) override {
    std::unique_lock lock(mutex_);
    // The width is stored before the wait, so a frame shows in publishedWidths() while its publish
    // is still held.
    published.push_back(frame.width);
    entered_ = true;
    changed_.notify_all();
    // Waiting gives up the mutex, so the test can call the other methods meanwhile. released_ is
    // never reset, so publishes after release() pass straight through.
    changed_.wait(lock, [&] { return released_; });
  }
  void waitForFirst() {
    std::unique_lock lock(mutex_);
    // entered_ stays set once publish has begun, so it does not matter whether the test or the
    // decoder gets here first.
    changed_.wait(lock, [&] { return entered_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<int> publishedWidths() {
    std::lock_guard lock(mutex_);
    return published;
  }

  // Atomic because it is changed and read without the mutex, from the decoder's side and from the
  // test.
  std::atomic<int> buffers{0};

 private:
  std::mutex mutex_;
  // Serves both entered_ and released_, which is why each wait has a condition of its own and each
  // change notifies all waiters.
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
  std::vector<int> published;
};

EncodedFrame encoded(int width, int height) {
  EncodedFrame f;
  // The picture sits between two characters of padding on either side, hence the offset of 2 and
  // the size less 4. A decoder that ignored either would take in bytes that are not the picture's.
  f.message = "xx" + testing::jpegBase64(width, height) + "yy";
  f.dataOffset = 2;
  f.dataSize = f.message.size() - 4;
  f.width = width;
  f.height = height;
  return f;
}

TEST(FrameDecoder, AFrameANewerOneOvertookIsDroppedBeforeItIsDecoded) {
  runtime::TestLoop loop;
  HeldSink sink;
  {
    // The decoder uses the sink by reference, so it is declared later and goes first. The inner
    // scope also ends it before the final counts are read.
    FrameDecoder decoder(sink);
    decoder.submit(1, encoded(10, 2));
    // Without this wait the first frame could itself be overtaken before decoding began, and 10
    // might never be published.
    sink.waitForFirst();  // the decoder is busy publishing the first
    // While 10 is held, 12 replaces 11 and 13 replaces 12, so just one frame is left waiting when
    // the sink lets go.
    decoder.submit(1, encoded(11, 2));
    decoder.submit(1, encoded(12, 2));
    decoder.submit(1, encoded(13, 2));
    // Must come before the decoder goes out of scope, as the publish of 10 waits until then.
    sink.release();
    ASSERT_TRUE(testing::pumpUntil(loop, [&] { return sink.publishedWidths().size() == 2; }));
  }
  EXPECT_EQ(sink.publishedWidths(), (std::vector<int>{10, 13}));
  EXPECT_EQ(sink.buffers, 2);  // 11 and 12 were never decoded
}

TEST(FrameDecoder, DecodesIntoTheBufferItIsGivenAsTheWindowDrawsIt) {
  const EncodedFrame f = encoded(16, 8);
  std::vector<std::uint8_t> jpeg;
  // Exactly the 512 bytes a 16x8 picture needs at four bytes a pixel, so the decoder has no reason
  // to allocate another buffer.
  std::vector<std::uint8_t> spare(16 * 8 * 4, 0);
  // Noted before the move, which hands over the vector's storage without changing its address.
  const std::uint8_t* storage = spare.data();
  auto frame = decodeFrame(f, jpeg, std::move(spare));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pixels.data(), storage);  // no copy between decoder and window
  EXPECT_EQ(frame->format, host::PixelFormat::bgraOpaque8888);
  EXPECT_EQ(frame->stride, 64);
  // The fourth byte of each pixel is alpha. The buffer began as zeros, so 0xff here shows that the
  // decoder wrote it.
  for (std::size_t i = 3; i < frame->pixels.size(); i += 4) ASSERT_EQ(frame->pixels[i], 0xff) << i;
  EXPECT_NE(frame->times.decoded, runtime::TimePoint{});
}

TEST(FrameDecoder, RefusesWhatIsNotAJpegOfThePagesSizeWithOneLine) {
  struct Row {
    std::string name;
    std::string data;
    int width;
    int height;
    const char* line;
  };
  const std::string jpeg = testing::jpegBase64(16, 8);
  // The empty and cut rows are still valid base64, as 0 and 12 characters are whole groups of
  // four, so they have to fail at the JPEG step. The two size rows are each off by 2 pixels, one
  // more than is tolerated.
  const Row rows[] = {
      {"not base64", "QU*D", 16, 8, "is not base64"},
      {"not a JPEG", encodeBase64({1, 2, 3, 4, 5, 6}), 16, 8, "is not a JPEG"},
      {"empty", "", 16, 8, "is not a JPEG"},
      {"wider than the page", jpeg, 14, 8, "measures 16x8 where the page measures 14x8"},
      {"shorter than the page", jpeg, 16, 10, "measures 16x8"},
      {"its header cut short", jpeg.substr(0, 12), 16, 8, "is not a JPEG"},
  };
  // Shared by all the rows and by the good frame at the end, so leftovers of a refused frame must
  // not affect the next.
  std::vector<std::uint8_t> scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EncodedFrame f;
    // The message is nothing but the picture here, so dataOffset is left at its default.
    f.message = row.data;
    f.dataSize = row.data.size();
    f.width = row.width;
    f.height = row.height;
    ::testing::internal::CaptureStderr();
    auto frame = decodeFrame(f, scratch);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(frame);
    EXPECT_NE(said.find(row.line), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  // Rounding of the page's size at a fractional scale goes either way by a pixel.
  EncodedFrame near = encoded(16, 8);
  // One pixel over in width and one under in height against the 16x8 picture, so both directions
  // are tried at once.
  near.width = 17;
  near.height = 7;
  EXPECT_TRUE(decodeFrame(near, scratch));
}

// The acknowledgement is written by the thread that reads the pipe, with no turn of the UI
// loop: the engine can draw its next frame while the UI thread is busy.
TEST(PipeTransport, ATakersReplyLeavesWithoutTheLoop) {
  runtime::TestLoop loop;
  int fromEngine[2];
  int toEngine[2];
  ASSERT_EQ(::pipe(fromEngine), 0);
  ASSERT_EQ(::pipe(toEngine), 0);
  // Atomic because take runs on the thread that reads the pipe. The plain vector below is filled
  // while the test pumps the loop.
  std::atomic<int> offered{0};
  std::vector<std::string> reached;
  {
    // The transport gets the read end of one pipe and the write end of the other. The test plays
    // the engine on the remaining two and closes only those.
    PipeTransport transport(fromEngine[0], toEngine[1]);
    DevToolsTransport::Receiver receiver;
    receiver.onMessage = [&](EngineMessage m, runtime::TimePoint) {
      reached.push_back(m.value.dump());
    };
    receiver.onClosed = [] {};
    receiver.take = [&](std::string& text, runtime::TimePoint,
                        const DevToolsTransport::Reply& reply) {
      ++offered;
      // Returning false leaves the message to the ordinary path, which ends in onMessage.
      if (text != "{\"frame\":1}") return false;
      reply("{\"ack\":1}");
      return true;
    };
    transport.start(std::move(receiver));
    // A zero byte ends each message. Both go out in a single write, so the reader has to split
    // them itself.
    const std::string bytes = "{\"frame\":1}"s + '\0' + "{\"other\":2}" + '\0';
    ASSERT_EQ(::write(fromEngine[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    pollfd readable{toEngine[0], POLLIN, 0};
    // The time limit of ten seconds makes a missing reply fail the test here instead of blocking
    // it in the read below.
    ASSERT_EQ(::poll(&readable, 1, 10'000), 1);  // the loop has not run once
    char ack[16] = {};
    // The reply is 9 characters and the transport adds the closing zero byte, which makes 10. The
    // array has room for more, so extra output would show in the count.
    ASSERT_EQ(::read(toEngine[0], ack, sizeof ack), 10);
    EXPECT_EQ(std::string(ack, 10), "{\"ack\":1}"s + '\0');
    ASSERT_TRUE(testing::pumpUntil(loop, [&] { return !reached.empty(); }));
    // Both messages were offered to take, but only the one it refused went on to the loop.
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(reached, std::vector<std::string>({"{\"other\":2}"}));
  }
  ::close(fromEngine[1]);
  ::close(toEngine[0]);
}

}  // namespace
}  // namespace qv::browser_plugin
