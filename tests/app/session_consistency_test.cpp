#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/session_harness.h"

// Every board of a session ends with the same page, whoever drew, joined or edited first.

namespace {

using session_test::differingPixels;
using session_test::kLate;
using session_test::kOwner;
using session_test::kPeer;
using session_test::lassoAround;
using session_test::line;
using session_test::LinkProxy;
using session_test::pageDifference;
using session_test::SessionBoard;

class SessionConsistencyTest : public session_test::SessionTest {
 protected:
  // Waits until `b` holds the pages `a` holds and, on the current one, the same graphics (ids,
  // order, types, colours, sizes, shown flags and geometry within the wire's rounding). `a`'s
  // page is read again each time: it may still take in an edit `b` sent last.
  static bool waitForSameBoard(SessionBoard& a, SessionBoard& b, size_t graphics) {
    Json pages;
    if (!a.waitFor(
            [&](const Json& s) {
              pages = s.value("pages", Json::array());
              return s.value("graphics", Json::array()).size() == graphics;
            },
            "holding " + std::to_string(graphics) + " graphics")) {
      return false;
    }
    std::string why;
    const bool same = b.waitFor(
        [&](const Json& s) {
          why = s.value("pages", Json::array()) != pages ? "other pages"
                                                         : pageDifference(a.page(), b.page());
          return why.empty();
        },
        "holding the other board's page");
    if (!same) ADD_FAILURE() << why;
    return same;
  }

  // The exported pages differ by no more than antialiased edges.
  static void expectSamePixels(SessionBoard& a, SessionBoard& b) {
    const QImage pa = a.snapShot();
    const QImage pb = b.snapShot();
    ASSERT_FALSE(pa.isNull());
    ASSERT_FALSE(pb.isNull());
    EXPECT_LE(differingPixels(pa, pb), pa.width() * pa.height() / 2000);
  }

  // Waits until the board shows no name label and no toast: labels go 3 s after their stroke, on
  // every board; a toast (a slow link on a busy machine) covers one board's window only.
  static bool waitForNoLabels(SessionBoard& board) {
    const bool gone = QTest::qWaitFor(
        [&] {
          const Json s = Json::parse(board.ask("settled").toStdString(), nullptr, false);
          const Json t = Json::parse(board.ask("stats").toStdString(), nullptr, false);
          return s.is_object() && s.value("labels", -1) == 0 && t.is_object() &&
                 t.value("toast", std::string()).empty();
        },
        session_test::kWaitMs);
    if (!gone) ADD_FAILURE() << "name labels or a toast stay";
    return gone;
  }

  // Pixels that differ at all.
  static int pixelsApart(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }

  static void drawShape(SessionBoard& board, const char* shape, QPointF from, QPointF to) {
    board.command(
        QStringLiteral(R"(tool_shape {"color":"#2196F3","shape":"%1","style":"stroke","size":"m"})")
            .arg(shape));
    ASSERT_TRUE(board.barrier());
    board.drag(line(from, to));
  }
};

// The owner draws alone; a participant who joins then gets the owner's page with the stroke, and
// keeps it once the owner's page status arrives.
TEST_F(SessionConsistencyTest, AParticipantJoiningAfterTheOwnerDrewGetsTheStroke) {
  auto a = join("a", kOwner);
  ASSERT_FALSE(HasFailure());
  drawStroke(*a, {300, 300}, {700, 420});
  ASSERT_TRUE(a->waitFor([](const Json& s) { return s["graphics"].size() == 1; }, "drawn"));

  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
  // Until the owner's canvas size reaches it, the joiner draws at the default ratio.
  ASSERT_TRUE(waitForSamePicture(*a, *b));
}

// A participant draws before the owner is there; the owner then joins, and a third board last:
// all three hold the participant's page with its stroke and the owner's.
TEST_F(SessionConsistencyTest, WhateverTheOrderOfJoinsEveryBoardHoldsOnePage) {
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  drawStroke(*b, {300, 300}, {700, 420});
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 1; }, "drawn"));

  auto a = join("a", kOwner);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*b, *a, 1));
  drawStroke(*a, {300, 600}, {900, 650});
  ASSERT_TRUE(waitForSameBoard(*a, *b, 2));

  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*a, *c, 2));
  expectSamePixels(*a, *c);
}

