#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "tests/app/session_harness.h"

// A seeded simulation of a session: three boards (the owner and two participants, each
// participant behind a link the test can cut) take turns with the tools a user has, one board's
// link is cut and restored now and then, and a fourth board joins at the end. After every step
// the boards that are linked hold the acting board's page; at the end all four hold one page and
// export the same picture. A failing seed prints itself and its steps, so it can be replayed
// (WB_SIM_FIRST_SEED=<seed> WB_SIM_SEEDS=1 make soak).

namespace {

using session_test::Identity;
using session_test::lassoAround;
using session_test::line;
using session_test::LinkProxy;
using session_test::pageDifference;
using session_test::SessionBoard;

const char* const kColors[] = {"#000000", "#FFFFFF", "#F44336", "#2196F3",
                               "#FFEB3B", "#00BF50", "#9C27B0"};
const char* const kSizes[] = {"s", "sm", "m", "ml", "l"};
const char* const kShapes[] = {"line",         "solidArrow",    "solidDArrow", "hollowArrow",
                               "hollowDArrow", "parallelogram", "capsule",     "rhombus",
                               "hexagon",      "circle",        "triangle",    "rect",
                               "pentagon"};
const char* const kStyles[] = {"stroke", "fill"};

// What the members do besides the classic steps: act while their link is cut and right after it
// comes back, click once with a shape tool, draw a stroke as long as a peer takes, and send a
// page status as a participant.
enum class Steps { classic, withTheLinkInPlay };

class Simulation {
 public:
  Simulation(unsigned seed, std::vector<SessionBoard*> boards, std::vector<LinkProxy*> links,
             Steps steps = Steps::classic)
      : random_(seed),
        boards_(std::move(boards)),
        links_(std::move(links)),
        linkInPlay_(steps == Steps::withTheLinkInPlay) {}

  // One random step; false when it failed (the failure is already reported).
  bool step() {
    const int kind = pick(100);
    if (kind < 8) return toggleLink();
    // A cut board rests in the classic steps; with the link in play it goes on acting.
    SessionBoard& board = *boards_[linkInPlay_ ? anyBoard() : linkedBoard()];
    return act(board, kind);
  }

  // Every link restored; waits until the linked boards agree.
  bool restoreAll() { return restoreAll(/*actAtOnce=*/false); }

  // Waits until every linked board holds the page of `reference` (and the same page list).
  bool converged(SessionBoard& reference, const std::vector<SessionBoard*>& others) {
    std::string why;
    const bool same = QTest::qWaitFor(
        [&] {
          const Json own = reference.stats();
          if (!own.value("idle", false)) {
            why = name(reference).toStdString() + " busy";
            return false;
          }
          const Json want = reference.page();
          const Json pages = own.value("pages", Json::array());
          for (SessionBoard* other : others) {
            if (other == &reference || isCut(*other)) continue;
            const Json s = other->stats();
            if (!s.value("idle", false)) {
              why = name(*other).toStdString() + " busy";
              return false;
            }
            why = s.value("pages", Json::array()) != pages
                      ? name(*other).toStdString() + " holds other pages"
                      : pageDifference(want, other->page());
            if (!why.empty()) {
              why =
                  name(*other).toStdString() + " vs " + name(reference).toStdString() + ": " + why;
              return false;
            }
          }
          return true;
        },
        session_test::kWaitMs);
    if (!same) {
      std::string orders;
      for (SessionBoard* b : others)
        if (!isCut(*b)) orders += "\n" + name(*b).toStdString() + ":" + order(b->page());
      ADD_FAILURE() << "the boards do not converge: " << why << orders;
    }
    return same;
  }

