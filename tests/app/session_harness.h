#pragma once

// Boards in a shared session, as separate processes: each is wbhost running the board with an
// input feeder (tests/session_board), driven through the host's standard input and the feeder's
// local socket. Every wait is on a condition, with generous time-outs for a loaded machine.

#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/json_types.h"
#include "tests/native/redis_server.h"
#include "tests/test_support.h"

namespace session_test {

inline constexpr int kWaitMs = 60000;

// A relay between one board and the Redis server that the test can cut and restore. It keeps its
// port while cut: new links are accepted and dropped at once, like a server that went away. It can
// also keep the board's reading or writing links away alone, while the others go on.
class LinkProxy {
 public:
  explicit LinkProxy(int targetPort) : targetPort_(targetPort) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
  }
  ~LinkProxy() { cut(); }

  int port() const { return server_.serverPort(); }
  bool listening() const { return server_.isListening(); }

  void cut() {
    cut_ = true;
    for (auto& link : links_) link->abort();
    links_.clear();
  }
  void restore() {
    cut_ = false;
    away_.reset();
  }
  enum class Role { reader, writer };
  // Drops the board's links of that role and every new one until restore(); the others stay.
  void keepAway(Role role) {
    away_ = role;
    for (auto& link : links_)
      if (link->role == role) link->abort();
  }

 private:
  struct Link {
    std::shared_ptr<QTcpSocket> board, redis;
    QByteArray first;  // what the board sent before its link's name was known
    bool named = false;
    std::optional<Role> role;
    void abort() {
      board->abort();
      redis->abort();
    }
  };

  // The board names each link first (CLIENT SETNAME): "dorvak-<number>-r" or "dorvak-reader" reads,
  // "dorvak-writer" writes. Empty while the name is not all in.
  static std::optional<QByteArray> nameIn(const QByteArray& sent) {
    const qsizetype at = sent.indexOf("SETNAME\r\n");
    if (at < 0) return sent.size() > 4096 ? std::optional(QByteArray()) : std::nullopt;
    const qsizetype length = sent.indexOf("\r\n", at + 9);
    const qsizetype end = length < 0 ? -1 : sent.indexOf("\r\n", length + 2);
    if (end < 0) return std::nullopt;
    return sent.mid(length + 2, end - length - 2);
  }
  static std::optional<Role> roleOf(const QByteArray& name) {
    if (name.endsWith("-r") || name.endsWith("reader")) return Role::reader;
    if (name.endsWith("writer")) return Role::writer;
    return std::nullopt;
  }

  void accept() {
    while (QTcpSocket* raw = server_.nextPendingConnection()) {
      std::shared_ptr<QTcpSocket> board(raw);
      board->setParent(nullptr);
      if (cut_) {
        board->abort();
        continue;
      }
      auto link = std::make_shared<Link>();
      link->board = board;
      link->redis = std::make_shared<QTcpSocket>();
      QTcpSocket* b = link->board.get();
      QTcpSocket* r = link->redis.get();
      Link* l = link.get();
      const auto forward = [this, l, b, r] {
        if (!l->named) {
          l->first += b->readAll();
          const auto name = nameIn(l->first);
          if (!name) return;
          l->named = true;
          l->role = roleOf(*name);
          if (l->role && l->role == away_) {
            l->abort();
            return;
          }
        }
        if (r->state() != QAbstractSocket::ConnectedState) return;
        r->write(std::exchange(l->first, {}));
        r->write(b->readAll());
      };
      QObject::connect(b, &QTcpSocket::readyRead, r, forward);
      QObject::connect(r, &QTcpSocket::connected, b, forward);
      QObject::connect(r, &QTcpSocket::readyRead, b, [b, r] { b->write(r->readAll()); });
      // Either end going closes the other: the board sees its server gone.
      QObject::connect(b, &QTcpSocket::disconnected, r, [r] { r->disconnectFromHost(); });
      QObject::connect(r, &QTcpSocket::disconnected, b, [b] { b->disconnectFromHost(); });
      r->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(targetPort_));
      links_.push_back(std::move(link));
    }
  }

  int targetPort_;
  bool cut_ = false;
  std::optional<Role> away_;
  QTcpServer server_;
  std::vector<std::shared_ptr<Link>> links_;
};