// Black strokes, shapes and text on the dark default background: the author shows them in the
// colour every peer shows.
TEST_F(SessionConsistencyTest, BlackGraphicsShowAlikeOnTheAuthorAndItsPeers) {
  auto a = join("a", kOwner);
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  a->command(R"(tool_pen {"color":"#000000","size":"l","brush":"normal"})");
  ASSERT_TRUE(a->barrier());
  a->drag(line({300, 300}, {700, 420}));
  a->command(R"(tool_shape {"color":"#000000","shape":"rect","style":"fill","size":"l"})");
  ASSERT_TRUE(a->barrier());
  a->drag(line({900, 200}, {1250, 420}));
  a->command(R"(tool_text {"color":"#000000","size":"l"})");
  ASSERT_TRUE(a->barrier());
  a->click({300, 620});
  ASSERT_TRUE(a->waitFor([](const Json& s) { return s.value("textField", false); }, "typing"));
  EXPECT_EQ(a->ask("type Hello board"), "ok");
  a->click({1000, 750});  // ends the text
  a->command("tool_mouse");
  ASSERT_TRUE(a->barrier());

  ASSERT_TRUE(waitForSameBoard(*a, *b, 3));
  expectSamePixels(*a, *b);
}

// Shapes and a stroke drawn while two boards were joined look the same on a board that loads them
// from the history: their outlines are as wide as on the boards that saw them drawn.
TEST_F(SessionConsistencyTest, ALateJoinerDrawsOutlinesAsWideAsTheAuthor) {
  auto a = join("a", kOwner);
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  drawShape(*a, "triangle", {300, 200}, {700, 600});
  drawShape(*a, "rect", {900, 200}, {1300, 600});
  drawShape(*a, "circle", {500, 650}, {700, 850});
  drawShape(*a, "pentagon", {900, 650}, {1100, 850});
  drawStroke(*a, {1150, 650}, {1450, 820});
  ASSERT_TRUE(waitForSameBoard(*a, *b, 5));

  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*a, *c, 5));
  // Until the owner's canvas size reaches it, the late joiner draws at the default ratio.
  ASSERT_TRUE(waitForSamePicture(*a, *c));
  expectSamePixels(*b, *c);
}

// A peer's recolour and raise whose "index" values count a longer list than this board's (its
// own list held more, name labels for instance) still recolour and raise here: a place beyond
// the end is this board's last one.
TEST_F(SessionConsistencyTest, AnEditWithStaleIndexesStillApplies) {
  auto a = join("a", kOwner);
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  drawStroke(*a, {300, 300}, {700, 420});
  drawStroke(*b, {300, 700}, {800, 720});
  ASSERT_TRUE(waitForSameBoard(*b, *a, 2));
  const Json stats = a->stats();
  const std::string first = stats["graphics"][0][1];
  const std::string pageId = stats["pages"][stats["current"].get<int>()];

  // From a third member, as its board writes a recolour of A's stroke that also raised it.
  const Json author = {{"id", kLate.number.toStdString()},
                       {"roleType", 2},
                       {"isRemoteMode", true},
                       {"nickName", "Cat"},
                       {"isCacheMsg", false}};
  const Json modify = {{"a",
                        {{"id", "a_stale_places"},
                         {"type", 26},
                         {"state", 2},
                         {"a_u_info", author},
                         {"g_modify", {first}},
                         {"g_o_map", {{first, {{"color", "#FF0000"}, {"index", 7}}}}},
                         {"g_m_map", {{first, {{"color", "#00FF00"}, {"index", 9}}}}}}},
                       {"ts", QDateTime::currentMSecsSinceEpoch()},
                       {"a_cp_id", pageId}};
  // With the proof its own link would write beside it, so that the boards take it as that
  // member's.
  const std::string member = kLate.number.toStdString();
  redis.command({"EVAL",
                 "local id = redis.call('XADD', KEYS[1], '*', 'k', 'action', 'u', ARGV[1], 'c', "
                 "'a-third-member', 'd', ARGV[2]) redis.call('XADD', KEYS[2], id, 's', '1') "
                 "return id",
                 "2", logKey(), "wb:{" + session.toStdString() + "}:m:" + member, member,
                 modify.dump()});

  for (SessionBoard* board : {a.get(), b.get()}) {
    ASSERT_TRUE(board->waitFor(
        [&](const Json& s) { return s["graphics"].size() == 2 && s["graphics"][1][1] == first; },
        "raising the recoloured stroke"));
    const Json page = board->page();
    EXPECT_EQ(page[1]["g"]["pc"], "#00FF00") << page.dump();
  }
  ASSERT_TRUE(waitForSameBoard(*a, *b, 2));
}

// A stroke drawn by its author looks on its author's board exactly as on every peer's, whatever
// the pen: the peers draw what the stroke's message carries, and so does the author.
TEST_F(SessionConsistencyTest, AnAuthorsStrokesArePixelForPixelThoseOfItsPeers) {
  auto a = join("a", kOwner);
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  const auto curve = [](double top) {
    std::vector<QPointF> points;
    for (int i = 0; i <= 24; ++i)
      points.emplace_back(201.3 + 47.7 * i, top + 60 * std::sin(i * 0.45) + 0.37 * i);
    return points;
  };
  a->command(R"(tool_pen {"color":"#FF0000","size":"l","brush":"normal"})");
  ASSERT_TRUE(a->barrier());
  a->drag(curve(150));
  a->command(R"(tool_pen {"color":"#2196F3","size":"l","brush":"pressure"})");
  ASSERT_TRUE(a->barrier());
  a->drag(curve(330));
  a->command(R"(tool_pen {"color":"#FFEB3B","size":"ml","brush":"normal"})");
  ASSERT_TRUE(a->barrier());
  std::vector<double> pressures;
  for (int i = 0; i <= 24; ++i) pressures.push_back(0.2 + 0.03 * i);
  a->drag(curve(510), pressures);  // a stylus
  a->command(R"(tool_highlightpen {"color":"#00BF50","size":"l"})");
  ASSERT_TRUE(a->barrier());
  a->drag(curve(690));
  ASSERT_TRUE(waitForSameBoard(*a, *b, 4));
  ASSERT_TRUE(waitForNoLabels(*a));
  ASSERT_TRUE(waitForNoLabels(*b));
  ASSERT_TRUE(a->waitFor([](const Json&) { return true; }, "idle"));
  ASSERT_TRUE(b->waitFor([](const Json&) { return true; }, "idle"));

  const QImage pa = a->snapShot(), pb = b->snapShot();
  ASSERT_FALSE(pa.isNull());
  EXPECT_EQ(pixelsApart(pa, pb), 0);
  const QImage wa = a->grab(), wb = b->grab();
  ASSERT_FALSE(wa.isNull());
  EXPECT_EQ(pixelsApart(wa, wb), 0);
}

// Forty zigzags of shading across the page make a stroke longer than a peer reads: the author's
// pen goes on with a new stroke at that bound, and every board shows all of it.
TEST_F(SessionConsistencyTest, ShadingLongerThanAPeerReadsShowsOnEveryBoard) {
  auto a = join("a", kOwner);
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  std::vector<QPointF> zigzags;
  for (int sweep = 0; sweep < 40; ++sweep) {
    for (int i = 0; i <= 6; ++i) {
      const double x = sweep % 2 ? 1560 - 250 * i : 40 + 250 * i;
      zigzags.emplace_back(x, 60 + 19 * sweep + 3 * i);
    }
  }
  a->command(R"(tool_pen {"color":"#9C27B0","size":"m","brush":"normal"})");
  ASSERT_TRUE(a->barrier());
  a->drag(zigzags);
  size_t drawn = 0;
  ASSERT_TRUE(a->waitFor(
      [&](const Json& s) {
        drawn = s["graphics"].size();
        return drawn > 0;
      },
      "drawn"));
  EXPECT_GE(drawn, 2u);
  ASSERT_TRUE(waitForSameBoard(*a, *b, drawn));
  expectSamePixels(*a, *b);
}

// A shape click draws nothing and sends nothing: what its author had undone stays redoable
// there as on its peers. A peer that brings back a stroke of the author's through the undo of
// its deletion then brings back the same stroke on every board.
TEST_F(SessionConsistencyTest, AShapeClickLeavesTheAuthorsUndoneStrokeAsOnItsPeers) {
  auto a = join("a", kOwner);
  auto b = join("b", kPeer);
  ASSERT_FALSE(HasFailure());
  drawStroke(*a, {300, 300}, {700, 420});
  ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
  b->command("tool_select");
  ASSERT_TRUE(b->barrier());
  b->drag(lassoAround(QRectF(250, 250, 500, 220)));
  ASSERT_TRUE(b->clickButton("Delete"));
  ASSERT_TRUE(waitForSameBoard(*b, *a, 0));

  const QString noRedo = QStringLiteral(R"(redoEnableCompleteCallback {"message":false})");
  a->command("tool_undo");
  ASSERT_TRUE(a->waitForOutput(QStringLiteral(R"(redoEnableCompleteCallback {"message":true})")));
  const int noRedoBefore = a->countOutput(noRedo);
  a->command(R"(tool_shape {"color":"#2196F3","shape":"rect","style":"stroke","size":"m"})");
  ASSERT_TRUE(a->barrier());
  a->click({900, 600});
  ASSERT_TRUE(a->barrier());

  b->command("tool_undo");
  ASSERT_TRUE(waitForSameBoard(*b, *a, 1));
  EXPECT_EQ(a->countOutput(noRedo), noRedoBefore);
}

// What a cut-off member draws, and what the others draw meanwhile, ends stacked in the session's
// log order on every board: its own, the others' and a late joiner's.
class SessionOrderTest : public SessionConsistencyTest {
 protected:
  void SetUp() override {
    SessionConsistencyTest::SetUp();
    ASSERT_TRUE(proxy.listening());
  }

  // The owner straight to Redis, the participant through the proxy. B may join before the owner's
  // pages are in the log; what it drew on a page of its own would be dropped by the others, so B is
  // cut off only once it holds the owner's pages.
  void joinBoth() {
    a = join("a", kOwner);
    b = join("b", kPeer, proxy.port());
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitForSameBoard(*a, *b, 0));
  }

  void cutB() {
    proxy.cut();
    ASSERT_TRUE(b->waitFor([](const Json& s) { return s.value("connection", 2) != 2; }, "cut off"));
  }

  void restoreB() {
    proxy.restore();
    ASSERT_TRUE(b->waitFor([](const Json& s) { return s.value("connection", -1) == 2; }, "back"));
  }

  static void pen(SessionBoard& board, const char* color, QPointF from, QPointF to) {
    board.command(
        QStringLiteral(R"(tool_pen {"color":"%1","size":"l","brush":"normal"})").arg(color));
    ASSERT_TRUE(board.barrier());
    board.drag(line(from, to));
  }

  // The colours of the current page's graphics, bottom first.
  static std::vector<std::string> colorsOf(SessionBoard& board) {
    std::vector<std::string> colors;
    for (const auto& g : board.page()) colors.push_back(g["g"].value("pc", std::string("?")));
    return colors;
  }

  // The exported page and the window both show `color` at `at` (the board's view is the page),
  // or with `shows` false, both show something else there.
  static void expectAt(SessionBoard& board, QPointF at, const char* color, const char* what,
                       bool shows = true) {
    const QColor want(color);
    for (const QImage& picture : {board.snapShot(), board.grab()}) {
      ASSERT_FALSE(picture.isNull());
      const QColor got = picture.pixelColor(at.toPoint());
      const bool same = std::abs(got.red() - want.red()) <= 8 &&
                        std::abs(got.green() - want.green()) <= 8 &&
                        std::abs(got.blue() - want.blue()) <= 8;
      EXPECT_EQ(same, shows) << what << ": " << got.name().toStdString() << " with " << color;
    }
  }

  // A late joiner comes; every board, it included, ends with B's orange stroke alone, and the
  // earlier stroke at `gone` is no longer shown.
  void expectEveryBoardShowsOnlyBsStroke(const char* what, QPointF gone, const char* goneColor,
                                         const char* goneWhat) {
    ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
    auto c = join("c", kLate);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitForSameBoard(*a, *c, 1));
    for (SessionBoard* board : {a.get(), b.get(), c.get()}) {
      EXPECT_EQ(colorsOf(*board), std::vector<std::string>{"#FF9800"});
      expectAt(*board, {800, 450}, "#FF9800", what);
      expectAt(*board, gone, goneColor, goneWhat, false);
    }
  }

  // Lassoes `region` on `board` and presses the selection's `button` ("Top", "Bottom").
  static void stackSelection(SessionBoard& board, QRectF region, const QString& button) {
    board.command("tool_select");
    ASSERT_TRUE(board.barrier());
    board.drag(lassoAround(region));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return board.ask("shown Top") == "yes"; }, session_test::kWaitMs));
    ASSERT_TRUE(board.clickButton(button));
  }

  // Lassoes `region` with the select tool; the frame's handles, null without a selection.
  static Json select(SessionBoard& board, QRectF region) {
    board.command("tool_select");
    EXPECT_TRUE(board.barrier());
    board.drag(lassoAround(region));
    Json handles;
    EXPECT_TRUE(board.waitFor(
        [&](const Json& s) {
          handles = s.value("handles", Json());
          return handles.is_array();
        },
        "selecting"));
    return handles;
  }

  // Ends the selection, as a user's next tool would.
  static void deselect(SessionBoard& board) {
    board.command("tool_mouse");
    ASSERT_TRUE(board.barrier());
    ASSERT_TRUE(board.waitFor([](const Json& s) { return !s.contains("selection"); }, "idle"));
  }

  // Whether the exported page and the window both show something but the page's background (as
  // in its top left corner) at `at`.
  static void expectPainted(SessionBoard& board, QPointF at, bool painted, const char* what) {
    ASSERT_TRUE(waitForNoLabels(board));
    for (const QImage& picture : {board.snapShot(), board.grab()}) {
      ASSERT_FALSE(picture.isNull());
      EXPECT_EQ(picture.pixel(at.toPoint()) != picture.pixel(5, 5), painted) << what;
    }
  }

  // A filled rect of A's, round (800, 450), that both boards hold.
  void drawRect() {
    a->command(R"(tool_shape {"color":"#2196F3","shape":"rect","style":"fill","size":"m"})");
    ASSERT_TRUE(a->barrier());
    a->drag(line({600, 350}, {1000, 550}));
    ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
  }

  // Lassoes `region` and drags what it took from `from` by `by`.
  static void moveSelection(SessionBoard& board, QRectF region, QPointF from, QPointF by) {
    ASSERT_TRUE(select(board, region).is_array());
    board.drag(line(from, from + by, 10));
    ASSERT_NO_FATAL_FAILURE(deselect(board));
  }

  // Lassoes `region` and gives what it took `color` from the selection's colour panel; ending
  // the selection commits it.
  static void recolourSelection(SessionBoard& board, QRectF region, const char* color) {
    ASSERT_TRUE(select(board, region).is_array());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return board.ask("shown Color") == "yes"; }, session_test::kWaitMs));
    ASSERT_TRUE(board.clickButton("Color"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.ask(QStringLiteral("pick ") + color) == "ok"; },
                                session_test::kWaitMs));
    ASSERT_NO_FATAL_FAILURE(deselect(board));
  }

  // Lassoes `region` and copies what it took; the board then holds `graphics` graphics.
  static void copySelection(SessionBoard& board, QRectF region, size_t graphics) {
    ASSERT_TRUE(select(board, region).is_array());
    ASSERT_TRUE(board.clickButton("Copy"));
    ASSERT_TRUE(
        board.waitFor([&](const Json& s) { return s["graphics"].size() == graphics; }, "copied"));
    ASSERT_NO_FATAL_FAILURE(deselect(board));
  }

  // A step made while B is cut off is in the log before B comes back.
  void inTheLog(const std::function<void()>& step) {
    const int before = logLength();
    step();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLength() > before; }, session_test::kWaitMs));
  }

  // `deleter` lassoes and deletes B's graphic round (800, 450), in the region x 700 to 900,
  // leaving `kept` graphics shown.
  static void deleteBsGraphicOn(SessionBoard& deleter, size_t kept = 0) {
    deleter.command("tool_select");
    ASSERT_TRUE(deleter.barrier());
    deleter.drag(lassoAround(QRectF(700, 150, 200, 600)));
    ASSERT_TRUE(deleter.clickButton("Delete"));
    ASSERT_TRUE(
        deleter.waitFor([&](const Json& s) { return s["graphics"].size() == kept; }, "deleted"));
  }

  // B is cut off; meanwhile A deletes B's graphic round (800, 450), and the deletion reaches the
  // log.
  void cutBWhileADeletesBsGraphic(size_t kept = 0) {
    ASSERT_NO_FATAL_FAILURE(cutB());
    ASSERT_NO_FATAL_FAILURE(inTheLog([&] { deleteBsGraphicOn(*a, kept); }));
  }

  // B is cut off and `changer` changes the screen meanwhile.
  void cutBOverAScreenChangeBy(SessionBoard& changer) {
    ASSERT_NO_FATAL_FAILURE(cutB());
    ASSERT_NO_FATAL_FAILURE(inTheLog([&] {
      changer.command("ChangeScreenSource {}");
      ASSERT_TRUE(changer.barrier());
    }));
  }

  // B comes back; every board, a late joiner's too, holds the same two graphics and shows the
  // copy at `copyOnly`, a place only the copy covers.
  void expectTheCopyAlikeEverywhere(QPointF copyOnly) {
    ASSERT_NO_FATAL_FAILURE(restoreB());
    ASSERT_TRUE(waitForSameBoard(*a, *b, 2));
    auto c = join("c", kLate);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitForSameBoard(*a, *c, 2));
    for (SessionBoard* board : {a.get(), b.get(), c.get()})
      expectPainted(*board, copyOnly, true, "the copy where the log puts it");
  }

  // B comes back and sends the log `sent` steps of its own; A, then a late joiner (left in
  // `late`), end with B's page of `graphics` shown graphics.
  void restoreBAndJoinLate(int sent, size_t graphics, std::unique_ptr<SessionBoard>& late) {
    const int logged = logLength();
    ASSERT_NO_FATAL_FAILURE(restoreB());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logLength() >= logged + sent; }, session_test::kWaitMs));
    ASSERT_TRUE(waitForSameBoard(*b, *a, graphics));
    late = join("c", kLate);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitForSameBoard(*b, *late, graphics));
  }

  // X, a member without a board here (another program's, say), whose erasures leave pieces: the
  // test writes its actions to the log as its library would, on B's current page.
  static constexpr const char* kX = "20009";

  void sendAsX(Json action, const Json& graphic = nullptr) {
    action["a_u_info"] = {{"id", kX},
                          {"roleType", 2},
                          {"isRemoteMode", false},
                          {"nickName", "Xan"},
                          {"isCacheMsg", false}};
    Json message = {{"a", std::move(action)}};
    if (!graphic.is_null()) message["g"] = graphic;
    message["ts"] = QDateTime::currentMSecsSinceEpoch();
    message["a_cp_id"] = b->stats()["pages"][0];
    const std::string proofs = "wb:{" + session.toStdString() + "}:m:" + kX;
    const std::string seq = std::to_string(++xSent_), before = std::to_string(xSent_ - 1);
    EXPECT_EQ(
        redis.command({"FCALL", "dorvak_append_1", "3", logKey(), proofs, proofs + ":seq", "x", seq,
                       before, "8", "k", "action", "u", kX, "c", "x", "d", message.dump()}),
        seq);
  }

  // X's orange stroke down x = 800, from y to y (window pixels).
  static Json strokeOfX(const std::string& gid, double fromY, double toY) {
    Json points = Json::array();
    for (int i = 0; i <= 10; ++i)
      points.push_back({0.5, (fromY + (toY - fromY) * i / 10) / 900, 1.0});
    return {{"id", gid},
            {"transform", nullptr},
            {"type", 1},
            {"delete", 1},
            {"props", {{"index", 1}, {"color", "#FF9800"}, {"alpha", 255}}},
            {"nl_p_x", 0.5},
            {"nl_p_y", fromY / 900},
            {"curWidth", 3840},
            {"curHeight", 2160},
            {"pc", "#FF9800"},
            {"ps", 6.0},
            {"pt", 2},
            {"points", std::move(points)}};
  }

  // X draws a stroke down x = 800 and erases all of it but its top, a piece of its own; both
  // boards show the piece alone.
  void xErasesAllButAPiece() {
    xErasure_ = b->stats()["pages"][0].get<std::string>() + "_a_2_XER_1797577468.5";
    sendAsX({{"id", b->stats()["pages"][0].get<std::string>() + "_a_1_XDR_1797577467.9"},
             {"type", 0},
             {"state", 2},
             {"gid", "g_1_XST_1"}},
            strokeOfX("g_1_XST_1", 200, 700));
    sendAsX({{"id", xErasure_},
             {"type", 1},
             {"state", 2},
             {"g_create", Json::array({strokeOfX("g_2_XPC_1", 200, 380)})},
             {"g_del", Json::array({"g_1_XST_1"})}});
    ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
  }
  void xUndoesTheErasure() {
    sendAsX({{"id", nullptr},
             {"type", 61},
             {"state", 2},
             {"g_undo_id", nullptr},
             {"g_undo_action_id", xErasure_}});
  }
  void xRedoesTheErasure() {
    sendAsX({{"id", nullptr},
             {"type", 62},
             {"state", 2},
             {"g_redo_id", nullptr},
             {"g_redo_action_id", xErasure_}});
  }

  LinkProxy proxy{redis.port()};
  std::unique_ptr<SessionBoard> a, b;
  int xSent_ = 0;
  std::string xErasure_;
};

