/*
 * Runs the built wbhost and board programs as separate processes and judges them from outside, by
 * their output, exit codes and saved pictures. Commands go in by script file or standard input;
 * callbacks come back on standard output and warnings on standard error. Closing the host's input
 * ends most of these runs, since the host then closes its channel and the board follows. One test
 * instead builds the window inside the test process, with an in-process host at the other end, so
 * that it can look at the board's state directly.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "model/color_constants.h"
#include "tests/test_support.h"

namespace {

// The real programs: wbhost starts the board executable and talks to it over the local socket.
class HostEndToEndTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the board run on a machine with no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "wb.verbose=false");
    host.setProcessEnvironment(env);
    // Output is moved into the string as it arrives, which happens only while the event loop or a
    // wait on the process runs. After that it can no longer be read from the process itself.
    QObject::connect(&host, &QProcess::readyReadStandardOutput,
                     [this] { output += QString::fromUtf8(host.readAllStandardOutput()); });
  }

  void TearDown() override {
    // A failed assertion leaves the test early with the host still up; it is ended here so that it
    // does not outlive the test.
    if (host.state() != QProcess::NotRunning) {
      host.kill();
      host.waitForFinished(5000);
    }
  }

  bool waitForLine(const QString& line, int ms = 30000) {
    // Compares whole lines, so a line that has only half arrived does not count yet.
    const bool seen = QTest::qWaitFor([&] { return output.split('\n').contains(line); }, ms);
    if (!seen) {
      // Both streams are printed on failure, since the reason for a missing callback is likely to
      // be on standard error.
      ADD_FAILURE() << "stdout:\n"
                    << output.toStdString() << "\nstderr:\n"
                    << host.readAllStandardError().toStdString();
    }
    return seen;
  }

  // The path goes into the JSON text unescaped, so it must hold no quotes or backslashes.
  static QString snapShotLine(const QString& path) {
    return QStringLiteral("snapShotSaveSucCallback {\"message\":\"%1\"}").arg(path);
  }

  QTemporaryDir dir;
  QProcess host;
  QString output;
};

TEST_F(HostEndToEndTest, TheHostJoinsSelectsToolsAndGetsThePageAsPng) {
  const QString first = dir.filePath("page.png");
  const QString second = dir.filePath("typed.png");
  QFile script(dir.filePath("commands.txt"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("# tools, then a snapshot\n");
  script.write("tool_highlightpen {\"color\":\"#00BF50\",\"size\":\"m\"}\n");
  script.write("tool_shape {\"color\":\"#F44336\",\"shape\":\"rect\",\"style\":\"fill\"}\n");
  script.write("tool_pen {\"color\":\"F00\",\"size\":\"l\",\"brush\":\"pressure\"}\n");
  script.write("tool_undo\n");
  script.write(QStringLiteral("SnapShot {\"filePath\":\"%1\"}\n").arg(first).toUtf8());
  script.close();

  host.start(WB_HOST_EXE, {"--board", WB_BOARD_EXE, "--script", script.fileName()});
  ASSERT_TRUE(host.waitForStarted(10000));
  // The snapshot is the script's last command, so its callback also shows that the lines before it
  // did not stop the script.
  ASSERT_TRUE(waitForLine(snapShotLine(first)));

  const QImage png(first);
  ASSERT_EQ(png.size(), QSize(1600, 900));
  const QRgb dark = DefaultBgColors::DarkBgColor().rgba();
  int background = 0, probes = 0;
  // Samples a grid instead of each pixel: 25 rows by 39 columns make 975 probes, of which more
  // than 877 must have the background colour. The slack leaves room for the page's dots.
  for (int y = 10; y < 900; y += 37) {
    for (int x = 10; x < 1600; x += 41) {
      ++probes;
      // The comparison adds 1 for a match and 0 otherwise.
      background += png.pixel(x, y) == dark;
    }
  }
  EXPECT_GT(background, probes * 9 / 10);  // the dark dot page, dots aside

  // What the user types on standard input goes to the board too.
  host.write(QStringLiteral("SnapShot {\"filePath\":\"%1\"}\n").arg(second).toUtf8());
  ASSERT_TRUE(waitForLine(snapShotLine(second)));
  EXPECT_FALSE(QImage(second).isNull());

  // End of input: the host closes the channel, the board closes, both end cleanly.
  host.closeWriteChannel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, 15000));
  // The exit code means little after a crash, so the way the process ended is checked first.
  EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(host.exitCode(), 0);
}

TEST_F(HostEndToEndTest, TheHostSaysWhatTheBoardDidNotTake) {
  host.start(WB_HOST_EXE, {"--board", WB_BOARD_EXE});
  ASSERT_TRUE(host.waitForStarted(10000));
  host.write("tool_pen {\"color\":\"blue\",\"size\":\"m\"}\nSnapShot {}\n");
  // QProcess closes the channel only after the pending writes are out, so both commands still
  // reach the host.
  host.closeWriteChannel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, 30000));
  // Nothing has read standard error during the run, so the whole log is still buffered here.
  const QString log = QString::fromUtf8(host.readAllStandardError());
  EXPECT_TRUE(
      log.contains(R"(wbhost: the board warns about tool_pen: "color" "blue" is not a colour)"))
      << log.toStdString();
  EXPECT_TRUE(log.contains(R"(wbhost: the board warns about SnapShot: no "filePath")"))
      << log.toStdString();
  EXPECT_TRUE(log.contains("回调 type: tool_pen")) << "the rest of the board's log passes";
  EXPECT_FALSE(log.contains("命令出错")) << "said once, by the host";
}

TEST_F(HostEndToEndTest, ABoardThatCannotStartEndsTheHost) {
  // The name lies in a fresh temporary folder, so no such program can exist.
  host.start(WB_HOST_EXE, {"--board", dir.filePath("no-such-board")});
  // The host itself does start; the board's failure shows only later, in the host's exit code.
  ASSERT_TRUE(host.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, 15000));
  EXPECT_NE(host.exitCode(), 0);
}

TEST_F(HostEndToEndTest, ABoardWhoseHostIsGoneCloses) {
  QProcess board;
  board.setProcessEnvironment(host.processEnvironment());
  // The board is started directly, with a channel name that nobody listens on. It has to give up
  // by itself, and by a normal exit rather than a crash.
  board.start(WB_BOARD_EXE, {"10001", "123456", "M", "10001", "0", "x", "--host-channel",
                             dir.filePath("nobody-listens")});
  ASSERT_TRUE(board.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return board.state() == QProcess::NotRunning; }, 15000));
  EXPECT_EQ(board.exitStatus(), QProcess::NormalExit);
}

}  // namespace

#include <QApplication>

#include "app/my_app.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "page/f_page.h"
#include "plugins/host_messenger.h"
#include "tests/window_test_support.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace {

class JoinedWindowTest : public WbTest {
 protected:
  // This is called on the class, not on an object, so what it resets would otherwise carry over
  // into the next test in this process.
  void TearDown() override { HostMessenger::resetForTests(); }
};

// The window as `make run` shows it: nothing draws until the host has joined and chosen the pen.
TEST_F(JoinedWindowTest, TheBoardDrawsOnceTheHostHasJoinedIt) {
  // Has to be there before the window is shown, because the first show connects to it.
  InProcessHostWithChannel host;

  MyApp app(QStringList{"10001", "123456", "Host", "10001", "0", "0"});
  app.resize(1600, 900);
  app.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
  FWhiteboardStatus* view = app.board();
  FWhiteBoardStatusState& state = view->state();
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.isWhiteboardReady(); }, 5000));
  EXPECT_TRUE(host.boardEnd->isOpen());  // connected at the end of the first show

  // Counts graphics of type 1 that have reached the committed layer. The active page is looked up
  // at each call, because joining replaces the page manager and an earlier pointer would miss the
  // new page.
  const auto strokes = [&] {
    int n = 0;
    for (const auto& g : state.activePage()->graphicManager->mainList) {
      n += g->getType() == 1 && g->layerKind == FGraphic::kLayerCommitted;
    }
    return n;
  };
  // One press, 30 moves from x = 320 to 900 and a release, 20 ms apart in event time. The first
  // drag ends at 100620, so starting the second at 200000 keeps the times rising.
  const auto drag = [&](quint64 t) {
    sendLeftMouse(view, QEvent::MouseButtonPress, {300, 300}, t);
    for (int x = 320; x <= 900; x += 20)
      sendLeftMouse(view, QEvent::MouseMove, {double(x), 300}, t += 20);
    sendLeftMouse(view, QEvent::MouseButtonRelease, {900, 300}, t + 20);
  };

  drag(100000);
  // Gives a stroke that is committed late the time to show up before the count is taken to be
  // zero.
  QTest::qWait(50);
  EXPECT_EQ(strokes(), 0);

  // Remembered from before the join, so that a different manager shows that the session's pages
  // have taken over.
  const auto offline = state.pages().manager();
  host.call(
      "JoinWhiteBoard",
      R"({"number":"10001","role":0,"nickName":"Host","sessionId":"123456","owerNumber":"10001","isInfinity":0,"marsHost":""})");
  // The session's history replaces the board's pages.
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.pages().manager() != offline; }, 5000));
  host.call("tool_pen", R"({"color":"#FF0000","size":"l"})");
  // The pen message takes effect some time after the call; a drag sent sooner could still be
  // ignored like the first one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.isDrawEnabled(); }, 5000));
  drag(200000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return strokes() == 1; }, 5000));
  EXPECT_EQ(state.activePage()->graphicManager->mainList.front()->userInfo->nickName, "Host");
}

// The identity and long-link host the board joins with, from positional arguments and options.
TEST_F(HostEndToEndTest, TheHostJoinsWithTheIdentityAndHostItIsGiven) {
  struct Case {
    QStringList arguments;
    const char* join;  // the "JoinWhiteBoard" message the board logs
  };
  // Positional arguments run owner, session, nickname, number, role, infinity flag and long-link
  // host: "1 demo Ben 2 1 0 local" joins as number 2 on a board owned by 1. With options alone the
  // owner falls back to the number, 7 here. In the last case options win over positions: number 8
  // replaces 2, role 1 replaces 0 and owner 7 replaces 1.
  const Case cases[] = {
      {{"1", "demo", "Ben", "2", "1", "0", "local"},
       R"({"number":"2","role":1,"nickName":"Ben","sessionId":"demo","owerNumber":"1","isInfinity":0,"marsHost":"local"})"},
      {{"--mars-host", "local", "--session", "s9", "--number", "7", "--role", "0", "--nickname",
        "Ann"},
       R"({"number":"7","role":0,"nickName":"Ann","sessionId":"s9","owerNumber":"7","isInfinity":0,"marsHost":"local"})"},
      {{"--number", "8", "--role", "1", "--owner", "7", "1", "demo", "Ben", "2", "0", "0"},
       R"({"number":"8","role":1,"nickName":"Ben","sessionId":"demo","owerNumber":"7","isInfinity":0,"marsHost":""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.join);
    // A new process for each case keeps the logs apart; the fixture's own host only lends its
    // environment.
    QProcess run;
    run.setProcessEnvironment(host.processEnvironment());
    run.start(WB_HOST_EXE, QStringList{"--board", WB_BOARD_EXE} + c.arguments);
    ASSERT_TRUE(run.waitForStarted(10000));
    run.closeWriteChannel();  // the board joins, then closes with its host
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 30000));
    const QString log = QString::fromUtf8(run.readAllStandardError());
    EXPECT_TRUE(log.contains(QStringLiteral("JoinWhiteBoard: ") + c.join)) << log.toStdString();
  }

  QProcess refused;
  refused.start(WB_HOST_EXE, {"--board", WB_BOARD_EXE, "--role", "2"});
  // Its input is left open, so the host has to end by itself on a role it does not accept.
  ASSERT_TRUE(refused.waitForFinished(10000));
  EXPECT_EQ(refused.exitCode(), 2);
}

// Started by hand, as the README's recipes start it: no per-move lines unless the logging rules
// ask for them, and no word from Qt about a missing runtime directory, with wbhost or without.
TEST_F(HostEndToEndTest, TheBoardIsQuietUnlessAskedToTalk) {
  QFile script(dir.filePath("draw.txt"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("tool_shape {\"color\":\"#F44336\",\"shape\":\"rect\",\"style\":\"fill\"}\n");
  script.write("tool_undo\ntool_redo\ntool_clear\n");
  script.write(
      QStringLiteral("SnapShot {\"filePath\":\"%1\"}\n").arg(dir.filePath("quiet.png")).toUtf8());
  script.close();
  // The fixture's environment switches the wb.verbose lines off, which would hide what is tested
  // here. Both variables are removed because the shell running the tests may have set them.
  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  bare.remove("QT_LOGGING_RULES");
  bare.remove("XDG_RUNTIME_DIR");
  bare.insert("QT_QPA_PLATFORM", "offscreen");
  const QString shot = snapShotLine(dir.filePath("quiet.png"));
  // Runs the script once in the given environment and returns standard output and standard error
  // together, so a stray line is found on either stream.
  const auto logOf = [&](const QProcessEnvironment& env) {
    QProcess run;
    QString out;
    QObject::connect(&run, &QProcess::readyReadStandardOutput,
                     [&] { out += QString::fromUtf8(run.readAllStandardOutput()); });
    run.setProcessEnvironment(env);
    run.start(WB_HOST_EXE, {"--board", WB_BOARD_EXE, "--script", script.fileName()});
    // The lambda returns a string, and gtest's ASSERT macros only work in functions returning
    // void, so EXPECT is used throughout.
    EXPECT_TRUE(run.waitForStarted(10000));
    // The whole script has run once the snapshot is heard of.
    EXPECT_TRUE(QTest::qWaitFor([&] { return out.contains(shot); }, 60000)) << out.toStdString();
    run.closeWriteChannel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(run.exitCode(), 0);
    return out + QString::fromUtf8(run.readAllStandardError());
  };
  const QString quiet = logOf(bare);
  EXPECT_FALSE(quiet.contains("wb.verbose")) << quiet.toStdString();
  EXPECT_FALSE(quiet.contains("XDG_RUNTIME_DIR")) << quiet.toStdString();
  EXPECT_FALSE(quiet.contains("QStandardPaths")) << quiet.toStdString();

  // Differs from the quiet run in one variable, so the extra lines can only come from the logging
  // rule.
  QProcessEnvironment talkative = bare;
  talkative.insert("QT_LOGGING_RULES", "wb.verbose=true");
  EXPECT_TRUE(logOf(talkative).contains("wb.verbose: ")) << "the rules still turn them on";

  // The board alone, with nobody at the end of its channel: it starts and closes.
  QProcess board;
  // With no wbhost in between, the board itself has to keep quiet about the missing runtime
  // directory.
  board.setProcessEnvironment(bare);
  board.start(WB_BOARD_EXE, {"10001", "123456", "M", "10001", "0", "x", "--host-channel",
                             dir.filePath("nobody-listens")});
  ASSERT_TRUE(board.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return board.state() == QProcess::NotRunning; }, 30000));
  const QString alone = QString::fromUtf8(board.readAllStandardError());
  EXPECT_FALSE(alone.contains("XDG_RUNTIME_DIR")) << alone.toStdString();
  EXPECT_FALSE(alone.contains("wb.verbose")) << alone.toStdString();
}

// What the board refuses after it has answered the host reaches wbhost's user while the board is
// still up, in the same words as the other refusals.
TEST_F(HostEndToEndTest, TheHostSaysARefusedSessionOrSnapShotAtOnce) {
  QString log;
  // Collected while the host runs, because the warnings have to be seen before it ends.
  QObject::connect(&host, &QProcess::readyReadStandardError,
                   [&] { log += QString::fromUtf8(host.readAllStandardError()); });
  const auto waitForWarning = [&](const QString& text) {
    const bool seen = QTest::qWaitFor([&] { return log.contains(text); }, 30000);
    EXPECT_TRUE(seen) << text.toStdString() << "\n" << log.toStdString();
    // Looked at right after the text was found, so a warning that comes out only at shutdown would
    // fail here.
    EXPECT_EQ(host.state(), QProcess::Running) << "said while the board is up";
  };
  // Refused before any connection is tried: no Redis is needed at that port.
  host.start(WB_HOST_EXE,
             {"--board", WB_BOARD_EXE, "--mars-host", "redis://127.0.0.1:1", "--session", ""});
  ASSERT_TRUE(host.waitForStarted(10000));
  waitForWarning("wbhost: the board warns about JoinWhiteBoard: the session id is empty");
  // Goes to the same running host, so this also shows that a refused join does not end the session
  // with the board.
  host.write(
      R"(JoinWhiteBoard {"number":"1","role":0,"nickName":"A","sessionId":"a{b}","owerNumber":"1","isInfinity":0,"marsHost":"redis://127.0.0.1:1"})"
      "\n");
  waitForWarning("wbhost: the board warns about JoinWhiteBoard: the session id holds '{' or '}'");

  // The folders above the file do not exist, so the file cannot be created.
  const QString missing = dir.filePath("no/such/folder/page.png");
  host.write(QStringLiteral("SnapShot {\"filePath\":\"%1\"}\n").arg(missing).toUtf8());
  waitForWarning(
      QStringLiteral("wbhost: the board warns about SnapShot: cannot write %1: ").arg(missing));
  // This path exists but is a folder. The earlier warning cannot be mistaken for this one: its
  // path goes on after the folder's name, where the text expected here has a colon.
  host.write(QStringLiteral("SnapShot {\"filePath\":\"%1\"}\n").arg(dir.path()).toUtf8());
  waitForWarning(
      QStringLiteral("wbhost: the board warns about SnapShot: cannot write %1: ").arg(dir.path()));
  // Neither failed snapshot may be reported as saved.
  EXPECT_FALSE(output.contains("snapShotSaveSucCallback")) << output.toStdString();
  EXPECT_FALSE(log.contains("命令出错")) << "said once, by the host";
  host.closeWriteChannel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, 30000));
}

// The help names every command the board takes, with the words of its message.
TEST_F(HostEndToEndTest, TheHelpListsEveryCommandAndWord) {
  host.start(WB_HOST_EXE, {"--help"});
  ASSERT_TRUE(host.waitForFinished(10000));
  EXPECT_EQ(host.exitCode(), 0);
  // The signal handler may have taken the text already or left some in the process; joining the
  // two covers both.
  const QString help = output + QString::fromUtf8(host.readAllStandardOutput());
  for (const char* type :
       {"JoinWhiteBoard", "LeaveWhiteBoard", "tool_select", "tool_mouse", "tool_pen",
        "tool_highlightpen", "tool_laserpen", "tool_shape", "tool_text", "tool_eraser", "tool_undo",
        "tool_redo", "tool_clear", "tool_setting", "tool_save", "WindowResized",
        "ChangeScreenSource", "SnapShot"}) {
    // The line break and indent require the name to start a line of its own, so a mention inside
    // another command's text does not count.
    EXPECT_TRUE(help.contains(QStringLiteral("\n  %1").arg(type))) << type;
  }
  // Sizes are listed with their number and punctuation, as in "m 4,", because a bare "m" would be
  // found in almost any text.
  for (const char* word :
       {"line",     "solidArrow", "solidDArrow", "hollowArrow", "hollowDArrow", "parallelogram",
        "capsule",  "rhombus",    "hexagon",     "circle",      "triangle",     "rect",
        "pentagon", "fill",       "translucent", "normal,",     "pressure;",    "s 2,",
        "sm 3,",    "m 4,",       "ml 5,",       "l 6",         "s 20,",        "sm 24,",
        "m 28,",    "l 32",       "--script",    "--mars-host"}) {
    EXPECT_TRUE(help.contains(QString::fromUtf8(word))) << word;
  }
}

}  // namespace