struct Identity {
  QString number;
  int role;  // 0 owner, 1 participant
  QString nickName;
};

// The failures the running test has reported so far: a test that runs many sessions in turn
// tells each one's failures from the earlier ones'.
inline int failuresSoFar() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return 0;
  const ::testing::TestResult* result = test->result();
  int failures = 0;
  for (int i = 0; i < result->total_part_count(); ++i)
    failures += result->GetTestPartResult(i).failed() ? 1 : 0;
  return failures;
}

// One board process and its host.
class SessionBoard {
 public:
  SessionBoard(QString name, const QTemporaryDir& dir) : name_(std::move(name)) {
    feederName_ = dir.filePath(name_ + ".feed");
    snapDir_ = dir.filePath(name_);
    QDir().mkpath(snapDir_);
    QObject::connect(&host_, &QProcess::readyReadStandardOutput,
                     [this] { out_ += QString::fromUtf8(host_.readAllStandardOutput()); });
    QObject::connect(&host_, &QProcess::readyReadStandardError, [this] {
      err_ += QString::fromUtf8(host_.readAllStandardError());
      if (err_.size() > 400000) err_ = err_.right(200000);  // the last lines are the useful ones
    });
  }
  ~SessionBoard() {
    // A failure on one board may have its cause on another: every board's logs then, for a
    // failure while this board lived.
    if (failuresSoFar() > failuresAtStart_ && !dumped_) dumpLogs();
    stop();
  }

  // Starts the host and the board, joined to the session through `marsHost`.
  bool start(const Identity& who, const QString& ownerNumber, const QString& sessionId,
             const QString& marsHost) {
    return launch(who, ownerNumber, sessionId, marsHost) && waitUntilJoined();
  }