// B draws while cut off, A draws across it meanwhile: A's stroke is in the log first, so B's
// lies on top on every board, B's own included.
TEST_F(SessionOrderTest, WhatACutOffMemberDrawsLiesOnTopOfWhatOthersDrewMeanwhile) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(cutB());
  pen(*b, "#FF9800", {800, 200}, {800, 700});
  ASSERT_NO_FATAL_FAILURE(inTheLog([&] { pen(*a, "#2196F3", {500, 450}, {1100, 450}); }));
  ASSERT_NO_FATAL_FAILURE(restoreB());

  ASSERT_TRUE(waitForSameBoard(*a, *b, 2));
  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*a, *c, 2));
  const std::vector<std::string> logOrder{"#2196F3", "#FF9800"};
  for (SessionBoard* board : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(colorsOf(*board), logOrder);
    expectAt(*board, {800, 450}, "#FF9800", "the crossing");
  }
}

// While cut off, B draws an orange stroke and raises the red one to the top; A draws a blue
// stroke meanwhile. The log holds A's stroke, B's stroke, then B's raise, whose place counts the
// three strokes B held: on every board the red stroke ends under the orange one, over the blue.
TEST_F(SessionOrderTest, ARaiseWhileCutOffTakesItsPlaceWhereTheLogHoldsIt) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  pen(*a, "#F44336", {300, 300}, {600, 300});
  pen(*a, "#00BF50", {300, 500}, {600, 500});
  ASSERT_TRUE(waitForSameBoard(*a, *b, 2));
  ASSERT_NO_FATAL_FAILURE(cutB());
  pen(*b, "#FF9800", {300, 700}, {600, 700});
  ASSERT_NO_FATAL_FAILURE(stackSelection(*b, {250, 250, 400, 100}, "Top"));
  ASSERT_TRUE(b->waitFor(
      [](const Json& s) {
        return s["graphics"].size() == 3 && !s.value("selection", Json()).is_array();
      },
      "raised"));
  EXPECT_EQ(colorsOf(*b), (std::vector<std::string>{"#00BF50", "#FF9800", "#F44336"}));
  ASSERT_NO_FATAL_FAILURE(inTheLog([&] { pen(*a, "#2196F3", {900, 300}, {1200, 300}); }));
  ASSERT_NO_FATAL_FAILURE(restoreB());

  ASSERT_TRUE(waitForSameBoard(*a, *b, 4));
  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*a, *c, 4));
  const std::vector<std::string> logOrder{"#00BF50", "#2196F3", "#F44336", "#FF9800"};
  for (SessionBoard* board : {a.get(), b.get(), c.get()}) EXPECT_EQ(colorsOf(*board), logOrder);
}

