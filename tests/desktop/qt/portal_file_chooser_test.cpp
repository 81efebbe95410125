// The portal chooser against a fake portal on a private session bus (the test runs under
// dbus-run-session): what it asks for, and what the answers become.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include "desktop/qt/portal_file_chooser.h"

namespace {

// Answers every OpenFile with the response it is given, as the portal does: first the
// request's path, then the Response signal on it.
class FakePortal final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

 public:
  explicit FakePortal(QDBusConnection bus) : bus_(bus) {}
  // The response code sent with the next answer: 0 delivers the uris, 1 stands for the user's
  // cancel. It keeps its value between requests.
  uint code = 0;
  QStringList uris;
  QVariantMap options;
  QString title;

 public Q_SLOTS:
  QDBusObjectPath OpenFile(const QString&, const QString& title, const QVariantMap& options,
                           const QDBusMessage& message) {
    // The request is recorded before the answer is scheduled, so a test can inspect it once
    // choose() has returned.
    this->title = title;
    this->options = options;
    // The request path contains the caller's bus name without the leading colon and with dots
    // replaced: ":1.42" becomes "1_42". Together with the caller's token this gives a path that
    // the caller can work out and listen on before it gets the reply.
    QString sender = message.service().mid(1);
    sender.replace('.', '_');
    const QString handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                           options.value("handle_token").toString();
    // The zero timer holds the signal back until control returns to the event loop, so the reply
    // with the path goes out first. The code and uris are read when the timer fires.
    QTimer::singleShot(0, this, [this, handle] {
      auto signal =
          QDBusMessage::createSignal(handle, "org.freedesktop.portal.Request", "Response");
      signal << code << QVariantMap{{"uris", uris}};
      bus_.send(signal);
    });
    return QDBusObjectPath(handle);
  }

 private:
  QDBusConnection bus_;
};

// The rules of the first filter, as the fake received them.
std::vector<qv::desktop::PortalFilterRule> receivedRules(const QVariantMap& options) {
  std::vector<qv::desktop::PortalFilterRule> out;
  if (!options.contains("filters")) return out;
  // The filters are a nested D-Bus type that arrives still packed, so it is read by hand: an array
  // of structures, each with a name and an array of (type, pattern) pairs. Every begin call needs
  // its matching end, in reverse order.
  const auto arg = options.value("filters").value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    QString name;
    arg.beginStructure();
    arg >> name;
    arg.beginArray();
    while (!arg.atEnd()) {
      uint type = 0;
      QString pattern;
      arg.beginStructure();
      arg >> type >> pattern;
      arg.endStructure();
      // The rules go into one flat list and the filter names are dropped.
      out.push_back({type, pattern.toStdString()});
    }
    arg.endArray();
    arg.endStructure();
  }
  arg.endArray();
  return out;
}

class PortalChooser : public ::testing::Test {
 protected:
  // QCoreApplication keeps references to argc and argv, so they are static like the application
  // itself, which is created once and serves the whole suite.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "portal_file_chooser_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  PortalChooser()
      : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal")),
        portal(bus) {
    // The object is exported before the service name is claimed, so whoever sees the name finds
    // the object ready. The destructor goes the other way round.
    EXPECT_TRUE(bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                                   QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
  }
  ~PortalChooser() override {
    bus.unregisterService("org.freedesktop.portal.Desktop");
    bus.unregisterObject("/org/freedesktop/portal/desktop");
    QDBusConnection::disconnectFromBus("fake-portal");
  }

  // Runs the loop until the chooser answers (10 s at most).
  std::optional<qv::desktop::ChosenFiles> choose(qv::desktop::PortalFileChooser& chooser,
                                                 const qv::desktop::FileChoice& choice) {
    // The outer optional stays empty on a timeout, while a cancel fills it with an empty
    // ChosenFiles; the tests check the two levels separately.
    std::optional<qv::desktop::ChosenFiles> answer;
    QEventLoop loop;
    chooser.choose(choice, [&](qv::desktop::ChosenFiles files) {
      answer = std::move(files);
      loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // An answer given inside choose() has already called quit(), which does nothing to a loop that
    // is not running; exec() would then wait for the timeout.
    if (!answer) loop.exec();
    return answer;
  }

  // Declared before portal, which is constructed from it.
  QDBusConnection bus;
  FakePortal portal;
};

TEST_F(PortalChooser, AsksForTheModeAndFiltersAndReturnsLocalPaths) {
  auto chooser = qv::desktop::PortalFileChooser::connect();
  ASSERT_TRUE(chooser) << "no portal found on the test's bus";
  // The web address between the two files must be dropped without disturbing their order, and %20
  // must become a space.
  portal.uris = {"file:///tmp/a%20b.pdf", "https://example.test/x", "file:///tmp/c.png"};
  auto answer = choose(*chooser, {qv::desktop::FileChoiceMode::openMany, {".pdf", "image/*"}});
  ASSERT_TRUE(answer);
  ASSERT_TRUE(*answer);
  EXPECT_EQ(**answer, (std::vector<std::string>{"/tmp/a b.pdf", "/tmp/c.png"}));
  EXPECT_EQ(portal.options.value("multiple").toBool(), true);
  EXPECT_EQ(portal.options.value("directory").toBool(), false);
  EXPECT_EQ(portal.title, "Choose files");
  EXPECT_EQ(receivedRules(portal.options),
            (std::vector<qv::desktop::PortalFilterRule>{{0, "*.pdf"}, {1, "image/*"}}));

  // A folder, no filters; the user cancels.
  portal.code = 1;
  // The uris of the first request are still set, so the empty result has to come from the response
  // code.
  answer = choose(*chooser, {qv::desktop::FileChoiceMode::folder, {}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
  EXPECT_EQ(portal.options.value("directory").toBool(), true);
  EXPECT_FALSE(portal.options.contains("filters"));
}

TEST(PortalPieces, FilterRulesAndPaths) {
  // Type 0 marks a name pattern and 1 a MIME type. A suffix with several dots is kept whole, while
  // a word without a slash and a lone dot yield no rule.
  EXPECT_EQ(qv::desktop::portalFilterRules({".tar.gz", "text/plain", "audio/*", "bogus", "."}),
            (std::vector<qv::desktop::PortalFilterRule>{
                {0, "*.tar.gz"}, {1, "text/plain"}, {1, "audio/*"}}));
  // Only the first entry is a local file, and its escaped UTF-8 bytes are decoded. A file URI that
  // names a host, a relative path and an empty string are left out.
  EXPECT_EQ(qv::desktop::localPaths({"file:///a/%C3%A9.txt", "file://host/x", "relative", ""}),
            (std::vector<std::string>{"/a/é.txt"}));
}

}  // namespace

#include "portal_file_chooser_test.moc"