  // Starts the host and the board and links to the board's feeder; the join goes on.
  bool launch(const Identity& who, const QString& ownerNumber, const QString& sessionId,
              const QString& marsHost) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "wb.verbose=false");
    env.insert("WB_INPUT_FEEDER", feederName_);
    host_.setProcessEnvironment(env);
    host_.start(WB_HOST_EXE, {"--board", WB_SESSION_BOARD_EXE, "--mars-host", marsHost, "--session",
                              sessionId, "--number", who.number, "--owner", ownerNumber, "--role",
                              QString::number(who.role), "--nickname", who.nickName});
    if (!host_.waitForStarted(kWaitMs)) return fail("wbhost did not start");
    const bool linked = QTest::qWaitFor(
        [&] {
          if (feeder_.state() == QLocalSocket::ConnectedState) return true;
          if (feeder_.state() == QLocalSocket::UnconnectedState)
            feeder_.connectToServer(feederName_);
          return feeder_.waitForConnected(100);
        },
        kWaitMs);
    if (!linked) return fail("no input feeder");
    const Json first = stats();
    boardPid_ = first.value("pid", 0);
    return true;
  }

  bool waitUntilJoined() {
    // Joined: the session's history is in, the host has chosen the pen, nothing waits.
    if (!waitForOutput(QStringLiteral("dealDataSucCallback {\"message\":true}"))) return false;
    return waitFor(
        [&](const Json& s) { return s.value("connection", -1) == 2 && s.value("draw", false); },
        "joined");
  }

  // Ends the board the way its host would, then by pid whatever is left.
  void stop() {
    if (host_.state() != QProcess::NotRunning) {
      host_.closeWriteChannel();
      (void)QTest::qWaitFor([&] { return host_.state() == QProcess::NotRunning; }, 15000);
    }
    if (host_.state() != QProcess::NotRunning) {
      host_.kill();
      host_.waitForFinished(10000);
    }
    killBoard();
  }

  // Kills the board process at once (a board that went away without leaving).
  void killBoard() {
    if (boardPid_ <= 0) return;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(boardPid_));
    if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("session_board")) {
      ::kill(boardPid_, SIGKILL);
    }
    boardPid_ = 0;
  }

  // A command to the board, through its host: "<type> <message>".
  void command(const QString& line) { host_.write((line + "\n").toUtf8()); }

  // Every command sent before it has been handled once this returns true.
  bool barrier() {
    const QString path = QStringLiteral("%1/barrier-%2.png").arg(snapDir_).arg(++snapshots_);
    command(QStringLiteral("SnapShot {\"filePath\":\"%1\"}").arg(path));
    return waitForOutput(snapShotLine(path));
  }

  // The page as the board exports it.
  QImage snapShot() {
    const QString path = QStringLiteral("%1/page-%2.png").arg(snapDir_).arg(++snapshots_);
    command(QStringLiteral("SnapShot {\"filePath\":\"%1\"}").arg(path));
    if (!waitForOutput(snapShotLine(path))) return {};
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
  }

  // What the window shows, laser dots included.
  QImage grab() {
    const QString path = QStringLiteral("%1/window-%2.png").arg(snapDir_).arg(++snapshots_);
    if (ask("grab " + path) != "ok") return {};
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
  }

  // The canvas as the window last painted it, and the board's own widgets shown over it.
  QImage screen(std::vector<QRect>* covered = nullptr) {
    const QString path = QStringLiteral("%1/screen-%2.png").arg(snapDir_).arg(++snapshots_);
    const Json over = Json::parse(ask("screen " + path).toStdString(), nullptr, false);
    if (!over.is_array()) return {};
    for (const Json& r : over) {
      if (covered && r.is_array() && r.size() == 4)
        covered->emplace_back(r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>());
    }
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
  }

  QString ask(const QString& line) {
    if (feeder_.state() != QLocalSocket::ConnectedState) return {};
    feeder_.write((line + "\n").toUtf8());
    // A board that went away answers nothing: no point waiting for it.
    const bool answered = QTest::qWaitFor(
        [&] { return feeder_.canReadLine() || feeder_.state() != QLocalSocket::ConnectedState; },
        kWaitMs);
    if (!answered || !feeder_.canReadLine()) {
      ADD_FAILURE() << name_.toStdString() << ": no answer to " << line.toStdString();
      return {};
    }
    return QString::fromUtf8(feeder_.readLine()).trimmed();
  }

  // The current page's graphics as the board holds them (InputFeeder::page).
  Json page() {
    Json p = Json::parse(ask("page").toStdString(), nullptr, false);
    return p.is_array() ? p : Json::array();
  }

  Json stats() {
    const QString text = ask("stats");
    Json s = Json::parse(text.toStdString(), nullptr, false);
    return s.is_object() ? s : Json::object();
  }

  // Waits until the board's stats satisfy the condition and it has drawn what it holds.
  bool waitFor(const std::function<bool(const Json&)>& condition, const std::string& what) {
    Json last;
    const bool met = QTest::qWaitFor(
        [&] {
          last = stats();
          return last.value("idle", false) && condition(last);
        },
        kWaitMs);
    if (!met) ADD_FAILURE() << name_.toStdString() << ": not " << what << "; stats " << last.dump();
    if (!met) dumpLogs();
    return met;
  }

  bool waitForOutput(const QString& line) {
    const bool seen = QTest::qWaitFor([&] { return out_.split('\n').contains(line); }, kWaitMs);
    if (!seen) {
      ADD_FAILURE() << name_.toStdString() << ": no line " << line.toStdString();
      dumpLogs();
    }
    return seen;
  }
  bool hasOutput(const QString& line) const { return out_.split('\n').contains(line); }
  int countOutput(const QString& line) const { return out_.split('\n').count(line); }

  // Pointer input on the view, in window pixels: the mouse, or a stylus when each point has its
  // pressure.
  void drag(const std::vector<QPointF>& points, const std::vector<double>& pressures = {}) {
    for (size_t i = 0; i < points.size(); ++i) {
      const char* verb = i == 0 ? "press" : i + 1 == points.size() ? "release" : "move";
      QString line = QStringLiteral("%1 %2 %3").arg(verb).arg(points[i].x()).arg(points[i].y());
      if (i < pressures.size()) line += QStringLiteral(" %1").arg(pressures[i]);
      ask(line);
    }
  }
  void click(QPointF at) { drag({at, at}); }
  // Clicks a button of the board's own widgets once it shows (the selection's toolbar shows a
  // moment after the selection).
  bool clickButton(const QString& name) {
    const bool clicked = QTest::qWaitFor([&] { return ask("button " + name) == "ok"; }, kWaitMs);
    if (!clicked) {
      ADD_FAILURE() << name_.toStdString() << ": no button " << name.toStdString();
      dumpLogs();
    }
    return clicked;
  }
  void hover(QPointF at) { ask(QStringLiteral("hover %1 %2").arg(at.x()).arg(at.y())); }

  void dumpLogs() {
    dumped_ = true;
    ADD_FAILURE() << name_.toStdString() << " stdout:\n"
                  << out_.toStdString() << "\n"
                  << name_.toStdString() << " stderr (end):\n"
                  << err_.right(20000).toStdString();
  }

  QProcess& host() { return host_; }
  const QString& output() const { return out_; }

 private:
  static QString snapShotLine(const QString& path) {
    return QStringLiteral("snapShotSaveSucCallback {\"message\":\"%1\"}").arg(path);
  }
  bool fail(const std::string& why) {
    ADD_FAILURE() << name_.toStdString() << ": " << why;
    dumpLogs();
    return false;
  }

  QString name_;
  QString feederName_;
  QString snapDir_;
  QProcess host_;
  QLocalSocket feeder_;
  QString out_;
  bool dumped_ = false;
  int failuresAtStart_ = failuresSoFar();
  QString err_;
  qint64 boardPid_ = 0;
  int snapshots_ = 0;
};