// A burst of B's strokes and a shape, sent at once when its link comes back: A keeps them in the
// order they came, as B and a late joiner do.
TEST_F(SessionOrderTest, ABurstOfStrokesAndShapesKeepsItsOrderOnAPeer) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(cutB());
  pen(*b, "#F44336", {300, 450}, {1300, 450});
  b->command(R"(tool_shape {"color":"#00BF50","shape":"triangle","style":"fill","size":"l"})");
  ASSERT_TRUE(b->barrier());
  b->drag(line({600, 250}, {1000, 650}));
  pen(*b, "#2196F3", {300, 300}, {1300, 300});
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 3; }, "drawn"));
  ASSERT_NO_FATAL_FAILURE(restoreB());

  ASSERT_TRUE(waitForSameBoard(*b, *a, 3));
  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*b, *c, 3));
  const std::vector<std::string> drawn{"#F44336", "#00BF50", "#2196F3"};
  for (SessionBoard* board : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(colorsOf(*board), drawn);
    // The triangle's fill lets the red stroke under it show through, tinted.
    expectAt(*board, {800, 450}, "#F44336", "the triangle over the red stroke", false);
  }
}

// B changes the screen while cut off and draws; A drew meanwhile. The log holds A's strokes, then
// B's change, then B's stroke: every board, B's own and a late joiner's, ends with B's stroke
// alone.
TEST_F(SessionOrderTest, AScreenChangeWhileCutOffStartsThePageOverWhereTheLogHoldsIt) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  pen(*a, "#F44336", {300, 300}, {1300, 300});
  ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
  ASSERT_NO_FATAL_FAILURE(cutB());
  ASSERT_NO_FATAL_FAILURE(inTheLog([&] { pen(*a, "#2196F3", {500, 450}, {1100, 450}); }));
  b->command("ChangeScreenSource {}");
  ASSERT_TRUE(b->barrier());
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].empty(); }, "started over"));
  pen(*b, "#FF9800", {800, 200}, {800, 700});
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 1; }, "drawn"));
  ASSERT_NO_FATAL_FAILURE(restoreB());

  // A holds its two strokes until B's change reaches it, then B's stroke alone.
  expectEveryBoardShowsOnlyBsStroke("the stroke after the change", {1000, 450}, "#2196F3",
                                    "a stroke before the change");
}

// A changes the screen while B is cut off; B draws meanwhile, on the page it still shows. When B
// is back its page starts over from A's change, with what B drew since on it, as on every board.
TEST_F(SessionOrderTest, AMemberCutOffOverAScreenChangeKeepsWhatItDrewMeanwhile) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  pen(*a, "#F44336", {300, 300}, {1300, 300});
  ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
  ASSERT_NO_FATAL_FAILURE(cutBOverAScreenChangeBy(*a));
  pen(*b, "#FF9800", {800, 200}, {800, 700});
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 2; }, "drawn"));
  ASSERT_NO_FATAL_FAILURE(restoreB());

  expectEveryBoardShowsOnlyBsStroke("the stroke drawn while cut off", {1000, 300}, "#F44336",
                                    "the stroke before the change");
}

