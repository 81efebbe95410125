/*
 * Checks which paths are taken from the data of a drag. draggedFiles reads its list of URLs, drops
 * those that are not plain files of this machine and keeps the rest in their order. It gives an
 * empty list when there is no data, no file, or more files than the limit.
 */
#include "desktop/qt/dragged_files.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include "host/file_drag.h"

namespace qv::desktop {
namespace {

using Paths = std::vector<std::string>;

// Moving a QMimeData is not allowed: filled in place.
void fill(QMimeData& data, const QStringList& texts) {
  QList<QUrl> list;
  // Strict parsing keeps Qt from mending a malformed URL before it gets to draggedFiles.
  for (const QString& text : texts) list.push_back(QUrl(text, QUrl::StrictMode));
  data.setUrls(list);
}

TEST(DraggedFiles, OnlyFilesOfThisMachineThatThePageCanBeGivenAreTaken) {
  // The slash and the letters make exactly kMaxDraggedPathBytes bytes; the row that adds a letter
  // is one over.
  const std::string longest = "/" + std::string(host::kMaxDraggedPathBytes - 1, 'a');
  struct Case {
    const char* why;
    QStringList urls;
    Paths want;
  };
  // An unsuitable entry is dropped by itself: a web address beside a file leaves the file. Escapes
  // are decoded before the path is judged, so %00 counts as a NUL and %FF%FE as bytes that are not
  // UTF-8.
  const Case cases[] = {
      {"plain files, in order",
       {"file:///tmp/b.txt", "file:///tmp/a.txt"},
       {"/tmp/b.txt", "/tmp/a.txt"}},
      {"escapes decoded",
       {"file:///tmp/b%20c.txt", "file:///tmp/%C3%A9t%C3%A9"},
       {"/tmp/b c.txt", "/tmp/\xC3\xA9t\xC3\xA9"}},
      {"localhost is this machine", {"file://localhost/tmp/d"}, {"/tmp/d"}},
      {"another machine's file", {"file://server/share/x"}, {}},
      {"web addresses", {"https://a.example/x.txt", "http://a.example/"}, {}},
      {"web addresses beside a file", {"https://a.example/x.txt", "file:///tmp/a"}, {"/tmp/a"}},
      {"a query or a fragment", {"file:///tmp/a?x=1", "file:///tmp/a#f"}, {}},
      {"a relative path", {"file:relative/a"}, {}},
      {"a NUL in the name", {"file:///tmp/a%00b"}, {}},
      {"a name that is not UTF-8", {"file:///tmp/%FF%FE"}, {}},
      {"the longest path the system opens",
       {QString::fromStdString("file://" + longest)},
       {longest}},
      {"a path longer than that", {QString::fromStdString("file://" + longest + "b")}, {}},
      {"other schemes", {"data:text/plain,x", "javascript:alert(1)", "ftp://h/f"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QMimeData data;
    fill(data, c.urls);
    EXPECT_EQ(draggedFiles(&data), c.want);
  }
}

TEST(DraggedFiles, DragsOfTextOrOfNothingCarryNoFiles) {
  QMimeData text;
  // Text that looks like a path is not a file, and neither is a link inside HTML, because neither
  // puts a URL list into the data.
  text.setText("/etc/passwd");
  EXPECT_EQ(draggedFiles(&text), Paths{});
  QMimeData html;
  html.setHtml("<a href='file:///etc/passwd'>x</a>");
  EXPECT_EQ(draggedFiles(&html), Paths{});
  QMimeData empty;
  EXPECT_EQ(draggedFiles(&empty), Paths{});
  EXPECT_EQ(draggedFiles(nullptr), Paths{});
}

TEST(DraggedFiles, MoreFilesThanTheLimitAreRefusedWhole) {
  auto many = [](std::size_t count) {
    QStringList list;
    for (std::size_t i = 0; i < count; ++i) list.push_back(QString("file:///tmp/f%1").arg(i));
    return list;
  };
  QMimeData atLimit;
  fill(atLimit, many(host::kMaxDraggedFiles));
  const Paths all = draggedFiles(&atLimit);
  ASSERT_EQ(all.size(), host::kMaxDraggedFiles);
  // The last name shows that the list was not cut short and kept its order.
  EXPECT_EQ(all.back(), "/tmp/f" + std::to_string(host::kMaxDraggedFiles - 1));

  QMimeData over;
  fill(over, many(host::kMaxDraggedFiles + 1));
  // One file too many empties the result; the first ones are not taken in its place.
  EXPECT_EQ(draggedFiles(&over), Paths{});

  // Only files count towards the limit.
  QStringList mixed = many(host::kMaxDraggedFiles);
  // The list now has one entry more than the limit, but the web address is dropped and not
  // counted.
  mixed.push_back("https://a.example/one-more");
  QMimeData withAddress;
  fill(withAddress, mixed);
  EXPECT_EQ(draggedFiles(&withAddress).size(), host::kMaxDraggedFiles);
}

}  // namespace
}  // namespace qv::desktop