// Pixels that differ by more than a rounding step in any channel.
inline int differingPixels(const QImage& a, const QImage& b, QRect area = {}) {
  if (a.size() != b.size()) return -1;
  if (area.isNull()) area = a.rect();
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
          std::abs(qBlue(p) - qBlue(q)) > 8 || std::abs(qAlpha(p) - qAlpha(q)) > 8) {
        ++n;
      }
    }
  }
  return n;
}

// Pixels where two exports of one page differ by more than the wire's rounding explains. Points
// travel as fractions of the page with four decimals, so a peer draws an edge up to 0.5e-4 of the
// page's side (under a tenth of a pixel) from where its author draws it. An edge moved by less than
// a pixel gives the pixels it crosses a coverage between their neighbours': a pixel agrees when
// every channel lies within the range of the other picture's 3 x 3 neighbourhood there, widened by
// one rounding step (8 of 255) and by what the move itself can add where a pixel holds both sides
// of a thin line or the edges of two graphics that cross (each edge sweeps at most sqrt(2) times
// the move on a 1600 x 900 page of the pixel, of the step across it), both ways round. A graphic
// missing, added, recoloured or drawn in another order still counts where it covers a pixel whole.
// One flag per pixel of pictures of one size, row by row: true where the pixel differs so.
inline std::vector<bool> antialiasingMismatches(const QImage& a, const QImage& b) {
  const double kEdgeSweep = 2 * std::sqrt(2.0) * std::hypot(0.5e-4 * 1600, 0.5e-4 * 900);
  const auto channels = [](QRgb p) {
    return std::array<int, 4>{qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
  };
  const auto withinAround = [&](const QImage& in, int x, int y, QRgb p) {
    std::array<int, 4> low{255, 255, 255, 255}, high{0, 0, 0, 0};
    for (int v = std::max(0, y - 1); v <= std::min(in.height() - 1, y + 1); ++v) {
      for (int u = std::max(0, x - 1); u <= std::min(in.width() - 1, x + 1); ++u) {
        const auto c = channels(in.pixel(u, v));
        for (size_t i = 0; i < c.size(); ++i) {
          low[i] = std::min(low[i], c[i]);
          high[i] = std::max(high[i], c[i]);
        }
      }
    }
    const auto c = channels(p);
    for (size_t i = 0; i < c.size(); ++i) {
      const int slack = 8 + static_cast<int>(std::ceil(kEdgeSweep * (high[i] - low[i])));
      if (c[i] < low[i] - slack || c[i] > high[i] + slack) return false;
    }
    return true;
  };
  std::vector<bool> out(size_t(a.width()) * size_t(a.height()), false);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      out[size_t(y) * a.width() + x] =
          !withinAround(b, x, y, a.pixel(x, y)) || !withinAround(a, x, y, b.pixel(x, y));
    }
  }
  return out;
}