// B joins an empty session and draws (and undoes) on a page of its own while cut off; the owner
// joins meanwhile with a page of its own, and draws. When B is back, the owner's page status takes
// B's page over under the owner's page id: what B drew reaches the owner and a late joiner there.
TEST_F(SessionOrderTest, WhatAMemberDrewBeforeTheOwnersPagesCameReachesEveryBoard) {
  b = join("b", kPeer, proxy.port());
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(cutB());
  pen(*b, "#FF9800", {800, 200}, {800, 700});
  pen(*b, "#00BF50", {500, 600}, {1100, 600});
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 2; }, "drawn"));
  b->command("tool_undo {}");
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 1; }, "undone"));
  a = join("a", kOwner);
  ASSERT_FALSE(HasFailure());
  pen(*a, "#2196F3", {500, 450}, {1100, 450});
  ASSERT_TRUE(a->waitFor([](const Json& s) { return s["graphics"].size() == 1; }, "drawn"));
  ASSERT_NO_FATAL_FAILURE(restoreB());

  ASSERT_TRUE(waitForSameBoard(*b, *a, 2));
  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*b, *c, 2));
  // The undone stroke is held, hidden, as its author holds it.
  const std::vector<std::string> logOrder{"#2196F3", "#FF9800", "#00BF50"};
  for (SessionBoard* board : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(colorsOf(*board), logOrder);
    expectAt(*board, {800, 450}, "#FF9800", "the crossing");
    expectAt(*board, {1000, 600}, "#00BF50", "the stroke undone", false);
  }
}

// B moves a filled rect to the right while cut off; A turns it a quarter round its centre
// meanwhile. A's turn is in the log first, so every board, B's own and a late joiner's, ends with
// the rect turned, then moved, although B moved it first. Each undo then takes back its author's
// move alone.
TEST_F(SessionOrderTest, TwoMembersMovingOneGraphicWhileOneIsCutOffComposeInLogOrder) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(drawRect());
  const QRectF around(550, 300, 500, 300);
  ASSERT_NO_FATAL_FAILURE(cutB());
  ASSERT_NO_FATAL_FAILURE(moveSelection(*b, around, {800, 450}, {300, 0}));
  const int before = logLength();
  const Json handles = select(*a, around);
  ASSERT_TRUE(handles.is_array());
  const QPointF arm(handles[8].get<double>() - 800, handles[9].get<double>() - 450);
  std::vector<QPointF> turn;
  for (int i = 0; i <= 10; ++i) {
    const double t = M_PI / 2 * i / 10;
    turn.push_back(QPointF(800, 450) + QPointF(arm.x() * std::cos(t) - arm.y() * std::sin(t),
                                               arm.x() * std::sin(t) + arm.y() * std::cos(t)));
  }
  a->drag(turn);
  ASSERT_NO_FATAL_FAILURE(deselect(*a));
  ASSERT_TRUE(QTest::qWaitFor([&] { return logLength() > before; }, session_test::kWaitMs));
  ASSERT_NO_FATAL_FAILURE(restoreB());

  // Turned about (800, 450), then moved by 300: upright round (1100, 450). Moved first, then
  // turned, it would stand round (800, 150) or (800, 750).
  ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*a, *c, 1));
  for (SessionBoard* board : {a.get(), b.get(), c.get()}) {
    expectPainted(*board, {1100, 300}, true, "turned, then moved");
    expectPainted(*board, {1100, 600}, true, "turned, then moved");
    expectPainted(*board, {800, 150}, false, "moved, then turned");
    expectPainted(*board, {800, 750}, false, "moved, then turned");
  }

  // B's undo takes back its move: the rect stands turned round (800, 450). A's takes back the
  // turn: it lies as drawn.
  b->command("tool_undo {}");
  ASSERT_TRUE(b->barrier());
  ASSERT_TRUE(waitForSameBoard(*b, *a, 1));
  for (SessionBoard* board : {a.get(), b.get()}) {
    expectPainted(*board, {800, 300}, true, "turned back in place");
    expectPainted(*board, {1100, 450}, false, "turned back in place");
  }
  a->command("tool_undo {}");
  ASSERT_TRUE(a->barrier());
  ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
  ASSERT_TRUE(waitForSameBoard(*a, *c, 1));
  for (SessionBoard* board : {a.get(), b.get(), c.get()}) {
    expectPainted(*board, {650, 450}, true, "as drawn");
    expectPainted(*board, {800, 300}, false, "as drawn");
  }
}

// A copy is its source's picture where the log holds the copy. While B is cut off, A moves the
// rect to the right and B copies it as it still stands: in the log the move comes first, so the
// copy lies 50 below and right of the moved rect on every board.
TEST_F(SessionOrderTest, ACopyMadeWhileCutOffFollowsTheSourcesMoveThatTheLogHoldsBeforeIt) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(drawRect());
  ASSERT_NO_FATAL_FAILURE(cutB());
  ASSERT_NO_FATAL_FAILURE(inTheLog([&] {
    moveSelection(*a, {550, 300, 500, 300}, {800, 450}, {300, 0});
  }));
  ASSERT_NO_FATAL_FAILURE(copySelection(*b, {550, 300, 500, 300}, 2));
  expectTheCopyAlikeEverywhere({1300, 580});
}

// While B is cut off, B moves the rect 300 to the right and A copies it as it still stands: in
// the log the copy comes first, so it lies 50 below and right of where the rect was drawn.
TEST_F(SessionOrderTest, APeersCopyOfAGraphicMovedWhileCutOffIsTakenWithoutTheMove) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(drawRect());
  ASSERT_NO_FATAL_FAILURE(cutB());
  ASSERT_NO_FATAL_FAILURE(moveSelection(*b, {550, 300, 500, 300}, {800, 450}, {300, 0}));
  ASSERT_NO_FATAL_FAILURE(inTheLog([&] { copySelection(*a, {550, 300, 500, 300}, 2); }));
  expectTheCopyAlikeEverywhere({680, 580});
}

// While B is cut off, B moves the rect 300 to the right and copies it; A moves it 200 down
// meanwhile. The log holds A's move, B's move, B's copy: the copy lies 50 below and right of
// the rect moved both ways.
TEST_F(SessionOrderTest, ACopyOfAGraphicMovedWhileCutOffFollowsAPeersEarlierMoveToo) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(drawRect());
  ASSERT_NO_FATAL_FAILURE(cutB());
  ASSERT_NO_FATAL_FAILURE(moveSelection(*b, {550, 300, 500, 300}, {800, 450}, {300, 0}));
  ASSERT_NO_FATAL_FAILURE(copySelection(*b, {850, 300, 500, 300}, 2));
  ASSERT_NO_FATAL_FAILURE(inTheLog([&] {
    moveSelection(*a, {550, 300, 500, 300}, {800, 450}, {0, 200});
  }));
  expectTheCopyAlikeEverywhere({1300, 760});
}

// The log orders recolours and copies as it orders moves. Each case begins with A's blue rect on
// both boards and B cut off; B acts first, A's step is in the log before B's; then B comes back.
struct ColourCase {
  const char* name;                 // the test's
  bool bRecolours;                  // B recolours the rect red, or else copies it
  bool aRecolours;                  // A recolours the rect green, or else copies it
  std::vector<std::string> colors;  // every board's, bottom first
};

class SessionColourOrderTest : public SessionOrderTest,
                               public ::testing::WithParamInterface<ColourCase> {};

