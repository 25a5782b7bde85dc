#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <memory>
#include <optional>

#include "message/queue/f_simple_message_queue.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/f_redraw_model.h"
#include "painter/f_white_board_painter.h"
#include "tests/painter/solid_test_graphics.h"
#include "tests/test_support.h"
#include "tests/ui/fake_painter_host.h"

// The drawers' board: the selected first page of a 400 x 300 page manager, painted in one
// colour by a board painter. The painter is not yet told of the host, so that a fixture can
// load the page first.
class DrawerTest : public WbTest {
 protected:
  void setUpBoard(QColor background) {
    host.manager = std::make_shared<FPageManager>(400, 300);
    page = host.manager->generatePage();
    host.manager->selectPage(0);
    page->background = std::make_shared<SolidBackground>(background);
    painter = std::make_shared<FWhiteBoardPainter>();
    page->setPainter(painter);
  }

  // The board as a window shows it: the page loaded, the painter told of the host, and the
  // first frame painted (it sets the drawer size to 400 x 300).
  void showBoard() {
    page->reload();
    painter->setWhiteboardStatus(&host);
    paint();
  }

  // One 400 x 300 frame over white.
  QImage paint(std::optional<FRedrawModel> model = std::nullopt) {
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    painter->getPainter(std::move(model), false, false).paint(p, QSizeF(400, 300));
    return img;
  }

  // The message queue's idle passes have run.
  static void settle() { QTest::qWait(4 * FSimpleMessageQueue::kIdleWaitMs); }

  QColor cacheAt(int x, int y) const { return painter->cacheLayer()->picture()->pixelColor(x, y); }

  FakePainterHost host;
  FPagePtr page;
  std::shared_ptr<FWhiteBoardPainter> painter;
};