inline int pixelsBeyondAntialiasing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  const std::vector<bool> differ = antialiasingMismatches(a, b);
  return int(std::count(differ.begin(), differ.end(), true));
}

// Pixels where a user sees two pictures of one page differ: those beyond the antialiasing rule
// above that touch at least two others beyond it (patches of three or more, corners touching).
// Antialiased edges that cross, and sharp corners, round apart on a pixel or two alone; a
// graphic missing, added, recoloured, moved or stacked in another order differs over a patch.
inline int visibleDifferences(const QImage& a, const QImage& b, int smallestPatch = 3) {
  if (a.size() != b.size()) return -1;
  std::vector<bool> left = antialiasingMismatches(a, b);
  const int w = a.width(), h = a.height();
  int n = 0;
  std::vector<int> patch;
  for (int start = 0; start < w * h; ++start) {
    if (!left[start]) continue;
    left[start] = false;
    patch.assign(1, start);
    for (size_t i = 0; i < patch.size(); ++i) {
      const int x = patch[i] % w, y = patch[i] / w;
      for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1); ++v) {
        for (int u = std::max(0, x - 1); u <= std::min(w - 1, x + 1); ++u) {
          if (!left[v * w + u]) continue;
          left[v * w + u] = false;
          patch.push_back(v * w + u);
        }
      }
    }
    if (int(patch.size()) >= smallestPatch) n += int(patch.size());
  }
  return n;
}

// Where two boards' pages differ ("" when they hold the same graphics in the same order with the
// same types, colours, sizes, shown flags and geometry). Points travel with four decimals: numbers
// are equal within that rounding. A graphic's "index" is left out: it counts the name labels a
// board shows for its peers' strokes, so it differs between boards showing the same order.
inline std::string jsonDifference(const Json& a, const Json& b, const std::string& at) {
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>(), y = b.get<double>();
    const double allowed = 2e-4 + 1e-3 * std::max({1.0, std::abs(x), std::abs(y)});
    return std::abs(x - y) <= allowed ? "" : at + ": " + a.dump() + " vs " + b.dump();
  }
  if (a.type() != b.type()) return at + ": " + a.dump() + " vs " + b.dump();
  if (a.is_array()) {
    if (a.size() != b.size())
      return at + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " items";
    for (size_t i = 0; i < a.size(); ++i) {
      const std::string d = jsonDifference(a[i], b[i], at + "[" + std::to_string(i) + "]");
      if (!d.empty()) return d;
    }
    return "";
  }
  if (a.is_object()) {
    for (const auto& [key, value] : a.items()) {
      if (key == "index") continue;
      if (!b.contains(key)) return at + "." + key + ": missing on the second";
      const std::string d = jsonDifference(value, b[key], at + "." + key);
      if (!d.empty()) return d;
    }
    for (const auto& [key, value] : b.items()) {
      if (key != "index" && !a.contains(key)) return at + "." + key + ": missing on the first";
    }
    return "";
  }
  return a == b ? "" : at + ": " + a.dump() + " vs " + b.dump();
}

inline std::string pageDifference(const Json& a, const Json& b) {
  return jsonDifference(a, b, "page");
}

inline const Identity kOwner{"20001", 0, "Ann"};
inline const Identity kPeer{"20002", 1, "Ben"};
inline const Identity kLate{"20003", 1, "Cat"};
inline const Identity kFourth{"20004", 1, "Dan"};

