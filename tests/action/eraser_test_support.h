#pragma once

#include <QColor>
#include <QPointF>
#include <memory>
#include <string>
#include <vector>

#include "action/f_action_rect_erasure.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_name_label.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "graphic/pen/pen_type.h"
#include "model/f_user_info.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "tests/painter/f_action_drawer/drawer_test_support.h"

// A 400 x 300 board (drawer and shared screen alike, so normalised (x, y) is pixel (400 x, 300 y))
// whose local user is "me"; graphics are made in board pixels.
class EraserTest : public DrawerTest {
 protected:
  static constexpr int kW = 400;
  static constexpr int kH = 300;

  void SetUp() override {
    DrawerTest::SetUp();
    auto& g = GlobalDataManager::instance();
    g.setDrawerWidth(kW);
    g.setDrawerHeight(kH);
    g.screenWidth = kW;
    g.screenHeight = kH;
    me = std::make_shared<FUserInfo>("me", FRoleType::owner, "Me");
    other = std::make_shared<FUserInfo>("other", FRoleType::participant, "Other");
    g.userInfo = me;
    setUpBoard(Qt::white);
  }

  // A committed stroke through the pixel points, filed in the page's store.
  FGraphicTracePtr addTrace(const std::vector<QPointF>& pixels, const FUserInfoPtr& author,
                            QColor color = Qt::blue, double width = 6) {
    auto trace = FGraphicAppGenerator::generateGraphicAs<FGraphicTrace>(FGraphicType::typeTrace);
    trace->setPen(PenType::NORMALPEN);
    trace->setPenSize(width);
    trace->setPenColor(color);
    trace->setCanvasSize(kW, kH);
    std::vector<PenPoint> samples;
    int64_t t = 1000;
    for (const QPointF& p : pixels)
      samples.emplace_back(t += 16, QPointF(p.x() / kW, p.y() / kH), 0.5);
    trace->setPointList(samples);
    trace->setTransformedPointList();
    trace->userInfo = author;
    trace->layerKind = FGraphic::kLayerCommitted;
    page->graphicManager->addGraphic(trace);
    return trace;
  }

  // A horizontal stroke from (x0, y) to (x1, y), a sample every 10 pixels.
  FGraphicTracePtr addHorizontal(double x0, double x1, double y, const FUserInfoPtr& author,
                                 QColor color = Qt::blue) {
    std::vector<QPointF> pts;
    for (double x = x0; x <= x1; x += 10) pts.emplace_back(x, y);
    return addTrace(pts, author, color);
  }

  std::shared_ptr<FGraphicLine> addLine(QPointF a, QPointF b, const FUserInfoPtr& author) {
    auto line = FGraphicAppGenerator::generateGraphicAs<FGraphicLine>(FGraphicType::typeLine);
    line->setCanvasSize(kW, kH);
    line->setStrokeSize(4);
    line->setStrokeColor(Qt::darkGreen);
    line->points = {QPointF(a.x() / kW, a.y() / kH), QPointF(b.x() / kW, b.y() / kH)};
    line->transformedPoints = line->points;
    line->lineTo();
    line->userInfo = author;
    line->layerKind = FGraphic::kLayerCommitted;
    page->graphicManager->addGraphic(line);
    return line;
  }

  // A shown name label owned by the graphic.
  FGraphicPtr addLabel(const FGraphicPtr& owner) {
    auto label = std::make_shared<FGraphicNameLabel>();
    label->gid = "label_of_" + owner->gid;
    label->ownerGid = owner->gid;
    label->userInfo = owner->userInfo;
    label->setPosition(0.9, 0.1);
    label->layerKind = FGraphic::kLayerNameLabel;
    page->graphicManager->addGraphic(label);
    return label;
  }

  // An eraser action of the local user on the page, 20 x 20 pixels.
  FActionRectErasurePtr newEraser(const FUserInfoPtr& author = nullptr) {
    auto a = std::make_shared<FActionRectErasure>(page);
    a->id = "eraser_" + std::to_string(++eraserCount);
    a->userInfo = author ? author : me->clone();
    a->setErasureSize(20, 20);
    return a;
  }

  FUserInfoPtr me;
  FUserInfoPtr other;
  int eraserCount = 0;
};