TEST_P(SessionColourOrderTest, EveryBoardEndsWithTheColoursInLogOrder) {
  const ColourCase& param = GetParam();
  const QRectF around(550, 300, 500, 300);
  joinBoth();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(drawRect());
  ASSERT_NO_FATAL_FAILURE(cutB());
  if (param.bRecolours) {
    ASSERT_NO_FATAL_FAILURE(recolourSelection(*b, around, "#F44336"));
  } else {
    ASSERT_NO_FATAL_FAILURE(copySelection(*b, around, 2));
  }
  ASSERT_NO_FATAL_FAILURE(inTheLog([&] {
    if (param.aRecolours) {
      recolourSelection(*a, around, "#00BF50");
    } else {
      copySelection(*a, around, 2);
    }
  }));
  ASSERT_NO_FATAL_FAILURE(restoreB());
  const size_t graphics = param.colors.size();
  ASSERT_TRUE(waitForSameBoard(*a, *b, graphics));
  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(waitForSameBoard(*a, *c, graphics));
  for (SessionBoard* board : {a.get(), b.get(), c.get()})
    EXPECT_EQ(colorsOf(*board), param.colors) << param.name;
}

INSTANTIATE_TEST_SUITE_P(
    SessionOrderTest, SessionColourOrderTest,
    ::testing::Values(
        // A's green first, then B's red.
        ColourCase{"Recolours", true, true, {"#F44336"}},
        // A's copy takes the rect blue, B's red follows on the rect alone.
        ColourCase{"PeersCopyOverARecolour", true, false, {"#F44336", "#2196F3"}},
        // A's green first: B's copy, taken after it, is green too.
        ColourCase{"CopyOverAPeersRecolour", false, true, {"#00BF50", "#00BF50"}}),
    [](const auto& info) { return std::string(info.param.name); });

// B hides its own stroke while cut off, by a clear or by an erasure, and undoes that; A deletes
// the stroke meanwhile. A's deletion is in the log first and stays in force: B's undo brings back
// only what B's step hid, so the stroke ends hidden on every board, a late joiner's too.
TEST_F(SessionOrderTest, AHideUndoneWhileCutOffLeavesWhatAnotherDeletedMeanwhileHidden) {
  struct Case {
    const char* what;
    std::function<void(SessionBoard&)> hide;
  };
  const Case cases[] = {
      {"a clear", [](SessionBoard& board) { board.command("tool_clear"); }},
      {"an erasure",
       [](SessionBoard& board) {
         board.command("tool_eraser");
         ASSERT_TRUE(board.barrier());
         board.drag(line({600, 450}, {1000, 450}));
       }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last round's boards go first: a board's name names its feeder and its folder.
    a.reset();
    b.reset();
    session = QStringLiteral("hide-%1").arg(++round);
    ASSERT_NO_FATAL_FAILURE(joinBoth());
    pen(*b, "#FF9800", {800, 200}, {800, 700});
    ASSERT_TRUE(waitForSameBoard(*b, *a, 1));
    const Json drawn = session_test::graphicsOf(b->stats());
    ASSERT_NO_FATAL_FAILURE(cutBWhileADeletesBsGraphic());

    ASSERT_NO_FATAL_FAILURE(c.hide(*b));
    ASSERT_TRUE(b->waitFor([&](const Json& s) { return s["graphics"] != drawn; }, "hidden"));
    b->command("tool_undo");
    ASSERT_TRUE(b->waitFor([&](const Json& s) { return s["graphics"] == drawn; }, "undone"));
    // B's step and its undo reach the log, then A.
    std::unique_ptr<SessionBoard> late;
    ASSERT_NO_FATAL_FAILURE(restoreBAndJoinLate(2, 0, late));
  }
}

// B draws, then is cut off; A deletes B's graphic meanwhile, and B undoes and redoes it. The
// deletion lies before the undo in the log: the undo hid nothing, so the redo shows nothing, and
// every board, B's and a late joiner's too, ends with the graphic deleted.
TEST_F(SessionOrderTest, ARedoWhileCutOffLeavesWhatAnotherDeletedMeanwhileHidden) {
  struct Case {
    const char* what;
    std::function<void(SessionBoard&)> draw;
    size_t kept;  // graphics B drew that A does not delete
    QPointF at;   // a place only the deleted graphic covers
  };
  const Case cases[] = {
      {"a stroke",
       [](SessionBoard& board) {
         pen(board, "#FF9800", {800, 200}, {800, 700});
       },
       0,
       {800, 450}},
      {"a shape",
       [](SessionBoard& board) {
         board.command(
             R"(tool_shape {"color":"#FF9800","shape":"rect","style":"fill","size":"m"})");
         ASSERT_TRUE(board.barrier());
         board.drag(line({750, 300}, {850, 600}));
       },
       0,
       {800, 450}},
      {"a text",
       [](SessionBoard& board) {
         board.command(R"(tool_text {"color":"#FF9800","size":"l"})");
         ASSERT_TRUE(board.barrier());
         board.click({740, 430});
         ASSERT_TRUE(
             board.waitFor([](const Json& s) { return s.value("textField", false); }, "typing"));
         EXPECT_EQ(board.ask("type Note"), "ok");
         board.click({1300, 800});  // ends the text
         board.command("tool_mouse");
         ASSERT_TRUE(board.barrier());
       },
       0,
       {800, 450}},
      // The copy lies 50 right of its source, in the region A deletes; the source, left of it,
      // stays.
      {"a copy",
       [](SessionBoard& board) {
         pen(board, "#FF9800", {660, 200}, {660, 650});
         ASSERT_NO_FATAL_FAILURE(copySelection(board, {610, 150, 100, 550}, 2));
       },
       1,
       {710, 450}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last round's boards go first: a board's name names its feeder and its folder.
    a.reset();
    b.reset();
    session = QStringLiteral("redo-%1").arg(++round);
    ASSERT_NO_FATAL_FAILURE(joinBoth());
    ASSERT_NO_FATAL_FAILURE(c.draw(*b));
    ASSERT_TRUE(waitForSameBoard(*b, *a, c.kept + 1));
    const Json drawn = session_test::graphicsOf(b->stats());
    ASSERT_NO_FATAL_FAILURE(cutBWhileADeletesBsGraphic(c.kept));

    b->command("tool_undo");
    ASSERT_TRUE(
        b->waitFor([&](const Json& s) { return s["graphics"].size() == c.kept; }, "undone"));
    b->command("tool_redo");
    ASSERT_TRUE(b->waitFor([&](const Json& s) { return s["graphics"] == drawn; }, "redone"));
    // B's undo and redo reach the log, then A.
    std::unique_ptr<SessionBoard> late;
    ASSERT_NO_FATAL_FAILURE(restoreBAndJoinLate(2, c.kept, late));
    for (SessionBoard* board : {a.get(), b.get(), late.get()})
      expectAt(*board, c.at, "#FF9800", "the deleted graphic", false);
  }
}

// B copies its stroke; A deletes the copy, and B sees it deleted. Then B, cut off, undoes and
// redoes the copy: its undo hid nothing, so its redo shows nothing, on B's board and, once B is
// back, on A's and a late joiner's.
TEST_F(SessionOrderTest, ACopyDeletedBeforeItsAuthorUndoesAndRedoesItWhileCutOffStaysDeleted) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  pen(*b, "#FF9800", {660, 200}, {660, 650});
  ASSERT_NO_FATAL_FAILURE(copySelection(*b, {610, 150, 100, 550}, 2));
  ASSERT_TRUE(waitForSameBoard(*b, *a, 2));
  ASSERT_NO_FATAL_FAILURE(deleteBsGraphicOn(*a, 1));
  ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
  const Json kept = session_test::graphicsOf(b->stats());
  ASSERT_NO_FATAL_FAILURE(cutB());

  b->command("tool_undo");
  ASSERT_TRUE(b->barrier());
  b->command("tool_redo");
  ASSERT_TRUE(b->barrier());
  std::unique_ptr<SessionBoard> late;
  ASSERT_NO_FATAL_FAILURE(restoreBAndJoinLate(2, 1, late));
  for (SessionBoard* board : {a.get(), b.get(), late.get()}) {
    EXPECT_EQ(session_test::graphicsOf(board->stats()), kept);
    expectAt(*board, {710, 450}, "#FF9800", "the deleted copy", false);
    expectAt(*board, {660, 450}, "#FF9800", "the source");
  }
}

// B deletes A's stroke and, cut off, undoes the deletion; A meanwhile undoes the stroke, which
// the log holds first: B's undo shows the stroke again after it on every board, B's own too. So it
// does when B then draws, which drops the undone deletion from B's history for good.
TEST_F(SessionOrderTest, AnUndoShowingAgainWhileCutOffOutlastsAPeersEarlierHide) {
  struct Case {
    const char* what;
    bool drawsAfter;  // B draws after its undo, while still cut off
  };
  const Case cases[] = {{"the undo last", false}, {"a stroke after the undo", true}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.reset();
    b.reset();
    session = QStringLiteral("undo-outlasts-%1").arg(++round);
    ASSERT_NO_FATAL_FAILURE(joinBoth());
    pen(*a, "#FF9800", {800, 200}, {800, 700});
    ASSERT_TRUE(waitForSameBoard(*a, *b, 1));
    ASSERT_NO_FATAL_FAILURE(deleteBsGraphicOn(*b));
    ASSERT_TRUE(waitForSameBoard(*b, *a, 0));
    ASSERT_NO_FATAL_FAILURE(cutB());
    b->command("tool_undo");
    ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 1; }, "shown again"));
    ASSERT_NO_FATAL_FAILURE(inTheLog([&] { a->command("tool_undo"); }));
    if (c.drawsAfter) {
      pen(*b, "#2196F3", {300, 300}, {600, 300});
      ASSERT_TRUE(b->waitFor(
          [](const Json& s) { return s["graphics"].size() == 2 && s.value("undone", 1U) == 0; },
          "drawn, the deletion dropped"));
    }
    const size_t graphics = c.drawsAfter ? 2 : 1;
    std::unique_ptr<SessionBoard> late;
    ASSERT_NO_FATAL_FAILURE(restoreBAndJoinLate(c.drawsAfter ? 2 : 1, graphics, late));
    ASSERT_TRUE(waitForSameBoard(*b, *a, graphics));
    for (SessionBoard* board : {a.get(), b.get(), late.get()})
      expectAt(*board, {800, 450}, "#FF9800", "the stroke shown again");
  }
}

