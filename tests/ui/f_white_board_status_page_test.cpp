#include "ui/f_white_board_status_page.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include "tests/test_support.h"

namespace {

class PageExportHelpersTest : public WbTest {
 protected:
  static std::string pngBase64(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
  }
};

TEST_F(PageExportHelpersTest, BackgroundImageDecodesStrictly) {
  QImage red(4, 3, QImage::Format_ARGB32);
  red.fill(Qt::red);
  const std::string good = pngBase64(red);

  const auto image = FWhiteBoardStatusPage::decodeBackgroundImage(good);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), QSize(4, 3));
  EXPECT_EQ(image->pixelColor(1, 1), QColor(Qt::red));

  const std::vector<std::string> bad = {
      good.substr(0, 10) + "!" + good.substr(10),   // a character outside the alphabet
      good.substr(0, 10) + "\n" + good.substr(10),  // not even a line break
      "aGVsbG8gd29ybGQ=",                           // Base64, but of no image
      "",
  };
  for (const auto& text : bad) {
    EXPECT_FALSE(FWhiteBoardStatusPage::decodeBackgroundImage(text).has_value()) << text;
  }
}

TEST_F(PageExportHelpersTest, PngIsWrittenWholeOrNotAtAll) {
  QTemporaryDir dir;
  const QString path = dir.filePath("page.png");
  QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::blue);
  ASSERT_TRUE(FWhiteBoardStatusPage::_saveImageAsPNG(image, path));
  EXPECT_EQ(QImage(path).pixelColor(3, 3), QColor(Qt::blue));

  // Replacing works, and a failed write keeps the earlier file untouched.
  image.fill(Qt::green);
  ASSERT_TRUE(FWhiteBoardStatusPage::_saveImageAsPNG(image, path));
  EXPECT_EQ(QImage(path).pixelColor(3, 3), QColor(Qt::green));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  QString error;
  EXPECT_FALSE(FWhiteBoardStatusPage::_saveImageAsPNG(QImage(), path, &error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);

  EXPECT_FALSE(
      FWhiteBoardStatusPage::_saveImageAsPNG(image, dir.filePath("missing/dir/page.png"), &error));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no leftovers
}

}  // namespace

#include "message/trn_drawer_message_type.h"
#include "message/trn_page_msg.h"
#include "model/color_constants.h"
#include "model/global_data_manager.h"
#include "page/f_page_manager.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/custom_painter/empty_bg_drawable.h"
#include "tests/log_capture.h"
#include "tests/ui/board_state_test_peer.h"
#include "tests/ui/host_command_fixture.h"

namespace {

// A gesture that only counts how often it is stopped.
class CountingGesture : public FGesture {
 public:
  void stop() override { ++stops; }
  int stops = 0;
};

class PageHookTest : public DrawingBoardTest {
 protected:
  std::vector<std::string> methods(const std::vector<MethodCall>& calls) const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.method + "=" + c.arguments["message"].dump());
    return out;
  }
};

