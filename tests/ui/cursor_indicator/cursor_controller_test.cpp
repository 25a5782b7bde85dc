/*
 * Feeds laser messages to a cursor controller as JSON text and checks the dot that results: where
 * it stands, whether it shows, and how it glides from one key point to the next. The tests build
 * messages with laser(), hand them to addData() and read back the position, the visibility and the
 * glide's points and period. Controllers are told to listen before the first message arrives. The
 * last test covers the simpler local controller, which takes points directly.
 */
#include "ui/cursor_indicator/cursor_controller.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <limits>

#include "tests/log_capture.h"
#include "tests/test_support.h"

namespace {

// A laser message as a peer writes it; the drawer is 1600 x 900.
std::string laser(const char* type, double x, double y, int64_t ts, bool key = true,
                  bool active = true) {
  // Positions travel as fractions of the drawer, so (0.1, 0.1) stands for pixel (160, 90) on 1600
  // x 900.
  Json m = Json::object();
  m["type"] = type;
  m["position"] = {{"x", x}, {"y", y}};
  m["timestamp"] = ts;
  m["is_active"] = active;
  m["is_key_point"] = key;
  return m.dump();
}

class CursorControllerTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    c.startListening();
  }
  CursorController c;
};

TEST_F(CursorControllerTest, TwoKeyPointsGlideBetweenThem) {
  struct Case {
    double dx;  // pixels between the two key points
    // One more than n, because the target itself closes the list: n = 10 gives 11 points, n = 3
    // gives 4.
    size_t points;
    int period;
  };
  // No speed measured: 300 px/s. 100 px: n = 10, period round(100 / 300 * 1000 / 11) = 30.
  // 12 px: n = round(1.2) raised to 3, period round(12 / 300 * 1000 / 4) = 10.
  const Case cases[] = {{100, 11, 30}, {12, 4, 10}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.dx);
    // A fresh controller for each case; the fixture's would carry the last key point of one case
    // into the next and start a glide too early.
    CursorController cc;
    cc.startListening();
    cc.addData(laser("Move", 0.1, 0.1, 1000));
    EXPECT_EQ(cc.position.value(), QPointF(160, 90));
    EXPECT_FALSE(cc.isGliding());
    // Both messages carry time stamp 1000, so no time passes between them that could yield a
    // speed.
    cc.addData(laser("Move", (160 + k.dx) / 1600, 0.1, 1000));
    const QPointF target(160 + k.dx, 90);
    EXPECT_NEAR(cc.position.value().x(), target.x(), 1e-9) << "the dot jumps to the target";
    ASSERT_EQ(cc.glidePoints.size(), k.points);
    EXPECT_NEAR(cc.glidePoints.back().x(), target.x(), 1e-9);
    // The first point lies one equal share past the start: 100 / 11 puts it near 169.09, 12 / 4 at
    // 163.
    EXPECT_NEAR(cc.glidePoints.front().x(), 160 + k.dx / k.points, 1e-9);
    EXPECT_EQ(cc.glidePeriodMs(), k.period);
    // It then walks from near the previous key point forward to the target.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cc.position.value().x() < 160 + k.dx / 2; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cc.isGliding(); }, 3000));
    EXPECT_NEAR(cc.position.value().x(), target.x(), 1e-9);
  }
}

TEST_F(CursorControllerTest, PlainMovesNeitherStartNorStopAGlide) {
  c.addData(laser("Move", 0.1, 0.1, 1000));
  c.addData(laser("Move", 0.1, 0.1, 1500, /*key=*/false));
  EXPECT_FALSE(c.isGliding());
  c.addData(laser("Move", 0.5, 0.1, 2000));  // 640 px from the first key point
  ASSERT_TRUE(c.isGliding());
  // This lands on (480, 270), about 367 px from the key point at (800, 90) and 500 ms after it,
  // which makes the speed about 734 px/s.
  c.addData(laser("Move", 0.3, 0.3, 2500, false));
  EXPECT_TRUE(c.isGliding());
  // Its speed: distance from the last key point over the time since the previous move.
  EXPECT_NEAR(c.speed, std::hypot(800 - 480, 90 - 270) / 0.5, 1e-6);
}