// A deletes B's stroke, B undoes the stroke while cut off, and A undoes its deletion. Where the
// log holds the deletion's undo decides: after B's undo, the deletion gives back what it hid, the
// stroke; before it, B's undo hides the stroke again. Every board ends as the log has it, B's own
// and a late joiner's too.
TEST_F(SessionOrderTest, APeerUndoingItsDeletionAroundAnUndoMadeWhileCutOffEndsAlike) {
  struct Case {
    const char* what;
    bool deletedWhileCut;  // A deletes while B is cut off, or before, in B's sight
    bool undoneWhileCut;   // A undoes its deletion while B is cut off, or once B's undo reached it
    bool shown;            // the stroke, at the end
  };
  const Case cases[] = {
      {"deleted while cut off, the deletion undone after", true, false, true},
      {"deleted while cut off, the deletion undone meanwhile", true, true, false},
      {"deleted before, the deletion undone meanwhile", false, true, false},
  };
  // The board's history holds `n` undone actions, all authors'.
  const auto holdsUndone = [](SessionBoard& board, size_t n) {
    return board.waitFor([&](const Json& s) { return s.value("undone", 0U) == n; },
                         std::to_string(n) + " undone");
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.reset();
    b.reset();
    session = QStringLiteral("undo-delete-%1").arg(++round);
    ASSERT_NO_FATAL_FAILURE(joinBoth());
    pen(*b, "#FF9800", {800, 200}, {800, 700});
    ASSERT_TRUE(waitForSameBoard(*b, *a, 1));
    if (c.deletedWhileCut) {
      ASSERT_NO_FATAL_FAILURE(cutBWhileADeletesBsGraphic());
    } else {
      ASSERT_NO_FATAL_FAILURE(deleteBsGraphicOn(*a));
      ASSERT_TRUE(waitForSameBoard(*a, *b, 0));
      ASSERT_NO_FATAL_FAILURE(cutB());
    }
    b->command("tool_undo");
    ASSERT_TRUE(holdsUndone(*b, 1));
    if (c.undoneWhileCut) {
      ASSERT_NO_FATAL_FAILURE(inTheLog([&] { a->command("tool_undo"); }));
    }
    ASSERT_NO_FATAL_FAILURE(restoreB());
    if (!c.undoneWhileCut) {
      // A holds B's undo first.
      ASSERT_TRUE(holdsUndone(*a, 1));
      a->command("tool_undo");
    }
    // Each board holds both undos.
    ASSERT_TRUE(holdsUndone(*a, 2));
    ASSERT_TRUE(holdsUndone(*b, 2));

    const size_t graphics = c.shown ? 1 : 0;
    ASSERT_TRUE(waitForSameBoard(*a, *b, graphics));
    auto late = join("c", kLate);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitForSameBoard(*a, *late, graphics));
    for (SessionBoard* board : {a.get(), b.get(), late.get()})
      expectAt(*board, {800, 450}, "#FF9800", "B's stroke", c.shown);
    late.reset();
  }
}

// X's erasure left a piece of X's stroke. Where the log holds X's undo or redo of the erasure
// before B's steps made while cut off, each board ends as the log has it, B's own and a late
// joiner's too: B's undo of its deletion of the piece shows the piece again after X's undo, which
// shows the stroke again; B's deletion of the piece after X's undo and redo leaves neither shown.
TEST_F(SessionOrderTest, APeersErasureUndoneOrRedoneAroundStepsOnItsPieceWhileCutOffEndsAlike) {
  struct Case {
    const char* what;
    bool deletedBefore;  // B deletes the piece before it is cut off (and undoes that while cut)
    bool redone;         // X redoes the erasure after its undo
    bool shown;          // the piece and the stroke, at the end
  };
  const Case cases[] = {
      {"B's deletion of the piece undone while X undoes the erasure", true, false, true},
      {"B deletes the piece while X undoes and redoes the erasure", false, true, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.reset();
    b.reset();
    session = QStringLiteral("piece-%1").arg(++round);
    xSent_ = 0;
    ASSERT_NO_FATAL_FAILURE(joinBoth());
    ASSERT_NO_FATAL_FAILURE(xErasesAllButAPiece());
    if (c.deletedBefore) {
      ASSERT_NO_FATAL_FAILURE(deleteBsGraphicOn(*b));
      ASSERT_TRUE(waitForSameBoard(*b, *a, 0));
    }
    ASSERT_NO_FATAL_FAILURE(cutB());
    if (c.deletedBefore) {
      b->command("tool_undo");
      ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 1; }, "undone"));
    } else {
      ASSERT_NO_FATAL_FAILURE(deleteBsGraphicOn(*b));
    }
    ASSERT_NO_FATAL_FAILURE(inTheLog([&] { xUndoesTheErasure(); }));
    if (c.redone) {
      ASSERT_NO_FATAL_FAILURE(inTheLog([&] { xRedoesTheErasure(); }));
    }
    std::unique_ptr<SessionBoard> late;
    ASSERT_NO_FATAL_FAILURE(restoreBAndJoinLate(1, c.shown ? 2 : 0, late));
    ASSERT_TRUE(waitForSameBoard(*b, *a, c.shown ? 2 : 0));
    for (SessionBoard* board : {a.get(), b.get(), late.get()}) {
      expectAt(*board, {800, 300}, "#FF9800", "the piece", c.shown);
      expectAt(*board, {800, 600}, "#FF9800", "the stroke", c.shown);
    }
  }
}

constexpr const char* kGreen = "#00BF50";
constexpr const char* kOrange = "#FF9800";
constexpr const char* kOrangePen = R"(tool_pen {"color":"#FF9800","size":"l","brush":"normal"})";
constexpr const char* kOrangeRect =
    R"(tool_shape {"color":"#FF9800","shape":"rect","style":"stroke","size":"m"})";