  bool samePictures(SessionBoard& reference, const std::vector<SessionBoard*>& others) {
    const QImage want = reference.snapShot();
    if (want.isNull()) return false;
    bool ok = true;
    for (SessionBoard* other : others) {
      if (other == &reference) continue;
      const QImage got = other->snapShot();
      // The author draws its own graphics at full precision, peers at the wire's: edges lie a
      // fraction of a pixel apart, which the comparison explains pixel by pixel, but for a pixel
      // alone here and there where edges cross. The pages were compared exactly before.
      const int differing = session_test::visibleDifferences(want, got);
      if (differing != 0) {
        ADD_FAILURE() << name(*other).toStdString() << " exports another picture: " << differing
                      << " pixels differ in patches ("
                      << session_test::pixelsBeyondAntialiasing(want, got) << " in all)";
        ok = false;
      }
    }
    return ok;
  }

  // Each window shows the page it exports: once its name labels are gone, the canvas it last
  // painted is its SnapShot, outside the board's own widgets over it (an alert banner).
  bool windowsShowTheirPages(const std::vector<SessionBoard*>& boards) {
    bool ok = true;
    for (SessionBoard* board : boards) {
      const auto noLabels = [](const Json& s) { return s.value("labels", 1) == 0; };
      if (!board->waitFor(noLabels, "without name labels")) return false;
      std::vector<QRect> covered;
      QImage shown = board->screen(&covered);
      QImage page = board->snapShot();
      if (shown.isNull() || page.isNull()) {
        ADD_FAILURE() << name(*board).toStdString() << ": no picture of its window";
        return false;
      }
      for (QImage* image : {&shown, &page}) {
        QPainter p(image);
        for (const QRect& r : covered) p.fillRect(r, Qt::black);
      }
      const int differing = session_test::pixelsBeyondAntialiasing(page, shown);
      if (differing != 0) {
        ADD_FAILURE() << name(*board).toStdString()
                      << "'s window shows another picture than it exports: " << differing
                      << " pixels differ";
        ok = false;
      }
    }
    return ok;
  }

