// A tool command that arrives while a press is still going on: the press's gesture ends as it
// stands, with the tool, colour, size and kind it started with, and the rest of that press draws
// nothing with the new tool. The window shows what the board then holds.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graphic/f_graphic_arrow_line.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "tests/board_screen_check.h"
#include "tests/hang_watchdog.h"
#include "tests/ui/peer_board.h"

namespace {

// The committed, shown graphics of the current page that were drawn (no labels, no frames).
std::vector<FGraphicPtr> drawnGraphics(PeerBoard& b) {
  std::vector<FGraphicPtr> out;
  if (!b.page()) return out;
  for (const auto& g : b.page()->graphicManager->mainList) {
    if (!g->shown || g->layerKind == FGraphic::kLayerNameLabel ||
        g->layerKind == FGraphic::kLayerDrawing || g->getType() == FGraphicType::typeSelected)
      continue;
    out.push_back(g);
  }
  return out;
}

QPointF normalised(QPointF view) {
  const auto& g = GlobalDataManager::instance();
  return QPointF((view.x() - g.offsetX) / g.getDrawerWidth(),
                 (view.y() - g.offsetY) / g.getDrawerHeight());
}

bool near(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-3; }

struct ToolChangeCase {
  const char* name;
  std::string tool;  // "type message" of the tool the press starts with
  std::string next;  // the command that arrives during the press
  // What the board holds once the press is over; `stood` is where the pointer was when the
  // command came.
  std::function<void(PeerBoard&, QPointF stood)> check;
};

using BoardToolChangeWindowTest = PeerBoardWindowTest;

void call(PeerBoard& b, const std::string& line) {
  const auto blank = line.find(' ');
  b.call(line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1));
}

TEST_F(BoardToolChangeWindowTest, ACommandDuringAPressEndsItsGestureAsItStands) {
  const std::vector<ToolChangeCase> cases = {
      {"a double solid arrow, then the hollow single arrow",
       R"(tool_shape {"color":"#F44336","shape":"solidDArrow","size":"l"})",
       R"(tool_shape {"color":"#2196F3","shape":"hollowArrow","size":"s"})",
       [](PeerBoard& b, QPointF stood) {
         const auto drawn = drawnGraphics(b);
         ASSERT_EQ(drawn.size(), 1u);
         const auto arrow = std::dynamic_pointer_cast<FGraphicArrowLine>(drawn[0]);
         ASSERT_TRUE(arrow);
         EXPECT_EQ(arrow->lineType, LineType::SOLID_DOUBLE);
         EXPECT_EQ(arrow->getStrokeColor().rgb(), QColor("#F44336").rgb());
         EXPECT_TRUE(near(arrow->points[1], normalised(stood)));
       }},
      {"a line, then the rectangle", R"(tool_shape {"color":"#F44336","shape":"line","size":"l"})",
       R"(tool_shape {"color":"#2196F3","shape":"rect","style":"fill","size":"s"})",
       [](PeerBoard& b, QPointF stood) {
         const auto drawn = drawnGraphics(b);
         ASSERT_EQ(drawn.size(), 1u);
         const auto line = std::dynamic_pointer_cast<FGraphicLine>(drawn[0]);
         ASSERT_TRUE(line);
         EXPECT_TRUE(near(line->points[1], normalised(stood)));
       }},
      {"the pen, then the marker", R"(tool_pen {"color":"#F44336","size":"l","brush":"normal"})",
       R"(tool_highlightpen {"color":"#00BF50","size":"s"})",
       [](PeerBoard& b, QPointF stood) {
         const auto drawn = drawnGraphics(b);
         ASSERT_EQ(drawn.size(), 1u);
         const auto trace = std::dynamic_pointer_cast<FGraphicTrace>(drawn[0]);
         ASSERT_TRUE(trace);
         EXPECT_EQ(trace->getPenColor().rgb(), QColor("#F44336").rgb());
         EXPECT_EQ(trace->alpha, 255);
         ASSERT_FALSE(trace->transformedPoints().empty());
         EXPECT_TRUE(near(trace->transformedPoints().back().point, normalised(stood)));
       }},
      {"the pen, then the eraser", R"(tool_pen {"color":"#F44336","size":"l","brush":"normal"})",
       "tool_eraser",
       [](PeerBoard& b, QPointF stood) {
         const auto drawn = drawnGraphics(b);
         ASSERT_EQ(drawn.size(), 1u);
         const auto trace = std::dynamic_pointer_cast<FGraphicTrace>(drawn[0]);
         ASSERT_TRUE(trace);
         EXPECT_TRUE(near(trace->transformedPoints().back().point, normalised(stood)));
       }},
  };
  HangWatchdog watchdog(std::chrono::seconds(120));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeerBoard board(freshSession("tool-change-window"));
    ASSERT_TRUE(board.start());
    call(board, c.tool);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.state().isDrawEnabled(); }, 5000));
    FWhiteboardStatus* view = board.view();
    quint64 t = 200000;
    const QPointF from(400, 300), stood(800, 500), to(1200, 700);
    sendLeftMouse(view, QEvent::MouseButtonPress, from, t += 20);
    for (int i = 1; i <= 10; ++i)
      sendLeftMouse(view, QEvent::MouseMove, from + (stood - from) * (i / 10.0), t += 20);
    call(board, c.next);
    // The rest of the press, as the user goes on dragging.
    for (int i = 1; i <= 10; ++i)
      sendLeftMouse(view, QEvent::MouseMove, stood + (to - stood) * (i / 10.0), t += 20);
    sendLeftMouse(view, QEvent::MouseButtonRelease, to, t += 20);
    ASSERT_TRUE(board_screen::settle(*view));
    c.check(board, stood);
    EXPECT_SCREEN_SHOWS_STATE(*view, c.name);
  }
}

// The tool chosen during a press draws from the next press on, with its own look.
TEST_F(BoardToolChangeWindowTest, TheNextPressDrawsWithTheNewTool) {
  HangWatchdog watchdog(std::chrono::seconds(60));
  PeerBoard board(freshSession("tool-change-next-press"));
  ASSERT_TRUE(board.start());
  call(board, R"(tool_shape {"color":"#F44336","shape":"solidDArrow","size":"l"})");
  FWhiteboardStatus* view = board.view();
  quint64 t = 200000;
  sendLeftMouse(view, QEvent::MouseButtonPress, {300, 200}, t += 20);
  for (int i = 1; i <= 10; ++i)
    sendLeftMouse(view, QEvent::MouseMove, QPointF(300 + 50 * i, 200 + 20 * i), t += 20);
  call(board, R"(tool_shape {"color":"#2196F3","shape":"hollowArrow","size":"s"})");
  sendLeftMouse(view, QEvent::MouseButtonRelease, {800, 400}, t += 20);
  board.drag({300, 600}, {1100, 700});
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawnGraphics(board).size() == 2; }, 5000));
  const auto first = std::dynamic_pointer_cast<FGraphicArrowLine>(drawnGraphics(board)[0]);
  const auto second = std::dynamic_pointer_cast<FGraphicArrowLine>(drawnGraphics(board)[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->lineType, LineType::SOLID_DOUBLE);
  EXPECT_EQ(second->lineType, LineType::HOLLOW_SINGLE);
  EXPECT_EQ(second->getStrokeColor().rgb(), QColor("#2196F3").rgb());
  EXPECT_SCREEN_SHOWS_STATE(*view, "the next press");
}

}  // namespace
