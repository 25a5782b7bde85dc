#pragma once

// What the board view shows, next to what it should show: the pixels its window holds as last
// painted (not a new paint, which would hide a repaint that never came), and a full recording of
// the board's state drawn from the model: the page's background, every shown graphic in drawing
// order, the name labels again on top, the overlays of the gesture in progress, and the
// selection's toolbar, colour panel and wheel where the controller places them.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "action/f_action.h"
#include "action/f_action_rect_erasure.h"
#include "action/f_action_select.h"
#include "gesture/f_gesture_dispatcher.h"
#include "gesture/f_gesture_rect_erasure.h"
#include "gesture/f_gesture_select.h"
#include "graphic/f_graphic_manager.h"
#include "message/queue/f_simple_message_queue.h"
#include "page/f_page.h"
#include "painter/custom_painter/f_page_bg_drawable.h"
#include "painter/f_white_board_painter.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"
#include "ui/selectedbar/color_select_view.h"
#include "ui/selectedbar/selected_bar_overlay.h"
#include "ui/selectedbar/selected_graphic_controller.h"
#include "ui/selectedbar/selected_graphics_tool_bar.h"
#include "ui/selectedbar/toolbar_color_wheel.h"

namespace board_screen {

// Nothing waits to be drawn: no draw message, no redraw task, no page recording on the workers,
// and the last frame took every repaint value, so the window shows what it will go on showing.
inline bool boardIdle(FWhiteboardStatus& view) {
  FWhiteBoardStatusState& s = view.state();
  return s.painter() && s.painter()->queue() && s.painter()->queue()->pending().empty() &&
         s.redrawTasks().empty() && !s.isProcessingRedraw() && !s.painter()->isRebuilding() &&
         !s.shouldRedraw() && !s.shouldResize() && !s.redrawModel();
}

// Paints what the view asked for: the repaints Qt has gathered, and the overlays placed after a
// frame.
inline void paintAskedFor() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Runs the event loop until done() holds or the time is up (also in the board program, which
// has no QTest).
template <typename Done>
bool waitUntil(Done done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Waits (with a generous bound) until the board is idle, then paints what it asked for.
inline bool settle(FWhiteboardStatus& view, int timeoutMs = 10000) {
  for (int round = 0; round < 3; ++round) {
    if (!waitUntil([&] { return boardIdle(view); }, timeoutMs)) return false;
    paintAskedFor();
  }
  return boardIdle(view);
}

// The pixels the view's window shows now, in the view's own coordinates: the backing store on the
// offscreen platform, the X server's screen under Xvfb.
inline QImage shownPixels(QWidget& view) {
  paintAskedFor();
  QWindow* window = view.window()->windowHandle();
  if (!window || !window->screen()) return {};
  const QPoint at = view.mapTo(view.window(), QPoint(0, 0));
  const QPixmap shot =
      window->screen()->grabWindow(window->winId(), at.x(), at.y(), view.width(), view.height());
  return shot.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The graphics a gesture in progress shows over the page: what is being drawn (shapes, strokes),
// the lasso while it is drawn, the eraser's outline while it sweeps.
inline std::vector<FGraphicPtr> gestureOverlays(FWhiteBoardStatusState& state,
                                                const FGraphicManager* store) {
  std::vector<FGraphicPtr> out;
  if (store)
    for (const auto& g : store->drawingList)
      if (g && g->shown) out.push_back(g);
  const auto dispatcher = state.localDispatcher();
  const auto gesture = dispatcher ? dispatcher->activeGesture() : nullptr;
  if (const auto* select = dynamic_cast<const FGestureSelect*>(gesture.get())) {
    const auto& action = select->selectAction;
    if (action && action->state == FAction::kStateDoing && action->lasso)
      out.push_back(action->lasso);
  }
  if (const auto* eraser = dynamic_cast<const FGestureRectErasure*>(gesture.get())) {
    const auto& action = eraser->erasure;
    if (action && action->state == FAction::kStateDoing && action->cursorRect)
      out.push_back(action->cursorRect);
  }
  return out;
}

// What a recording draws on the canvas: the whole state, or the page's background alone (a new
// page as every board shows it). The view's own widgets are drawn either way.
enum class Recorded { wholeState, backgroundAlone };

// The whole view as the board's state says it should look, in the view's own coordinates.
inline QImage fullRecording(FWhiteboardStatus& view, Recorded what = Recorded::wholeState) {
  FWhiteBoardStatusState& state = view.state();
  const qreal ratio = view.devicePixelRatioF();
  QImage out(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(ratio);
  out.fill(Qt::black);
  const QRectF box = view.canvasRect();
  QImage canvas((box.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const auto page = state.activePage();
    const FGraphicManager* store = page ? page->graphicManager.get() : nullptr;
    if (page && page->background) page->background->draw(p, box.size());
    if (what == Recorded::backgroundAlone) store = nullptr;
    if (store) {
      for (const auto& g : store->mainList) g->draw(p);
      for (const auto& label : store->nameLabelList) label->draw(p);
    }
    for (const auto& g : gestureOverlays(state, store)) g->draw(p);
  }
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(box.topLeft(), canvas);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const auto* overlay = view.findChild<SelectedBarOverlay*>();
  const SelectedGraphicController& controller = state.selectedGraphicController();
  const std::vector<std::pair<QWidget*, const ControlState*>> placed =
      overlay ? std::vector<std::pair<QWidget*, const ControlState*>>{{overlay->toolbar(),
                                                                       &controller.toolbarState},
                                                                      {overlay->panel(),
                                                                       &controller.panelState},
                                                                      {overlay->wheel(),
                                                                       &controller.wheelState}}
              : std::vector<std::pair<QWidget*, const ControlState*>>{};
  for (QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const auto own = std::find_if(placed.begin(), placed.end(),
                                  [&](const auto& entry) { return entry.first == child; });
    if (own != placed.end()) {
      // Where and whether the controller says, whatever the widget does.
      if (own->second->visible) p.drawPixmap(own->second->position.toPoint(), child->grab());
    } else if (child->isVisible()) {
      p.drawPixmap(child->pos(), child->grab());
    }
  }
  return out.convertToFormat(QImage::Format_ARGB32);
}

// Pixels of `a` and `b` that anti-aliasing does not explain: a pixel agrees when each channel
// lies within the other picture's 3 x 3 neighbourhood there (widened by a rounding step), both
// ways round; an edge drawn a pixel apart, or with other coverage, passes, a graphic missing,
// added, moved or recoloured does not. `where` gets the bound of the pixels that differ.
inline int pixelsOffRecording(const QImage& a, const QImage& b, QRect* where = nullptr) {
  if (a.size() != b.size() || a.isNull()) return -1;
  const auto within = [](const QImage& in, int x, int y, QRgb p) {
    std::array<int, 4> low{255, 255, 255, 255}, high{0, 0, 0, 0};
    for (int v = std::max(0, y - 1); v <= std::min(in.height() - 1, y + 1); ++v) {
      const QRgb* line = reinterpret_cast<const QRgb*>(in.constScanLine(v));
      for (int u = std::max(0, x - 1); u <= std::min(in.width() - 1, x + 1); ++u) {
        const std::array<int, 4> c{qRed(line[u]), qGreen(line[u]), qBlue(line[u]), qAlpha(line[u])};
        for (size_t i = 0; i < c.size(); ++i) {
          low[i] = std::min(low[i], c[i]);
          high[i] = std::max(high[i], c[i]);
        }
      }
    }
    const std::array<int, 4> c{qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
    for (size_t i = 0; i < c.size(); ++i)
      if (c[i] < low[i] - 8 || c[i] > high[i] + 8) return false;
    return true;
  };
  int n = 0;
  QRect bound;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (la[x] == lb[x]) continue;
      if (within(b, x, y, la[x]) && within(a, x, y, lb[x])) continue;
      ++n;
      bound = bound.united(QRect(x, y, 1, 1));
    }
  }
  if (where) *where = bound;
  return n;
}

// How far what the view shows, once the board has drawn what it was asked to, is from what the
// state says, with a description for a failure message; both pictures are saved in the
// temporary directory when they differ.
struct ScreenCheck {
  bool idle = false;
  int differing = -1;
  std::string description;
};

inline ScreenCheck compareScreen(FWhiteboardStatus& view, const std::string& name,
                                 Recorded what = Recorded::wholeState) {
  ScreenCheck check;
  check.idle = settle(view);
  const QImage shown = shownPixels(view);
  const QImage want = fullRecording(view, what);
  QRect where;
  check.differing = pixelsOffRecording(shown, want, &where);
  if (check.differing == 0) return check;
  const QString base = QDir(QDir::tempPath())
                           .filePath(QStringLiteral("wb-screen-%1-%2")
                                         .arg(QCoreApplication::applicationPid())
                                         .arg(QString::fromStdString(name)));
  shown.save(base + "-shown.png");
  want.save(base + "-recording.png");
  check.description = name + ": " + std::to_string(check.differing) + " pixels differ within (" +
                      std::to_string(where.x()) + ", " + std::to_string(where.y()) + ", " +
                      std::to_string(where.width()) + " x " + std::to_string(where.height()) +
                      "); pictures in " + base.toStdString() + "-{shown,recording}.png";
  return check;
}

}  // namespace board_screen

// The view shows the board's state at this moment (after it has drawn what it was asked to);
// the ASSERT form ends the test when it does not.
#define BOARD_SCREEN_SHOWS_STATE_(view, name, IS_TRUE, IS_EQ)    \
  do {                                                           \
    const auto check_ = board_screen::compareScreen(view, name); \
    IS_TRUE(check_.idle) << (name) << ": the board is not idle"; \
    IS_EQ(check_.differing, 0) << check_.description;            \
  } while (false)
#define EXPECT_SCREEN_SHOWS_STATE(view, name) \
  BOARD_SCREEN_SHOWS_STATE_(view, name, EXPECT_TRUE, EXPECT_EQ)
#define ASSERT_SCREEN_SHOWS_STATE(view, name) \
  BOARD_SCREEN_SHOWS_STATE_(view, name, ASSERT_TRUE, ASSERT_EQ)