  void note(const QString& what) { steps_ << what; }
  QString steps() const { return steps_.join("\n"); }
  void setNames(const std::vector<QString>& names) { names_ = names; }
  // A board that joins after the steps, named after the others.
  void joined(SessionBoard* board) { boards_.push_back(board); }
  std::vector<SessionBoard*> linkedBoards() const {
    std::vector<SessionBoard*> out;
    for (SessionBoard* b : boards_)
      if (!isCut(*b)) out.push_back(b);
    return out;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  template <typename T, size_t N>
  const T& any(const T (&items)[N]) {
    return items[pick(static_cast<int>(N))];
  }
  // Points well inside the board's view (1600 x 900 by default).
  QPointF anywhere() { return QPointF(150 + pick(1300), 150 + pick(650)); }
  static QPointF inside(QPointF p) {
    return QPointF(std::clamp(p.x(), 100.0, 1500.0), std::clamp(p.y(), 100.0, 850.0));
  }

  QString name(const SessionBoard& board) const {
    for (size_t i = 0; i < boards_.size(); ++i)
      if (boards_[i] == &board) return i < names_.size() ? names_[i] : QString::number(i);
    return "?";
  }
  bool isCut(const SessionBoard& board) const {
    for (size_t i = 0; i < links_.size(); ++i)
      if (boards_[i + 1] == &board) return cut_[i];
    return false;
  }
  size_t anyBoard() { return static_cast<size_t>(pick(static_cast<int>(boards_.size()))); }
  size_t linkedBoard() {
    while (true) {
      const size_t i = static_cast<size_t>(pick(static_cast<int>(boards_.size())));
      if (!isCut(*boards_[i])) return i;
    }
  }

  // One step of the board (any but a change of the links).
  bool act(SessionBoard& board, int kind) {
    const QString who = name(board);
    if (linkInPlay_) {
      const int rare = pick(100);
      if (rare < 1) return longStroke(board, who);
      if (rare < 3 && &board != boards_[0]) {
        return run(board, who + " ChangeScreenSource (a participant's page status)",
                   {"ChangeScreenSource"});
      }
    }
    if (kind < 26) return pen(board, who, "tool_pen");
    if (kind < 32) return pen(board, who, "tool_highlightpen");
    if (kind < 50) return shape(board, who);
    if (kind < 55) return text(board, who);
    if (kind < 60) return erase(board, who);
    if (kind < 82) return edit(board, who);
    if (kind < 86) return run(board, who + " clear", {"tool_clear"});
    if (kind < 93) return run(board, who + " undo", {"tool_undo"});
    return run(board, who + " redo", {"tool_redo"});
  }

  // Restores every cut link. With `actAtOnce` the board that comes back sometimes acts before
  // its link is up again, or the moment it is, before what it missed has landed.
  bool restoreAll(bool actAtOnce) {
    for (size_t i = 0; i < links_.size(); ++i) {
      if (!cut_[i]) continue;
      SessionBoard& board = *boards_[i + 1];
      links_[i]->restore();
      cut_[i] = false;
      note("restore " + name(board));
      const int when = actAtOnce ? pick(3) : 0;
      if (when == 1) {
        note("  (acts before its link is up)");
        if (!act(board, 8 + pick(92))) return false;
      }
      if (!board.waitFor([](const Json& s) { return s.value("connection", -1) == 2; }, "back"))
        return false;
      if (when == 2) {
        note("  (acts as its link is up)");
        if (!act(board, 8 + pick(92))) return false;
      }
    }
    return true;
  }

  // Cuts one participant's link, or restores the one that is cut. A cut board rests: what a
  // board does offline reaches the others after what they did meanwhile, in another order.
  bool toggleLink() {
    for (size_t i = 0; i < links_.size(); ++i) {
      if (!cut_[i]) continue;
      return restoreAll(/*actAtOnce=*/linkInPlay_);
    }
    const size_t i = static_cast<size_t>(pick(static_cast<int>(links_.size())));
    links_[i]->cut();
    cut_[i] = true;
    note("cut " + name(*boards_[i + 1]));
    return boards_[i + 1]->waitFor([](const Json& s) { return s.value("connection", 2) != 2; },
                                   "cut off");
  }

  // Commands, then a drag if any; then the linked boards agree.
  bool run(SessionBoard& board, const QString& what, const QStringList& commands,
           const std::vector<QPointF>& drag = {}, const std::vector<double>& pressures = {}) {
    note(what);
    for (const QString& c : commands) board.command(c);
    if (!board.barrier()) return false;
    if (!drag.empty()) board.drag(drag, pressures);
    return settle(board);
  }

  bool settle(SessionBoard& board) {
    board.command("tool_mouse");  // ends a selection or a text, as a user's next tool would
    if (!board.barrier()) return false;
    // A cut board's step reaches the others once it is back.
    if (isCut(board)) return board.waitFor([](const Json&) { return true; }, "idle");
    return converged(board, boards_);
  }

  std::vector<QPointF> stroke() {
    const QPointF from = anywhere();
    const QPointF to = anywhere();
    const QPointF bend = inside((from + to) / 2 + QPointF(pick(200) - 100, pick(200) - 100));
    std::vector<QPointF> points = line(from, bend, 10);
    const auto rest = line(bend, to, 10);
    points.insert(points.end(), rest.begin() + 1, rest.end());
    return points;
  }

  // The pen's pressure brush is drawn with a stylus whose pressure rises and falls along the
  // stroke; the normal brush and the highlighter with the mouse.
  bool pen(SessionBoard& board, const QString& who, const char* tool) {
    const bool pressure = QLatin1String(tool) == QLatin1String("tool_pen") && pick(3) == 0;
    const QString command =
        QStringLiteral(R"(%1 {"color":"%2","size":"%3","brush":"%4"})")
            .arg(tool, any(kColors), any(kSizes),
                 pressure ? QStringLiteral("pressure") : QStringLiteral("normal"));
    const auto points = stroke();
    std::vector<double> pressures;
    QString described = describe(points);
    if (pressure) {
      const double low = 0.05 + pick(40) / 100.0, high = low + 0.1 + pick(50) / 100.0;
      const double turns = 0.5 + pick(4) / 2.0;
      for (size_t i = 0; i < points.size(); ++i) {
        const double t = double(i) / double(points.size() - 1);
        pressures.push_back(low + (high - low) * (0.5 - 0.5 * std::cos(2 * M_PI * turns * t)));
      }
      described += QStringLiteral(" pressure %1..%2, %3 turns").arg(low).arg(high).arg(turns);
    }
    // Cut off, nothing else reaches the board meanwhile: it holds one graphic more, or more than
    // one where the pen went on with a new stroke at the length its peers read.
    const bool cut = isCut(board);
    const Json shownBefore = session_test::graphicsOf(board.stats());
    const size_t before = cut ? shownBefore.size() : 0;
    if (!run(board, who + " " + command + " " + described, {command}, points, pressures))
      return false;
    if (cut && !keptItsStroke(board, before)) return false;
    return !pressure || hasPressure(board.page(), shownBefore);
  }

  // The author shows the stroke it drew.
  static bool keptItsStroke(SessionBoard& board, size_t before) {
    return board.waitFor([&](const Json& s) { return session_test::graphicsOf(s).size() > before; },
                         "showing the stroke it drew");
  }

  // A graphic the step added is a stroke of another brush than the normal one (every other
  // brush travels as the fountain pen's code) whose points press differently: the stylus reached
  // the pen, or the step would test nothing the normal brush does not. Not merely the top one:
  // what a member drew while cut off may reach the log, and the top, meanwhile.
  static bool hasPressure(const Json& page, const Json& shownBefore) {
    std::set<std::string> old;
    for (const Json& g : shownBefore)
      if (g.is_array() && g.size() == 2 && g[1].is_string()) old.insert(g[1].get<std::string>());
    Json newest;
    for (const Json& item : page) {
      const Json g = item.value("g", Json::object());
      if (old.count(g.value("id", std::string()))) continue;
      newest = g;
      std::set<double> pressures;
      for (const Json& p : g.value("points", Json::array()))
        if (p.is_array() && p.size() >= 3 && p[2].is_number()) pressures.insert(p[2].get<double>());
      if (g.value("pt", 0) == 3 && pressures.size() > 1) return true;
    }
    ADD_FAILURE() << "the pressure stroke has no pressure: " << newest.dump();
    return false;
  }

  bool shape(SessionBoard& board, const QString& who) {
    const QString command =
        QStringLiteral(R"(tool_shape {"color":"%1","shape":"%2","style":"%3","size":"%4"})")
            .arg(any(kColors), any(kShapes), any(kStyles), any(kSizes));
    const QPointF from = anywhere();
    const QPointF to = inside(from + QPointF(80 + pick(300), 80 + pick(250)));
    // A click makes no shape, and nothing goes to the peers.
    const bool click = linkInPlay_ && pick(6) == 0;
    const auto points = click ? std::vector<QPointF>{from, from} : line(from, to, 12);
    return run(board, who + " " + command + (click ? " click " : " ") + describe(points), {command},
               points);
  }

  // Shading across the page, leg under leg, about as long as a peer takes a stroke (32 page
  // sides end to end, each leg 0.81 of one): a user can draw that much in one go.
  bool longStroke(SessionBoard& board, const QString& who) {
    const QString command =
        QStringLiteral(R"(tool_pen {"color":"%1","size":"%2","brush":"normal"})")
            .arg(any(kColors), any(kSizes));
    const int legs = 38 + pick(6);
    const double top = 150 + pick(100);
    std::vector<QPointF> points{QPointF(150, top)};
    for (int leg = 1; leg <= legs; ++leg) {
      const QPointF to(leg % 2 ? 1450 : 150, top + 12 * leg);
      const auto part = line(points.back(), to, 5);
      points.insert(points.end(), part.begin() + 1, part.end());
    }
    const bool cut = isCut(board);
    const size_t before = cut ? session_test::graphicsOf(board.stats()).size() : 0;
    return run(board,
               QStringLiteral("%1 %2 shading of %3 legs %4")
                   .arg(who, command)
                   .arg(legs)
                   .arg(describe(points)),
               {command}, points) &&
           (!cut || keptItsStroke(board, before));
  }

  bool text(SessionBoard& board, const QString& who) {
    const QString command =
        QStringLiteral(R"(tool_text {"color":"%1","size":"%2"})").arg(any(kColors), any(kSizes));
    const QPointF at = anywhere();
    const QString words = QStringLiteral("note %1").arg(pick(1000));
    note(who + " " + command + " at " + describe({at}) + " " + words);
    board.command(command);
    if (!board.barrier()) return false;
    board.click(at);
    if (!board.waitFor([](const Json& s) { return s.value("textField", false); }, "typing"))
      return false;
    if (board.ask("type " + words) != "ok") return false;
    return settle(board);
  }

  bool erase(SessionBoard& board, const QString& who) {
    const auto points = stroke();
    return run(board, who + " tool_eraser " + describe(points), {"tool_eraser"}, points);
  }

  // A lasso round a region; when it took something, one edit of the selection.
  bool edit(SessionBoard& board, const QString& who) {
    const QPointF corner = anywhere();
    const QRectF region(corner, inside(corner + QPointF(200 + pick(600), 150 + pick(400))));
    const int kind = pick(8);
    const QString color = any(kColors);
    const QPointF by(pick(300) - 150, pick(300) - 150);
    const int handle = pick(8);
    const int degrees = pick(300) - 150;
    static const char* const kEdits[] = {"move", "recolour", "top",   "bottom",
                                         "copy", "delete",   "scale", "rotate"};
    static const char* const kHandles[] = {"top left", "top right", "bottom right", "bottom left",
                                           "top",      "right",     "bottom",       "left"};
    note(QStringLiteral("%1 select %2 %3 %4 %5, %6")
             .arg(who)
             .arg(region.x())
             .arg(region.y())
             .arg(region.width())
             .arg(region.height())
             .arg(kEdits[kind]) +
         (kind == 0   ? " by " + describe({by})
          : kind == 1 ? " " + color
          : kind == 6
              ? QStringLiteral(" by its %1 handle by %2").arg(kHandles[handle], describe({by}))
          : kind == 7 ? QStringLiteral(" by %1 degrees").arg(degrees)
                      : QString()));
    board.command("tool_select");
    if (!board.barrier()) return false;
    board.drag(lassoAround(region));
    Json selection, handles;
    if (!board.waitFor(
            [&](const Json& s) {
              selection = s.value("selection", Json());
              handles = s.value("handles", Json());
              return true;
            },
            "idle after the lasso")) {
      return false;
    }
    if (!selection.is_array()) {
      note("  (nothing selected)");
      return settle(board);
    }
    const QPointF centre(selection[0].get<double>() + selection[2].get<double>() / 2,
                         selection[1].get<double>() + selection[3].get<double>() / 2);
    switch (kind) {
      case 0:
        board.drag(line(centre, inside(centre + by), 10));
        break;
      case 1:
        // Mixed kinds of graphics have no common colour: the toolbar then offers none.
        if (!QTest::qWaitFor([&] { return board.ask("shown Top") == "yes"; },
                             session_test::kWaitMs)) {
          ADD_FAILURE() << "no toolbar";
          return false;
        }
        if (board.ask("shown Color") != "yes") {
          note("  (no colour for this selection)");
          break;
        }
        if (!board.clickButton("Color")) return false;
        if (!QTest::qWaitFor([&] { return board.ask("pick " + color) == "ok"; },
                             session_test::kWaitMs)) {
          ADD_FAILURE() << "no colour panel";
          return false;
        }
        break;
      case 6:
      case 7:
        // A text alone has an outline but no handles.
        if (!handles.is_array()) {
          note("  (no handles for this selection)");
          break;
        }
        board.drag(kind == 6 ? scaling(handles, handle, by) : rotation(handles, degrees));
        break;
      default: {
        static const char* const kButtons[] = {"", "", "Top", "Bottom", "Copy", "Delete"};
        if (!board.clickButton(kButtons[kind])) return false;
      }
    }
    return settle(board);
  }

  static QPointF cornerOf(const Json& handles, int i) {
    return QPointF(handles[2 * i].get<double>(), handles[2 * i + 1].get<double>());
  }

  // A drag of one of the frame's eight scaling handles (corners TL, TR, BR, BL, then the sides'
  // middles from the top one round) by `by`.
  static std::vector<QPointF> scaling(const Json& handles, int handle, QPointF by) {
    const QPointF from =
        handle < 4 ? cornerOf(handles, handle)
                   : (cornerOf(handles, handle - 4) + cornerOf(handles, (handle - 3) % 4)) / 2;
    return line(from, from + by, 10);
  }

  // A drag of the rotation handle round the frame's centre by `degrees`, along the arc.
  static std::vector<QPointF> rotation(const Json& handles, int degrees) {
    const QPointF centre = (cornerOf(handles, 0) + cornerOf(handles, 2)) / 2;
    const QPointF arm = cornerOf(handles, 4) - centre;
    std::vector<QPointF> points;
    for (int i = 0; i <= 10; ++i) {
      const double a = degrees * M_PI / 180 * i / 10;
      points.push_back(centre + QPointF(arm.x() * std::cos(a) - arm.y() * std::sin(a),
                                        arm.x() * std::sin(a) + arm.y() * std::cos(a)));
    }
    return points;
  }

  // The page's graphic ids bottom first, hidden ones marked, to see where boards part.
  static std::string order(const Json& page) {
    std::string out;
    for (const Json& item : page) {
      out += "\n  " + item.value("g", Json::object()).value("id", std::string("?")) +
             (item.value("shown", false) ? "" : " (hidden)");
    }
    return out;
  }

  static QString describe(const std::vector<QPointF>& points) {
    QStringList out;
    for (const QPointF& p : points) out << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return points.size() > 2 ? out.first() + ".." + out.last() : out.join(" ");
  }

  std::mt19937 random_;
  std::vector<SessionBoard*> boards_;
  std::vector<LinkProxy*> links_;
  std::vector<bool> cut_ = std::vector<bool>(links_.size(), false);
  const bool linkInPlay_;
  std::vector<QString> names_;
  QStringList steps_;
};

class SessionSimulationTest : public session_test::SessionTest {
 protected:
  // One seed: true when every board ended with the same page.
  bool simulate(unsigned seed, int operations, Steps steps = Steps::classic) {
    const int failuresBefore = session_test::failuresSoFar();
    const auto failedHere = [&] { return session_test::failuresSoFar() > failuresBefore; };
    session = QStringLiteral("sim-%1").arg(seed);
    LinkProxy toB(redis.port()), toC(redis.port());
    auto a = join("a-" + QString::number(seed), session_test::kOwner);
    auto b = join("b-" + QString::number(seed), session_test::kPeer, toB.port());
    auto c = join("c-" + QString::number(seed), session_test::kLate, toC.port());
    if (failedHere()) return false;
    Simulation sim(seed, {a.get(), b.get(), c.get()}, {&toB, &toC}, steps);
    sim.setNames({"a", "b", "c", "d"});
    bool ok = sim.converged(*a, {a.get(), b.get(), c.get()});
    for (int i = 0; ok && i < operations; ++i) ok = sim.step();
    if (ok) ok = sim.restoreAll();
    std::unique_ptr<SessionBoard> d;
    if (ok) {
      sim.note("d joins");
      d = join("d-" + QString::number(seed), session_test::kFourth);
      sim.joined(d.get());
      ok = !failedHere();
    }
    const std::vector<SessionBoard*> all{a.get(), b.get(), c.get(), d.get()};
    if (ok)
      ok = sim.converged(*a, all) && sim.samePictures(*a, all) && sim.windowsShowTheirPages(all);
    if (!ok) {
      ADD_FAILURE() << "seed " << seed << " failed; its steps:\n" << sim.steps().toStdString();
    }
    return ok;
  }
};

class SessionSimulationSeeds : public SessionSimulationTest,
                               public ::testing::WithParamInterface<unsigned> {};

TEST_P(SessionSimulationSeeds, EveryBoardEndsWithTheSamePage) { simulate(GetParam(), 30); }

INSTANTIATE_TEST_SUITE_P(FixedSeeds, SessionSimulationSeeds,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u));

// The same with members acting while cut and as they come back, shape clicks, strokes as long
// as a peer takes and participants' page statuses.
class SessionSimulationLinkSeeds : public SessionSimulationTest,
                                   public ::testing::WithParamInterface<unsigned> {};

TEST_P(SessionSimulationLinkSeeds, EveryBoardEndsWithTheSamePage) {
  simulate(GetParam(), 30, Steps::withTheLinkInPlay);
}

INSTANTIATE_TEST_SUITE_P(LinkInPlaySeeds, SessionSimulationLinkSeeds, ::testing::Range(1u, 7u));

// The picture comparison: what the wire's rounding moves passes, what a user would see differ
// does not. Strokes are drawn on the default background, as boards export them.
QImage simulationPicture(const std::function<void(QPainter&)>& draw) {
  QImage image(400, 300, QImage::Format_ARGB32);
  image.fill(QColor("#565657"));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  draw(painter);
  return image;
}

void simulationStroke(QPainter& painter, QPointF shift, const QColor& color, double width) {
  QPainterPath path(QPointF(20.3, 40.7) + shift);
  path.cubicTo(QPointF(120.1, 10.2) + shift, QPointF(200.6, 250.4) + shift,
               QPointF(380.2, 180.9) + shift);
  painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
}

TEST(SessionPictureComparisonTest, RoundingPassesAndVisibleChangesCount) {
  const QColor yellow("#FFEB3B");
  // The largest move four decimals of a 1600 x 900 page give a point, both ways.
  const QPointF rounding(0.5e-4 * 1600, 0.5e-4 * 900);
  for (const double width : {1.0, 2.0, 12.0}) {
    const auto drawn = [&](QPointF shift) {
      return simulationPicture([&](QPainter& p) { simulationStroke(p, shift, yellow, width); });
    };
    const QImage want = drawn({});
    EXPECT_EQ(session_test::pixelsBeyondAntialiasing(want, drawn({})), 0) << width;
    EXPECT_EQ(session_test::pixelsBeyondAntialiasing(want, drawn(rounding)), 0) << width;
    EXPECT_EQ(session_test::pixelsBeyondAntialiasing(want, drawn(-rounding)), 0) << width;
  }
  struct Change {
    const char* what;
    QPointF shift;
    const char* color;
    double width;
  };
  const Change changes[] = {
      {"moved by two pixels", {2, 0}, "#FFEB3B", 2},
      {"recoloured", {}, "#F44336", 2},
      {"thinner", {}, "#FFEB3B", 1},
  };
  const QImage want = simulationPicture([&](QPainter& p) { simulationStroke(p, {}, yellow, 2); });
  for (const Change& c : changes) {
    const QImage got = simulationPicture(
        [&](QPainter& p) { simulationStroke(p, c.shift, QColor(c.color), c.width); });
    EXPECT_GT(session_test::pixelsBeyondAntialiasing(want, got), 0) << c.what;
  }
  const QImage empty = simulationPicture([](QPainter&) {});
  EXPECT_GT(session_test::pixelsBeyondAntialiasing(want, empty), 0) << "missing";
  EXPECT_GT(session_test::pixelsBeyondAntialiasing(empty, want), 0) << "added";
}

// Past the rule for one pixel: a pixel or two alone that round apart where edges cross pass; a
// graphic stacked in the other order over another, missing or moved counts.
TEST(SessionPictureComparisonTest, LonePixelsPassAndRestackedGraphicsCount) {
  const QColor yellow("#FFEB3B");
  const QImage want = simulationPicture([&](QPainter& p) { simulationStroke(p, {}, yellow, 2); });
  QImage speckled = want;
  for (const QPoint at : {QPoint(30, 250), QPoint(300, 30), QPoint(301, 31), QPoint(120, 200)})
    speckled.setPixel(at, qRgb(255, 0, 0));
  EXPECT_GT(session_test::pixelsBeyondAntialiasing(want, speckled), 0);
  EXPECT_EQ(session_test::visibleDifferences(want, speckled), 0);
  QImage patched = speckled;
  for (const QPoint at : {QPoint(200, 150), QPoint(201, 150), QPoint(200, 151)})
    patched.setPixel(at, qRgb(255, 0, 0));
  EXPECT_EQ(session_test::visibleDifferences(want, patched), 3);

  const QColor orange("#FF9800"), blue("#2196F3");
  const auto crossing = [](QPainter& p, const QColor& color, double width, bool upright) {
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(upright ? QLineF(200.3, 40.6, 201.1, 260.2) : QLineF(40.2, 150.7, 360.9, 149.4));
  };
  for (const double width : {3.0, 4.0, 6.0, 12.0}) {
    const QImage orangeOnTop = simulationPicture([&](QPainter& p) {
      crossing(p, blue, width, false);
      crossing(p, orange, width, true);
    });
    const QImage blueOnTop = simulationPicture([&](QPainter& p) {
      crossing(p, orange, width, true);
      crossing(p, blue, width, false);
    });
    EXPECT_GT(session_test::visibleDifferences(orangeOnTop, blueOnTop), 0)
        << "re-stacked " << width;
    const QImage blueAlone =
        simulationPicture([&](QPainter& p) { crossing(p, blue, width, false); });
    EXPECT_GT(session_test::visibleDifferences(blueOnTop, blueAlone), 0) << "missing " << width;
  }
  const QImage moved = simulationPicture([&](QPainter& p) {
    simulationStroke(p, {2, 0}, yellow, 2);
  });
  EXPECT_GT(session_test::visibleDifferences(want, moved), 0) << "moved";
}

// More seeds, longer: WB_SIM_SEEDS seeds from WB_SIM_FIRST_SEED, WB_SIM_OPERATIONS steps each,
// with the link in play (WB_SIM_CLASSIC=1: the classic steps only). Every seed runs; each failing
// one prints itself, its steps and the first difference, and the test fails at the end with the
// list of failing seeds.
TEST_F(SessionSimulationTest, Soak) {
  const int seeds = qEnvironmentVariableIntValue("WB_SIM_SEEDS");
  if (seeds <= 0) GTEST_SKIP() << "set WB_SIM_SEEDS (make soak)";
  bool ok = false;
  const int first = qEnvironmentVariableIntValue("WB_SIM_FIRST_SEED", &ok);
  const int operations = qEnvironmentVariableIntValue("WB_SIM_OPERATIONS");
  const Steps steps =
      qEnvironmentVariableIntValue("WB_SIM_CLASSIC") ? Steps::classic : Steps::withTheLinkInPlay;
  std::vector<unsigned> failed;
  for (int i = 0; i < seeds; ++i) {
    const unsigned seed = static_cast<unsigned>((ok ? first : 100) + i);
    std::cout << "seed " << seed << std::endl;
    QElapsedTimer clock;
    clock.start();
    const bool passed = simulate(seed, operations > 0 ? operations : 60, steps);
    std::cout << "seed " << seed << (passed ? " passed" : " FAILED") << " in "
              << clock.elapsed() / 1000.0 << " s" << std::endl;
    if (!passed) failed.push_back(seed);
  }
  std::ostringstream list;
  for (const unsigned seed : failed) list << " " << seed;
  std::cout << failed.size() << " of " << seeds << " seeds failed" << list.str() << std::endl;
  EXPECT_TRUE(failed.empty()) << "failing seeds:" << list.str();
}

}  // namespace
