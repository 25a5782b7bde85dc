/*
 * Stands in for the board behind a painter under test. The getters answer from public fields that
 * a test sets beforehand, and the requests are counted or appended to lists in call order for it
 * to inspect afterwards. Nothing is carried out: a redraw request, for instance, only raises a
 * counter.
 */
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "page/f_page_manager.h"
#include "painter/f_painter_host.h"

// A board state for the painter's tests: fixed sizes, one page manager, and a record of every
// request the painter makes of it.
class FakePainterHost : public FPainterHost {
 public:
  QSizeF canvasSize() const override { return canvas; }
  QSizeF viewLogicalSize() const override { return view; }
  double devicePixelRatio() const override { return ratio; }
  std::shared_ptr<FPageManager> pageManager() const override { return manager; }
  void setupRectList(FDrawerType type, const FGraphicPtr& graphic) override {
    tasks.emplace_back(type, graphic);
  }
  void setupRedrawCallback() override { ++redrawRequests; }
  void allTransformBySizeChange(const QString& logText) override { transforms.push_back(logText); }
  void cancelSelectGestures() override { ++selectCancels; }
  bool shouldResize() const override { return resizeFlag; }
  // Reading consumes the flag: once set, the first call returns true and the next false.
  // resizeFlag, in contrast, holds until the test changes it.
  bool takeLayerRebuild() override { return std::exchange(layerRebuild, false); }
  void clearRepaintValues() override { ++repaintClears; }

  QSizeF canvas{400, 300};
  QSizeF view{500, 400};
  double ratio = 1.0;
  // Null until a test assigns one.
  std::shared_ptr<FPageManager> manager;
  std::vector<std::pair<FDrawerType, FGraphicPtr>> tasks;
  std::vector<QString> transforms;
  int redrawRequests = 0;
  int selectCancels = 0;
  int repaintClears = 0;
  bool resizeFlag = false;
  bool layerRebuild = false;
};
