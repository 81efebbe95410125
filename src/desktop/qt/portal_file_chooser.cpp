/*
 * Asks the desktop portal for files over D-Bus and turns its answer into local paths. Connecting
 * succeeds only if the portal service runs or can be started, and it registers the filter types
 * before a request can send them. Each choice creates a request object that subscribes to the
 * response signal and then makes the call. Either the signal or a failed call ends the request,
 * which hands its result to the callback and schedules its own deletion.
 */
#include "desktop/qt/portal_file_chooser.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// These two structs mirror the wire format of the portal's filters: a rule travels as (us), a
// filter as (sa(us)).
struct FilterRule {
  uint type = 0;
  QString pattern;
};
struct Filter {
  QString name;
  QList<FilterRule> rules;
};

}  // namespace

// The macro has to stand at global scope, so the unnamed namespace closes before it and opens
// again after it.
Q_DECLARE_METATYPE(FilterRule)
Q_DECLARE_METATYPE(Filter)

namespace {

// The structure markers group the fields into one D-Bus struct. The write and read operators must
// keep the same field order, for the order alone tells the fields apart.
QDBusArgument& operator<<(QDBusArgument& out, const FilterRule& rule) {
  out.beginStructure();
  out << rule.type << rule.pattern;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FilterRule& rule) {
  in.beginStructure();
  in >> rule.type >> rule.pattern;
  in.endStructure();
  return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const Filter& filter) {
  out.beginStructure();
  out << filter.name << filter.rules;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, Filter& filter) {
  in.beginStructure();
  in >> filter.name >> filter.rules;
  in.endStructure();
  return in;
}

// The static initialiser runs the registration once, however often this is called. D-Bus can only
// marshal the custom types after it.
void registerTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<FilterRule>();
    qDBusRegisterMetaType<QList<FilterRule>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<QList<Filter>>();
    return true;
  }();
  (void)registered;
}

// One open question to the portal; it deletes itself once answered.
class PortalRequest final : public QObject {
  Q_OBJECT

 public:
  // Created without a parent or other owner: the object lives until a response or a failure
  // reaches it.
  explicit PortalRequest(std::function<void(qv::desktop::ChosenFiles)> chosen)
      : chosen_(std::move(chosen)) {}

  // Any code but 0 reports a cancel, so a failed call takes the same path as a refused one.
  void fail() { response(2, {}); }

 public Q_SLOTS:
  void response(uint code, const QVariantMap& results) {
    // Deletion waits for the event loop, so a second answer can still arrive here; the emptied
    // callback makes it do nothing.
    if (!chosen_) return;
    auto chosen = std::move(chosen_);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly for the
    // check above to hold.
    chosen_ = nullptr;
    deleteLater();
    if (code != 0) return chosen(std::nullopt);
    std::vector<std::string> uris;
    for (const auto& uri : results.value("uris").toStringList()) uris.push_back(uri.toStdString());
    // A successful answer whose URIs are all dropped gives an empty list, not the absent value of
    // a cancel.
    chosen(qv::desktop::localPaths(uris));
  }

 private:
  std::function<void(qv::desktop::ChosenFiles)> chosen_;
};

}  // namespace

namespace qv::desktop {

std::vector<PortalFilterRule> portalFilterRules(const std::vector<std::string>& accept) {
  std::vector<PortalFilterRule> rules;
  for (const auto& entry : accept) {
    if (entry.size() > 1 && entry.front() == '.') {
      rules.push_back({0, "*" + entry});
    } else if (entry.find('/') != std::string::npos) {
      rules.push_back({1, entry});
    }
  }
  return rules;
}

std::vector<std::string> localPaths(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const auto& uri : uris) {
    QUrl url(QString::fromStdString(uri), QUrl::StrictMode);
    // A host in a file URI names another machine's file, which this one cannot open.
    bool here = url.host().isEmpty() || url.host() == QStringLiteral("localhost");
    if (url.isValid() && url.isLocalFile() && here) {
      paths.push_back(url.toLocalFile().toStdString());
    }
  }
  return paths;
}

std::unique_ptr<PortalFileChooser> PortalFileChooser::connect() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return nullptr;
  auto* names = bus.interface();
  bool there = names->isServiceRegistered(kService).value();
  // A portal that is not running yet still counts if the bus can start it on the first call.
  if (!there) there = names->activatableServiceNames().value().contains(kService);
  if (!there) return nullptr;
  registerTypes();
  return std::unique_ptr<PortalFileChooser>(new PortalFileChooser());
}

PortalFileChooser::~PortalFileChooser() = default;

void PortalFileChooser::choose(const FileChoice& choice, std::function<void(ChosenFiles)> chosen) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  auto* request = new PortalRequest(std::move(chosen));
  // The answer comes as a signal on a path made of our bus name and a token; listening
  // before asking means it cannot be missed.
  const QString token = QStringLiteral("qv%1").arg(++nextToken_);
  // The portal builds the same path from the caller's bus name: ":1.42" becomes "1_42", so the
  // first request listens on a path ending in "request/1_42/qv1".
  QString sender = bus.baseService().mid(1);
  sender.replace('.', '_');
  const QString handle =
      QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  // The slot is found by its signature as text at run time, so a change to the parameters of
  // response must be repeated here.
  bus.connect(kService, handle, kRequest, "Response", request, SLOT(response(uint, QVariantMap)));

  QVariantMap options;
  // Has to be the token used in the path above, or the answer would come on a path nobody listens
  // to.
  options["handle_token"] = token;
  options["modal"] = true;
  options["multiple"] = choice.mode == FileChoiceMode::openMany;
  options["directory"] = choice.mode == FileChoiceMode::folder;
  QList<Filter> filters;
  if (auto rules = portalFilterRules(choice.accept); !rules.empty()) {
    Filter filter{QStringLiteral("Accepted files"), {}};
    for (const auto& rule : rules) {
      filter.rules.push_back({rule.type, QString::fromStdString(rule.pattern)});
    }
    filters.push_back(filter);
    options["filters"] = QVariant::fromValue(filters);
  }
  const QString title = choice.mode == FileChoiceMode::folder ? QStringLiteral("Choose a folder")
                        : choice.mode == FileChoiceMode::openMany ? QStringLiteral("Choose files")
                                                                  : QStringLiteral("Choose a file");
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kChooser, "OpenFile");
  call << QString() << title << options;
  // A reply without an error only means the request was accepted; the files come later by signal.
  // The watcher is a child of the request and cannot outlive it.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, request,
                   [request](QDBusPendingCallWatcher* w) {
                     if (w->isError()) request->fail();
                     w->deleteLater();
                   });
}

}  // namespace qv::desktop

#include "portal_file_chooser.moc"
