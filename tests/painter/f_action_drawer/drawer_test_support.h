#pragma once

#include <QColor>
#include <memory>

#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "tests/painter/solid_test_graphics.h"
#include "tests/test_support.h"
#include "tests/ui/fake_painter_host.h"
#include "ui/f_white_board_painter.h"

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

  QColor cacheAt(int x, int y) const { return painter->cacheLayer()->picture()->pixelColor(x, y); }

  FakePainterHost host;
  FPagePtr page;
  std::shared_ptr<FWhiteBoardPainter> painter;
};
