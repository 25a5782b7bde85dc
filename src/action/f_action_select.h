#pragma once

#include <QPainterPath>
#include <QPointF>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "action/f_action.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_dash_line.h"
#include "graphic/f_graphic_selected.h"

// A list of graphics shared between the selection and the actions that work on it.
using FGraphicList = std::vector<FGraphicPtr>;
using FGraphicListPtr = std::shared_ptr<FGraphicList>;

// One press-drag-release of the select tool, and then the selection it made: picks by the press
// point, by every crossed segment and, at the release, by the enclosed area. Never in a history
// and never sent. Points are board pixels.
class FActionSelect : public FAction {
 public:
  static constexpr int kRotationIconSize = 24;

  explicit FActionSelect(const std::shared_ptr<FPage>& page);

  int getType() const override;

  // start takes the press point (QPointF), doing every later point; other values are ignored.
  void onStart(const FActionData& data) override;
  void onDoing(const FActionData& data) override;
  void onEnd(const FActionData& data) override;
  void onUndo() override;

  // Painter side: smooths the pending points into the lasso; its bound, none without points.
  std::optional<QRectF> updateDoing() override;
  // The frame's bound together with the lasso's.
  std::optional<QRectF> updateEnd() override;

  // Raises the picked graphics while the selection lasts / puts them back. Both only on a page
  // with a painter.
  void selected();
  void unSelect();
  void setSelectedUI(const FGraphicSelectedPtr& frame);
  void checkSelectUIType();
  // The frame's hit code, -1 without a frame.
  int checkTransformState(QPointF p) const;

  void checkPointSelected(QPointF a, QPointF b);
  void checkLineSelected(QPointF a, QPointF b);
  void finalizeSelection();
  // Each point becomes the mean of itself and its neighbours.
  static std::vector<QPointF> _applyMovingAverage(const std::vector<QPointF>& points);

  FGraphicList candidates;
  FGraphicListPtr selectedList = std::make_shared<FGraphicList>();
  FGraphicDashLinePtr lasso;
  QPainterPath lassoPath;
  std::vector<QPointF> pendingPoints;
  std::optional<QPointF> lastPoint;
  FGraphicSelectedPtr selectedUI;
  std::vector<QPointF> smoothWindow;

 private:
  void post(int type);
  void pick(const FGraphicPtr& g);

  // Where each candidate stroke's points lie, taken at the first crossed segment: a segment that
  // cannot meet a stroke's box is not tested against its every point.
  std::unordered_map<const FGraphic*, std::pair<QPointF, QPointF>> strokeBoxes_;
  bool boxesTaken_ = false;
};

using FActionSelectPtr = std::shared_ptr<FActionSelect>;