TEST_F(PageHookTest, SelectingAPageHasItsEffectsInOrder) {
  waitForPainter();
  callbacksAfterDelivery();
  const auto page1 = state->activePage();
  const auto page2 = state->pages().manager()->generatePage();
  ASSERT_NE(page2, nullptr);

  auto watcher = std::make_shared<FGestureDispatcher>();
  auto counting = std::make_shared<CountingGesture>();
  watcher->addGesture(counting);
  watcher->setActiveGesture(0);
  state->setGestureDispatcher(watcher);

  ASSERT_TRUE(state->pages().manager()->selectPage(1));
  // Dispatchers: active gesture stopped, every gesture on the new page.
  EXPECT_EQ(state->pages().currentPage(), page2);
  EXPECT_EQ(counting->stops, 1);
  EXPECT_EQ(counting->page, page2);
  for (const auto& g : state->localDispatcher()->gestures()) {
    if (g) {
      EXPECT_EQ(g->page, page2);
    }
  }
  // The painter: the page change, then the clear and the forced undo-redo status.
  const auto& pending = state->painter()->queue()->pending();
  ASSERT_GE(pending.size(), 3u);
  const auto change = std::dynamic_pointer_cast<TRNPageMsg>(pending[pending.size() - 3]);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->getOldPage(), page1);
  EXPECT_EQ(change->getNewPage(), page2);
  EXPECT_EQ(pending[pending.size() - 2]->type, TRNDrawerMessageType::update_clear_item_status);
  EXPECT_EQ(pending[pending.size() - 1]->type,
            TRNDrawerMessageType::update_undo_redo_item_status_by_force);

  // The host: the dark background at once, then what the new page allows.
  waitForPainter();
  const auto heard = methods(callbacksAfterDelivery());
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), "bgColorChangeCallback=true");
  const std::vector<std::string> rest(heard.begin() + 1, heard.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"clearEnableCompleteCallback=false",
                                            "undoEnableCompleteCallback=false",
                                            "redoEnableCompleteCallback=false"}));
}

TEST_F(PageHookTest, OnlyTheCurrentPageReachesTheHost) {
  waitForPainter();
  callbacksAfterDelivery();
  const auto current = state->activePage();
  const auto other = state->pages().manager()->generatePage();
  struct Case {
    std::shared_ptr<FPage> page;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {other, {}},
      {nullptr, {}},
      {current,
       {"undoEnableCompleteCallback=true", "redoEnableCompleteCallback=true",
        "clearEnableCompleteCallback=false"}},
  };
  for (const auto& c : cases) {
    state->onPageUndoEnable(c.page, true);
    state->onPageRedoEnable(c.page, true);
    state->onPageClearEnable(c.page, false);
    EXPECT_EQ(methods(callbacksAfterDelivery()), c.heard);
  }
}

TEST_F(PageHookTest, AnEmptyBackgroundLeavesTheDarkFlagAlone) {
  waitForPainter();
  // A light first page: the flag is false before the switch.
  const auto light = std::make_shared<DotDrawable>();
  light->setBgColor(DefaultBgColors::LightBgColor());
  state->activePage()->background = light;
  state->changeAutoColorByBgType();
  ASSERT_FALSE(state->isDarkMode());
  callbacksAfterDelivery();
  const auto page2 = state->pages().manager()->generatePage();
  page2->background = std::make_shared<EmptyBgDrawable>();
  state->pages().manager()->selectPage(1);
  waitForPainter();
  EXPECT_FALSE(state->isDarkMode());
  for (const auto& m : methods(callbacksAfterDelivery())) {
    EXPECT_EQ(m.rfind("bgColorChangeCallback", 0), std::string::npos) << m;
  }
}

TEST_F(PageHookTest, ReplacingThePageManagerKeepsTheBoardOnAPage) {
  waitForPainter();
  const auto old = state->pages().manager();
  const auto oldPage = state->activePage();

  auto history = std::make_shared<FPageManager>(1920, 1080);
  const auto loaded = history->generatePage();
  history->selectPage(0);
  state->pages().onPageManagerChangedFromHistoryData(history);
  EXPECT_EQ(state->pages().manager(), history);
  EXPECT_TRUE(old->pages.empty());  // released
  EXPECT_EQ(std::count(old->listeners.begin(), old->listeners.end(), state.get()), 0);
  EXPECT_EQ(state->pages().currentPage(), loaded);
  EXPECT_EQ(loaded->getPainter(), state->painter());
  for (const auto& g : state->localDispatcher()->gestures()) {
    if (g) {
      EXPECT_EQ(g->page, loaded);
    }
  }
  std::vector<int> tail;
  for (const auto& m : state->painter()->queue()->pending()) tail.push_back(m->type);
  const std::vector<int> expected = {TRNDrawerMessageType::resize_layer,
                                     TRNDrawerMessageType::update_clear_item_status,
                                     TRNDrawerMessageType::update_undo_redo_item_status_by_force,
                                     TRNDrawerMessageType::first_draw};
  ASSERT_GE(tail.size(), expected.size());
  EXPECT_EQ(std::vector<int>(tail.end() - expected.size(), tail.end()), expected);
  // The host hears undo and redo of the new page even though nothing changed.
  waitForPainter();
  const auto heard = methods(callbacksAfterDelivery());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "undoEnableCompleteCallback=false"), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "redoEnableCompleteCallback=false"), heard.end());

  // A manager without pages (a history that made none) still leaves a page to draw on.
  state->pages().changePageManager(std::make_shared<FPageManager>(1920, 1080));
  ASSERT_NE(state->activePage(), nullptr);
  EXPECT_EQ(state->pages().currentPage(), state->activePage());
  (void)oldPage;
}