TEST_F(CursorControllerTest, EnterShowsExitHidesAndStopsTheGlide) {
  c.addData(laser("Move", 0.1, 0.1, 1000));
  // Exit and the Enter after it both name (0.9, 0.9), yet the dot has to stay at the key point
  // (160, 90).
  c.addData(laser("Exit", 0.9, 0.9, 1100, false, false));
  EXPECT_FALSE(c.visible.value());
  c.addData(laser("Enter", 0.9, 0.9, 1200, false));
  EXPECT_TRUE(c.visible.value());
  EXPECT_EQ(c.position.value(), QPointF(160, 90)) << "Enter does not move the dot";
  // A second key point far from the first starts a glide, so that the next Exit has one to stop.
  c.addData(laser("Move", 0.9, 0.1, 1300));
  ASSERT_TRUE(c.isGliding());
  c.addData(laser("Exit", 0.9, 0.1, 1400, false, false));
  EXPECT_FALSE(c.visible.value());
  EXPECT_FALSE(c.isGliding());
  EXPECT_TRUE(c.glidePoints.empty());
}

TEST_F(CursorControllerTest, PeerValuesAreClamped) {
  c.addData(laser("Move", 5.0, -3.0, 1000));
  EXPECT_EQ(c.position.value(), QPointF(1600, 0));
  EXPECT_EQ(c.normalisedPosition, QPointF(1, 0));
  // 1e999 is beyond the range of a double. Nothing is compared afterwards; the call only has to
  // return without throwing.
  c.addData(R"({"type":"Move","position":{"x":1e999,"y":0.5},"timestamp":1,"is_active":true})");
  // Time stamps from the ends of the range give a crawling speed: the glide steps stay 1 s.
  constexpr int64_t lo = std::numeric_limits<int64_t>::min();
  constexpr int64_t hi = std::numeric_limits<int64_t>::max();
  // From lo to hi is 2^64 - 1 ms, more than an int64_t can hold, so a plain signed subtraction
  // would overflow. The speed must still come out positive.
  c.addData(laser("Move", 0.1, 0.1, lo));
  c.addData(laser("Move", 0.2, 0.1, hi, false));
  EXPECT_GT(c.speed, 0);
  c.addData(laser("Move", 0.9, 0.1, hi));
  EXPECT_EQ(c.glidePeriodMs(), CursorController::kMaxGlideStepMs);
  // The same spot twice: a zero-length glide still ticks at 1 ms at least.
  c.addData(laser("Move", 0.9, 0.1, hi));
  EXPECT_EQ(c.glidePeriodMs(), 1);
}

TEST_F(CursorControllerTest, BadMessagesAreDropped) {
  // A good message first: a bad one that got through would then show as a change from (800, 450).
  c.addData(laser("Move", 0.5, 0.5, 1000));
  const QPointF before = c.position.value();
  struct Case {
    const char* text;
    const char* log;
  };
  // The first entry is valid JSON but no object and is logged like broken text. The last four are
  // objects with an integer x, a fractional time stamp, a text for is_active and no time stamp at
  // all; their empty `log` means only the position is checked.
  const Case cases[] = {
      {"[1, 2]", "Error parsing JSON: "},
      {"not json", "Error parsing JSON: "},
      {R"({"type":"Move","position":{"x":1,"y":0.5},"timestamp":1,"is_active":true})", ""},
      {R"({"type":"Move","position":{"x":0.1,"y":0.5},"timestamp":1.5,"is_active":true})", ""},
      {R"({"type":"Move","position":{"x":0.1,"y":0.5},"timestamp":1,"is_active":"yes"})", ""},
      {R"({"type":"Move","position":{"x":0.1,"y":0.5},"is_active":true})", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    LogCapture log;
    c.addData(k.text);
    EXPECT_EQ(c.position.value(), before);
    if (*k.log) {
      EXPECT_TRUE(log.contains(k.log));
    }
  }
  LogCapture log;
  // Balanced brackets nested 200 deep have to end in the logged error too, not in an exception or
  // an exhausted stack.
  c.addData(std::string(200, '[') + std::string(200, ']'));
  EXPECT_TRUE(log.contains("Error parsing JSON: "));
  EXPECT_TRUE(c.visible.value());
}

TEST_F(CursorControllerTest, UpdateCursorPositionRescalesTheDot) {
  c.addData(laser("Move", 0.25, 0.5, 1000));
  // The dot keeps its fraction of the drawer: 0.25 x 800 = 200 and 0.5 x 450 = 225, where it stood
  // at (400, 450) before.
  c.updateCursorPosition(800, 450);
  EXPECT_EQ(c.position.value(), QPointF(200, 225));
}

TEST(LocalCursorControllerTest, AddPointAndClear) {
  LocalCursorController l;
  l.addPoint(QPointF(12, 34));
  EXPECT_EQ(l.position.value(), QPointF(12, 34));
  l.clear();
  EXPECT_EQ(l.position.value(), QPointF(0, 0));
}

}  // namespace
