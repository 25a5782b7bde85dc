#pragma once

// What a board's window paints, set against a picture drawn straight from the board's state.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "message/queue/f_simple_message_queue.h"
#include "page/f_page.h"
#include "ui/f_white_board_painter.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

namespace board_window {

// Nothing waits to be drawn and the last frame took every repaint value: the window shows what
// it will go on showing.
inline bool settled(const FWhiteBoardStatusState& s) {
  return s.painter() && s.painter()->queue() && s.painter()->queue()->pending().empty() &&
         !s.isProcessingRedraw() && !s.shouldRedraw() && !s.shouldResize() && !s.redrawModel();
}

// The canvas as the board view paints it.
inline QImage shownCanvas(FWhiteboardStatus& view) {
  const QImage whole = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  return whole.copy(view.canvasRect().toAlignedRect());
}

// The current page drawn from what the board holds: its background, then every shown graphic
// in drawing order, name labels included, and the graphics being drawn on top.
inline QImage recordedCanvas(const FWhiteBoardStatusState& s) {
  const QSizeF size = s.canvasSize();
  QImage out(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing, true);
  if (const auto page = s.activePage()) {
    if (page->background) page->background->draw(p, size);
    if (const auto store = page->graphicManager) {
      for (const auto& g : store->mainList) g->draw(p);
      for (const auto& g : store->drawingList) g->draw(p);
    }
  }
  p.end();
  return out.convertToFormat(QImage::Format_ARGB32);
}

// The current page's background alone: a new page as every board shows it.
inline QImage backgroundOnly(const FWhiteBoardStatusState& s) {
  const QSizeF size = s.canvasSize();
  QImage out(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing, true);
  if (const auto page = s.activePage(); page && page->background) page->background->draw(p, size);
  p.end();
  return out.convertToFormat(QImage::Format_ARGB32);
}

// Pixels that differ by more than antialiasing explains: a channel off by more than 48 where
// no pixel next to it in the other picture comes within that.
inline int differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  const auto close = [](QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) <= 48 && std::abs(qGreen(p) - qGreen(q)) <= 48 &&
           std::abs(qBlue(p) - qBlue(q)) <= 48 && std::abs(qAlpha(p) - qAlpha(q)) <= 48;
  };
  const auto nearIn = [&](const QImage& in, int x, int y, QRgb p) {
    for (int v = std::max(0, y - 1); v <= std::min(in.height() - 1, y + 1); ++v)
      for (int u = std::max(0, x - 1); u <= std::min(in.width() - 1, x + 1); ++u)
        if (close(in.pixel(u, v), p)) return true;
    return false;
  };
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (close(p, q)) continue;
      if (!nearIn(b, x, y, p) || !nearIn(a, x, y, q)) ++n;
    }
  }
  return n;
}

// Where two graphics overlap, the picture the board keeps and one drawn in a single pass may
// round a few edge pixels apart; a graphic missing, kept or misplaced covers thousands.
inline constexpr int kAllowedPixels = 300;

// Whether the window shows the state, within kAllowedPixels.
inline ::testing::AssertionResult showsState(FWhiteboardStatus& view);

// Waits until the window has settled, then answers how many pixels of what it shows differ
// from the recording of the state (-1 when it never settled).
inline int windowDifference(FWhiteboardStatus& view) {
  FWhiteBoardStatusState& s = view.state();
  if (!QTest::qWaitFor([&] { return settled(s); }, 10000)) return -1;
  return differingPixels(shownCanvas(view), recordedCanvas(s));
}

inline ::testing::AssertionResult showsState(FWhiteboardStatus& view) {
  const int n = windowDifference(view);
  if (n < 0) return ::testing::AssertionFailure() << "the window never settled";
  if (n > kAllowedPixels)
    return ::testing::AssertionFailure() << n << " pixels differ from the board's state";
  return ::testing::AssertionSuccess() << n << " pixels differ";
}

}  // namespace board_window