// ---- export ---------------------------------------------------------------------------------

class SnapShotTest : public DrawingBoardTest {
 protected:
  // Runs the command and waits for the host to hear about the file (or for the fence). Only the
  // export's own calls count: a name label expiring meanwhile tells the host about clearing.
  std::vector<MethodCall> snapShot(const Json& message) {
    run("SnapShot", message.dump());
    std::vector<MethodCall> heard = callbacksAfterDelivery();
    std::erase_if(heard, [](const MethodCall& c) { return !c.method.starts_with("snapShot"); });
    return heard;
  }
  static bool isInk(QRgb px) { return qRed(px) > 200 && qGreen(px) < 60 && qBlue(px) < 60; }
  static bool nearDark(QRgb px) {
    const QColor d = DefaultBgColors::DarkBgColor();
    return std::abs(qRed(px) - d.red()) < 24 && std::abs(qGreen(px) - d.green()) < 24 &&
           std::abs(qBlue(px) - d.blue()) < 24;
  }

  QTemporaryDir dir;
};

TEST_F(SnapShotTest, TheStrokesInkIsInThePngAndItsNameLabelIsNot) {
  BoardStateTestPeer::tools(*state).penStrokeWidth =
      24;  // wide enough to find at the board's scale
  // Red: black and white strokes follow the background's darkness.
  run("tool_pen", R"({"color":"#FF0000"})");
  drawStroke({300, 300}, {1000, 475});
  waitForPainter();
  ASSERT_EQ(graphicsOfLayer(FGraphic::kLayerCommitted).size(), 1u);
  const auto labels = graphicsOfLayer(FGraphic::kLayerNameLabel);
  ASSERT_EQ(labels.size(), 1u);
  ASSERT_TRUE(labels[0]->shown);  // on the board, but not in the export
  const QRect labelBox = labels[0]->getBound().toAlignedRect();
  ASSERT_FALSE(labelBox.isEmpty());

  callbacksAfterDelivery();
  const QString path = dir.filePath("page.png");
  const auto heard = snapShot(Json{{"filePath", path.toStdString()}});
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].method, "snapShotSaveSucCallback");
  EXPECT_EQ(heard[0].arguments, (Json{{"message", path.toStdString()}}));

  const QImage png(path);
  ASSERT_EQ(png.size(), QSize(1600, 900));
  int inked = 0;
  for (int x = 340; x <= 960; x += 20) inked += isInk(png.pixel(x, qRound(300 + (x - 300) / 4.0)));
  EXPECT_EQ(inked, 32);
  EXPECT_TRUE(nearDark(png.pixel(400, 700)));  // the page background elsewhere
  // Where the label is on the board, the PNG shows the background (the stroke aside).
  int labelPixels = 0;
  for (int y = labelBox.top(); y <= labelBox.bottom(); ++y) {
    for (int x = labelBox.left(); x <= labelBox.right(); ++x) {
      if (!png.rect().contains(x, y)) continue;
      const double along = std::abs((y - 300) - (x - 300) / 4.0);
      if (x >= 280 && x <= 1020 && along < 30) continue;  // the stroke itself
      labelPixels += !nearDark(png.pixel(x, y));
    }
  }
  EXPECT_EQ(labelPixels, 0);
}