inline std::vector<QPointF> line(QPointF from, QPointF to, int steps = 20) {
  std::vector<QPointF> points;
  for (int i = 0; i <= steps; ++i) points.push_back(from + (to - from) * (double(i) / steps));
  return points;
}

// A closed lasso along the rectangle's edges.
inline std::vector<QPointF> lassoAround(QRectF r) {
  std::vector<QPointF> lasso;
  const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(),
                             r.topLeft() + QPointF(0, 2)};
  for (int i = 0; i + 1 < 5; ++i) {
    for (const QPointF& p : line(corners[i], corners[i + 1], 8)) lasso.push_back(p);
  }
  return lasso;
}

// The shown graphics of the current page, in drawing order: [type, gid] each.
inline Json graphicsOf(const Json& stats) { return stats.value("graphics", Json::array()); }

// Boards in one session kept in a Redis server of the test's own.
class SessionTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    ASSERT_TRUE(redis.ready());
    ASSERT_TRUE(dir.isValid());
  }

  void TearDown() override {
    // What the boards exported stays for a look when something failed.
    if (HasFailure()) {
      dir.setAutoRemove(false);
      ADD_FAILURE() << "pictures kept in " << dir.path().toStdString();
    }
  }

  QString redisUrl(int port) const { return QStringLiteral("redis://127.0.0.1:%1").arg(port); }

  std::unique_ptr<SessionBoard> join(const QString& name, const Identity& who, int port = 0) {
    auto board = std::make_unique<SessionBoard>(name, dir);
    EXPECT_TRUE(board->start(who, kOwner.number, session, redisUrl(port ? port : redis.port())));
    return board;
  }

  // Waits until `a` holds `expected` graphics, then until `b` holds exactly those (the same ids,
  // in the same order). An undo or redo shows on `a` only once its drawers ran, after the command.
  static bool waitForSamePage(SessionBoard& a, SessionBoard& b, size_t expected) {
    Json want;
    const bool settled = a.waitFor(
        [&](const Json& s) {
          want = graphicsOf(s);
          return want.size() == expected;
        },
        "holding " + std::to_string(expected) + " graphics");
    if (!settled) return false;
    return b.waitFor([&](const Json& s) { return graphicsOf(s) == want; },
                     "showing " + want.dump());
  }

  // The exported pages are the same picture, and it is not the empty page.
  static void expectSamePicture(SessionBoard& a, SessionBoard& b, const QImage& empty) {
    const QImage pa = a.snapShot();
    const QImage pb = b.snapShot();
    ASSERT_FALSE(pa.isNull());
    ASSERT_FALSE(pb.isNull());
    EXPECT_GT(differingPixels(pa, empty), 5000);
    // Antialiased edges may round differently where a stroke was drawn live and replayed.
    EXPECT_LE(differingPixels(pa, pb), pa.width() * pa.height() / 2000);
  }

  // Waits until b exports the page a exports (within the antialiasing allowance).
  static bool waitForSamePicture(SessionBoard& a, SessionBoard& b) {
    const QImage pa = a.snapShot();
    const auto same = [&] {
      const QImage pb = b.snapShot();
      return !pa.isNull() && !pb.isNull() &&
             differingPixels(pa, pb) <= pa.width() * pa.height() / 2000;
    };
    const bool met = QTest::qWaitFor(same, kWaitMs);
    EXPECT_TRUE(met) << "the boards export different pages";
    return met;
  }

  static void drawStroke(SessionBoard& board, QPointF from, QPointF to) {
    board.command(R"(tool_pen {"color":"#FF0000","size":"l","brush":"normal"})");
    ASSERT_TRUE(board.barrier());
    board.drag(line(from, to));
  }

  std::string logKey() const { return "wb:{" + session.toStdString() + "}:log"; }
  int logLength() { return std::stoi(redis.command({"XLEN", logKey()})); }

  QString session = QStringLiteral("e2e");
  RedisServer redis;
  QTemporaryDir dir;
};

}  // namespace session_test
