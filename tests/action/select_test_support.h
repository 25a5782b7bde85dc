#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "action/f_action_select.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "message/queue/f_simple_message_queue.h"
#include "tests/painter/f_action_drawer/drawer_test_support.h"

// A filled rectangle that follows its transform matrix and can be picked: a segment picks it when
// the segment's box overlaps the rectangle, a lasso when it holds the rectangle's centre.
class PickRect : public FGraphic {
 public:
  PickRect(QRectF r, QColor c, int type = FGraphicType::typeLine) : rect(r), color(c), type(type) {
    static int counter = 0;
    gid = "g_pick_" + std::to_string(++counter);
  }
  int getType() const override { return type; }
  void onDraw(QPainter& canvas) override { canvas.fillRect(rect, color); }
  QRectF getBound() override {
    return transformMatrix ? transformMatrix->toTransform().mapRect(rect) : rect;
  }
  bool intersect(QPointF a, QPointF b) override {
    if (!shown) return false;
    const QRectF seg = QRectF(a, b).normalized();
    const QRectF r = getBound();
    return seg.left() <= r.right() && r.left() <= seg.right() && seg.top() <= r.bottom() &&
           r.top() <= seg.bottom();
  }
  bool intersectPath(const QPainterPath& path) override {
    return path.contains(getBound().center());
  }

  QRectF rect;
  QColor color;
  int type;
};

using PickRectPtr = std::shared_ptr<PickRect>;

// A 400 x 300 white board with a running painter, no centring offsets, and a local user.
class SelectBoardTest : public DrawerTest {
 protected:
  void SetUp() override {
    DrawerTest::SetUp();
    host.view = host.canvas;
    setUpBoard(Qt::white);
    page->reload();
    painter->setWhiteboardStatus(&host);
    paint();  // the first frame sets the drawer size and the offsets
    user = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
    GlobalDataManager::instance().userInfo = user;
  }

  PickRectPtr addRect(QRectF r, QColor c, int type = FGraphicType::typeLine) {
    auto g = std::make_shared<PickRect>(r, c, type);
    g->layerKind = FGraphic::kLayerCommitted;
    page->graphicManager->addGraphic(g);
    return g;
  }

  // The queue's idle passes, then until every message reached its drawer and no recording runs:
  // a loaded machine, or a sanitized build drawing long strokes, may take far longer.
  void settle() {
    QTest::qWait(4 * FSimpleMessageQueue::kIdleWaitMs);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return painter->queue()->pending().empty() && !painter->isRebuilding(); }, 120000));
  }

  QImage paint() {
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    painter->getPainter(std::nullopt, false, false).paint(p, QSizeF(400, 300));
    return img;
  }

  FUserInfoPtr user;
};