// The host's commands come in order: a snapshot right after an undo or a redo, before the board
// had a turn to draw, already shows the page as those left it.
TEST_F(SnapShotTest, ThePngFollowsTheUndoAndRedoSentJustBeforeIt) {
  BoardStateTestPeer::tools(*state).penStrokeWidth = 24;
  run("tool_pen", R"({"color":"#FF0000"})");
  drawStroke({300, 300}, {1000, 475});
  waitForPainter();
  callbacksAfterDelivery();
  const auto inkAlongTheStroke = [&](const QString& name, const char* command) {
    run(command);
    const QString path = dir.filePath(name);
    snapShot(Json{{"filePath", path.toStdString()}});
    const QImage png(path);
    EXPECT_FALSE(png.isNull()) << command;
    int inked = 0;
    for (int x = 340; x <= 960; x += 20)
      inked += isInk(png.pixel(x, qRound(300 + (x - 300) / 4.0)));
    return inked;
  };
  EXPECT_EQ(inkAlongTheStroke("undone.png", "tool_undo"), 0);
  EXPECT_EQ(inkAlongTheStroke("redone.png", "tool_redo"), 32);
}

// The picture is the page as the command finds it, encoded and written on a worker: the bytes
// are those of the page drawn and saved in one call, whatever the host sends next, and of two
// exports to one path the file keeps the later.
TEST_F(SnapShotTest, TheFileHoldsThePageAsTheCommandFoundItWhateverFollows) {
  BoardStateTestPeer::tools(*state).penStrokeWidth = 24;
  run("tool_pen", R"({"color":"#FF0000"})");
  for (int k = 0; k < 40; ++k) drawStroke({100.0 + 30 * k, 200}, {300.0 + 25 * k, 700});
  waitForPainter();
  callbacksAfterDelivery();
  const auto& g = GlobalDataManager::instance();
  const QString expected = dir.filePath("expected.png");
  ASSERT_TRUE(FWhiteBoardStatusPage::_saveImageAsPNG(
      state->activePage()->snapShotToImage(g.getDrawerWidth(), g.getDrawerHeight()), expected));
  const auto bytesOf = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };

  const QString first = dir.filePath("first.png"), twice = dir.filePath("twice.png");
  run("SnapShot", Json{{"filePath", first.toStdString()}}.dump());
  run("SnapShot", Json{{"filePath", twice.toStdString()}}.dump());
  run("tool_undo");  // before either file is written
  run("SnapShot", Json{{"filePath", twice.toStdString()}}.dump());
  std::vector<Json> written;
  for (const auto& call : callbacksAfterDelivery())
    if (call.method == "snapShotSaveSucCallback") written.push_back(call.arguments["message"]);
  EXPECT_EQ(written,
            (std::vector<Json>{first.toStdString(), twice.toStdString(), twice.toStdString()}));
  EXPECT_EQ(bytesOf(first), bytesOf(expected));
  EXPECT_FALSE(bytesOf(expected).isEmpty());
  // The later export of that path, after the undo: one stroke fewer.
  const QByteArray later = bytesOf(twice);
  EXPECT_FALSE(later.isEmpty());
  EXPECT_NE(later, bytesOf(expected));
  EXPECT_EQ(QImage(twice).size(), QSize(1600, 900));
}

TEST_F(SnapShotTest, TheHostsImageReplacesTheBackground) {
  QImage red(4, 4, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  const QString path = dir.filePath("with-bg.png");
  const auto heard =
      snapShot(Json{{"filePath", path.toStdString()}, {"bgImg", bytes.toBase64().toStdString()}});
  ASSERT_EQ(heard.size(), 1u);
  const QImage png(path);
  ASSERT_EQ(png.size(), QSize(1600, 900));
  for (const QPoint p : {QPoint(0, 0), QPoint(800, 450), QPoint(1599, 899)}) {
    EXPECT_EQ(png.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
  }
}

// A file that takes its first bytes and then fails, as a disk that fills up part way does.
class FillingUpSaveFile : public QSaveFile {
 public:
  FillingUpSaveFile(const QString& path, qint64 room) : QSaveFile(path), room_(room) {}

 protected:
  qint64 writeData(const char* data, qint64 len) override {
    if (room_ <= 0) {
      setErrorString(QStringLiteral("No space left on device"));
      return -1;
    }
    const qint64 n = std::min(len, room_);
    room_ -= n;
    return QSaveFile::writeData(data, n);
  }

 private:
  qint64 room_;
};

TEST_F(SnapShotTest, ADiskThatFillsUpPartWayKeepsTheOldFileAndReportsNothing) {
  const QString path = dir.filePath("page.png");
  ASSERT_EQ(snapShot(Json{{"filePath", path.toStdString()}}).size(), 1u);
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QByteArray before = old.readAll();
  old.close();
  ASSERT_GT(before.size(), 200);

  struct ResetFactory {
    ~ResetFactory() { FWhiteBoardStatusPage::setSaveFileFactory(nullptr); }
  } resetFactory;
  run("tool_pen", R"({"color":"#FF0000"})");
  drawStroke({300, 300}, {1000, 475});  // the next PNG would differ
  waitForPainter();
  callbacksAfterDelivery();
  for (const qint64 room : {qint64(0), qint64(100), before.size() / 2}) {
    SCOPED_TRACE(room);
    FWhiteBoardStatusPage::setSaveFileFactory(
        [room](const QString& p) { return std::make_unique<FillingUpSaveFile>(p, room); });
    LogCapture log;
    EXPECT_TRUE(snapShot(Json{{"filePath", path.toStdString()}}).empty());
    // The host heard nothing: the refusal line is how its user learns of it.
    EXPECT_TRUE(log.contains(QStringLiteral("命令出错 type: SnapShot -> cannot write %1: No space "
                                            "left on device")
                                 .arg(path)));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    old.close();
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"page.png"});
}

TEST_F(SnapShotTest, NothingIsWrittenOrReportedWhenItCannotBeDone) {
  struct Case {
    const char* name;
    Json message;
    QString path;
    QString refusal;  // the reason the log gives, after "命令出错 type: SnapShot -> "
  };
  const QString unreadable = dir.filePath("bad-bg.png");
  const QString folder = dir.filePath("a-folder");
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::vector<Case> cases = {
      {"bgImg not Base64", Json{{"filePath", unreadable.toStdString()}, {"bgImg", "@@@"}},
       unreadable, "bgImg is not a Base64 image"},
      {"bgImg not an image", Json{{"filePath", unreadable.toStdString()}, {"bgImg", "aGVsbG8="}},
       unreadable, "bgImg is not a Base64 image"},
      {"folder missing", Json{{"filePath", dir.filePath("no/such/dir/p.png").toStdString()}},
       dir.filePath("no/such/dir/p.png"),
       QStringLiteral("cannot write %1: ").arg(dir.filePath("no/such/dir/p.png"))},
      {"a directory", Json{{"filePath", folder.toStdString()}}, QString(),
       QStringLiteral("cannot write %1: ").arg(folder)},
      {"empty path", Json{{"filePath", ""}}, QString(), "no \"filePath\""},
      {"no path", Json::object(), QString(), "no \"filePath\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // Through the channel, as the host sends it: the plug-in logs what the command throws.
    host->call("SnapShot", c.message.dump());
    const QString refusal = "命令出错 type: SnapShot -> " + c.refusal;
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.contains(refusal); }, 30000))
        << refusal.toStdString();
    EXPECT_TRUE(callbacksAfterDelivery().empty());
    if (!c.path.isEmpty()) {
      EXPECT_FALSE(QFile::exists(c.path));
    }
  }
  EXPECT_TRUE(
      QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

}  // namespace