// How a participant's screen change reaches B while B's pointer is down with a pen, a shape or
// the eraser: with B's catch-up (B was cut off over it and drew meanwhile) or live. Either way
// the log holds the change before what B drags, which B sends when its pointer is up.
struct DragOverScreenCase {
  const char* name;                 // the test's
  const char* tool;                 // B's tool command, the colour orange where it takes one
  bool withTheCatchUp;              // else live
  std::vector<std::string> shown;   // every board's shown colours after the release, bottom first
  std::vector<std::string> undone;  // and after B's undo
  QPointF at;                       // where the window and the page show `color` while it is
  const char* color;                // among the shown colours
};

void PrintTo(const DragOverScreenCase& c, std::ostream* os) { *os << c.name; }

class SessionStrokeOverScreenTest : public SessionOrderTest,
                                    public ::testing::WithParamInterface<DragOverScreenCase> {
 protected:
  void drag(SessionBoard& board, const char* verb, const std::vector<QPointF>& points) {
    for (const QPointF& p : points)
      ASSERT_EQ(board.ask(QStringLiteral("%1 %2 %3").arg(verb).arg(p.x()).arg(p.y())), "ok");
  }

  static std::vector<std::string> shownColorsOf(SessionBoard& board) {
    std::vector<std::string> shown;
    for (const auto& g : board.page())
      if (g.value("shown", false)) shown.push_back(g["g"].value("pc", std::string("?")));
    return shown;
  }

  static bool holds(const std::vector<std::string>& colors, const char* color) {
    return std::find(colors.begin(), colors.end(), color) != colors.end();
  }

  // The lowest and highest y of a stroke's samples or a shape's corners, in page heights.
  static std::pair<double, double> heightsOf(const Json& g) {
    const Json points = g.value("points", g.value("rect", Json::array()));
    double low = 2, high = -1;
    for (const auto& p : points) {
      low = std::min(low, p[1].get<double>());
      high = std::max(high, p[1].get<double>());
    }
    return {low, high};
  }
};

// The page starts over under the pointer: the drag goes on on it as a whole. A stroke or a shape
// reaches every board (B's own too, over what B drew while cut off) from its press to its
// release; the eraser erases what it crosses on the new page after the change, B's green stroke
// drawn while cut off, on every board. B's undo takes the drag back everywhere.
TEST_P(SessionStrokeOverScreenTest, TheWholeDragReachesEveryBoardAndItsUndoToo) {
  const DragOverScreenCase& param = GetParam();
  a = join("a", kOwner);
  b = join("b", kPeer, proxy.port());
  auto c = join("c", kLate);
  ASSERT_FALSE(HasFailure());
  pen(*a, "#F44336", {300, 300}, {1300, 300});
  // B's own, which the first half of the drag crosses before the page starts over.
  pen(*b, "#2196F3", {300, 380}, {1300, 380});
  ASSERT_TRUE(waitForSameBoard(*b, *a, 2));
  ASSERT_TRUE(waitForSameBoard(*a, *c, 2));
  const Json red = session_test::graphicsOf(a->stats())[0];
  if (param.withTheCatchUp) {
    ASSERT_NO_FATAL_FAILURE(cutBOverAScreenChangeBy(*c));
    pen(*b, kGreen, {400, 600}, {1200, 600});
    ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 3; }, "drawn"));
  }

  b->command(param.tool);
  ASSERT_TRUE(b->barrier());
  const auto path = line({600, 200}, {1000, 700});
  const auto half = path.begin() + std::ptrdiff_t(path.size() / 2);
  ASSERT_NO_FATAL_FAILURE(drag(*b, "press", {path.front()}));
  ASSERT_NO_FATAL_FAILURE(drag(*b, "move", {path.begin() + 1, half}));
  if (param.withTheCatchUp) {
    proxy.restore();
  } else {
    c->command("ChangeScreenSource {}");
    ASSERT_TRUE(c->barrier());
  }
  ASSERT_TRUE(b->waitFor(
      [&](const Json& s) {
        const Json shown = s.value("graphics", Json::array());
        return s.value("connection", -1) == 2 &&
               std::find(shown.begin(), shown.end(), red) == shown.end();
      },
      "on the page started over"));
  ASSERT_NO_FATAL_FAILURE(drag(*b, "move", {half, path.end() - 1}));
  ASSERT_NO_FATAL_FAILURE(drag(*b, "release", {path.back()}));

  ASSERT_TRUE(waitForSameBoard(*b, *a, param.shown.size()));
  ASSERT_TRUE(waitForSameBoard(*b, *c, param.shown.size()));
  const bool draws = std::string(param.tool).find("tool_eraser") == std::string::npos;
  for (SessionBoard* board : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(shownColorsOf(*board), param.shown);
    expectAt(*board, param.at, param.color, "after the release", holds(param.shown, param.color));
    if (!draws) continue;
    const auto [top, bottom] = heightsOf(board->page().back()["g"]);
    EXPECT_NEAR(top, path.front().y() / 900, 0.001) << "press";
    // A stroke's release takes no sample this close after the last move.
    EXPECT_GE(bottom, path.end()[-2].y() / 900 - 0.001) << "last move";
  }

  // The drag is B's newest action, after what B drew while cut off.
  b->command("tool_undo");
  ASSERT_TRUE(waitForSameBoard(*b, *a, param.undone.size()));
  ASSERT_TRUE(waitForSameBoard(*b, *c, param.undone.size()));
  for (SessionBoard* board : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(shownColorsOf(*board), param.undone) << "undone";
    expectAt(*board, param.at, param.color, "undone", holds(param.undone, param.color));
  }
}

INSTANTIATE_TEST_SUITE_P(
    SessionOrderTest, SessionStrokeOverScreenTest,
    ::testing::Values(
        // The stroke's last stretch, the rectangle's right side near its corner, green's left end.
        DragOverScreenCase{
            "WithTheCatchUp", kOrangePen, true, {kGreen, kOrange}, {kGreen}, {960, 650}, kOrange},
        DragOverScreenCase{"Live", kOrangePen, false, {kOrange}, {}, {960, 650}, kOrange},
        DragOverScreenCase{"ShapeWithTheCatchUp",
                           kOrangeRect,
                           true,
                           {kGreen, kOrange},
                           {kGreen},
                           {1100, 650},
                           kOrange},
        DragOverScreenCase{"ShapeLive", kOrangeRect, false, {kOrange}, {}, {1100, 650}, kOrange},
        DragOverScreenCase{
            "EraserWithTheCatchUp", "tool_eraser", true, {}, {kGreen}, {500, 600}, kGreen},
        DragOverScreenCase{"EraserLive", "tool_eraser", false, {}, {}, {500, 600}, kGreen}),
    [](const auto& info) { return std::string(info.param.name); });

// B, cut off, erases a stroke of its own, then draws another and undoes it. Back, all of it
// reaches A at once. The erasure lies before the undo in the log, so it leaves the undone stroke
// redoable: B's redo brings it back on every board, a late joiner's too.
TEST_F(SessionOrderTest, AnErasureLeavesRedoableWhatItsAuthorUndoesAfterIt) {
  joinBoth();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(cutB());
  pen(*b, "#2196F3", {400, 300}, {1200, 300});
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 1; }, "drawn"));
  b->command("tool_eraser");
  ASSERT_TRUE(b->barrier());
  b->drag(line({350, 300}, {1250, 300}));
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].empty(); }, "erased"));
  pen(*b, "#FF9800", {800, 450}, {800, 800});
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].size() == 1; }, "drawn"));
  b->command("tool_undo");
  ASSERT_TRUE(b->waitFor([](const Json& s) { return s["graphics"].empty(); }, "undone"));
  // Its two strokes, the erasure and the undo.
  std::unique_ptr<SessionBoard> c;
  ASSERT_NO_FATAL_FAILURE(restoreBAndJoinLate(4, 0, c));

  b->command("tool_redo");
  ASSERT_TRUE(waitForSameBoard(*b, *a, 1));
  ASSERT_TRUE(waitForSameBoard(*b, *c, 1));
  for (SessionBoard* board : {a.get(), b.get(), c.get()})
    expectAt(*board, {800, 600}, "#FF9800", "the stroke redone");
}

}  // namespace
