/*
 * Gives each shape its action class by filling in the hooks of FActionDrawShape. A class passes
 * itself and its graphic type to the template base, which supplies the typed graphic and message,
 * and passes its static codes to the constructor, which copies them. During a drag the base calls
 * applyDrag or applyStoredPoints and then refreshOutline, so an override of the last can rely on
 * the new points being in the graphic. The specialisations at the end map an action class to its
 * graphic type at compile time.
 */
#pragma once

#include <QPointF>
#include <memory>
#include <optional>

#include "action/f_action_draw_shape_base.h"
#include "graphic/f_graphic_type.h"
#include "graphic/f_shape_kinds.h"

// The ten shape drawing actions. Each one names its graphic, its codes and its geometry rule;
// everything else is FActionDrawShape's.

// The line and the arrow line: the drag's two points are the segment's ends. Start keeps no
// points; each doing point moves its own end.
template <typename Self, typename G>
class FActionDrawSegmentOf : public FActionDrawShapeOf<Self, G> {
 public:
  using FActionDrawShapeOf<Self, G>::FActionDrawShapeOf;

 protected:
  // With the press points not stored, a first doing payload that holds just "end" leaves the start
  // where the press put it.
  bool keepsStartPoints() const override { return false; }
  // Serves the press, where both points are known to be present; later moves go through
  // applyStoredPoints.
  void applyDrag(QPointF s, QPointF e) override {
    setEnd(0, s);
    setEnd(1, e);
  }
  // Unlike the base, does not wait for both points. After a press at (0.1, 0.1), a doing payload
  // with just "end" (0.5, 0.3) leaves startPoint empty, so setEnd(1, (0.5, 0.3)) is the one call
  // made.
  void applyStoredPoints() override {
    if (this->startPoint) setEnd(0, *this->startPoint);
    if (this->endPoint) setEnd(1, *this->endPoint);
  }
  // Without this rebuild the bound read after a move could still be that of the old segment. The
  // this-> is needed because the member sits in a base that depends on the template's parameters.
  void refreshOutline() override {
    if (this->shapeGraphic) this->shapeGraphic->lineTo();
  }
  // Index 0 is the start and 1 the end. Each member writes the point in the way its graphic stores
  // it, and must accept having no graphic yet.
  virtual void setEnd(int index, QPointF p) = 0;
};

class FActionDrawLine : public FActionDrawSegmentOf<FActionDrawLine, FGraphicLine> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawLine(const std::shared_ptr<FPage>& page)
      : FActionDrawSegmentOf(page, kCodes) {}

 protected:
  void setEnd(int index, QPointF p) override;
};

class FActionDrawArrowLine : public FActionDrawSegmentOf<FActionDrawArrowLine, FGraphicArrowLine> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawArrowLine(const std::shared_ptr<FPage>& page)
      : FActionDrawSegmentOf(page, kCodes) {}

 protected:
  void setEnd(int index, QPointF p) override;
};

// Keeps the base's empty refreshOutline, so setting the capsule's rectangle is all that a move
// does to the graphic.
class FActionDrawCapsule : public FActionDrawShapeOf<FActionDrawCapsule, FGraphicCapsule> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawCapsule(const std::shared_ptr<FPage>& page)
      : FActionDrawShapeOf(page, kCodes) {}
  void calculateCapsuleWithPoint(QPointF s, QPointF e);

 protected:
  void applyDrag(QPointF s, QPointF e) override { calculateCapsuleWithPoint(s, e); }
};

class FActionDrawCircle : public FActionDrawShapeOf<FActionDrawCircle, FGraphicCircle> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawCircle(const std::shared_ptr<FPage>& page)
      : FActionDrawShapeOf(page, kCodes) {}
  // Note the order: end first, then start, the reverse of applyDrag.
  void _calcualteCircleWithPoint(QPointF e, QPointF s);

 protected:
  void applyDrag(QPointF s, QPointF e) override { _calcualteCircleWithPoint(e, s); }
  void refreshOutline() override;
};

class FActionDrawHexagon : public FActionDrawShapeOf<FActionDrawHexagon, FGraphicHexagon> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawHexagon(const std::shared_ptr<FPage>& page)
      : FActionDrawShapeOf(page, kCodes) {}
  void calculateRectWithPoint(QPointF s, QPointF e);

 protected:
  void applyDrag(QPointF s, QPointF e) override { calculateRectWithPoint(s, e); }
  void refreshOutline() override;
};

// The isosceles rule, or three given vertices when the payload carries "middle".
class FActionDrawTriangle : public FActionDrawShapeOf<FActionDrawTriangle, FGraphicTriangle> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawTriangle(const std::shared_ptr<FPage>& page)
      : FActionDrawShapeOf(page, kCodes) {}
  // End first here too, whereas the three-point version below takes start, end and middle.
  void calculateTriangleWithPoint(QPointF e, QPointF s);
  void calculateTriangleWith3Point(QPointF a, QPointF b, QPointF c);

  // Set or cleared by each doing payload; while empty, the stored points follow the isosceles
  // rule.
  std::optional<QPointF> middlePoint;

 protected:
  void applyStart(const FShapePointMap& payload) override;
  void applyDrag(QPointF s, QPointF e) override { calculateTriangleWithPoint(e, s); }
  void storeDoingPoints(const FShapePointMap& payload) override;
  void applyStoredPoints() override;
};

// Shares its graphic class with the rhombus and the parallelogram, so setGraphic's type check
// cannot tell the three apart.
class FActionDrawRect : public FActionDrawShapeOf<FActionDrawRect, FGraphicQuadrilateral> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawRect(const std::shared_ptr<FPage>& page) : FActionDrawShapeOf(page, kCodes) {}
  void calculateRectWithPoint(QPointF s, QPointF e);

 protected:
  void applyDrag(QPointF s, QPointF e) override { calculateRectWithPoint(s, e); }
};

class FActionDrawRhombus : public FActionDrawShapeOf<FActionDrawRhombus, FGraphicQuadrilateral> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawRhombus(const std::shared_ptr<FPage>& page)
      : FActionDrawShapeOf(page, kCodes) {}
  void calculateRectWithPoint(QPointF s, QPointF e);

 protected:
  void applyDrag(QPointF s, QPointF e) override { calculateRectWithPoint(s, e); }
};

class FActionDrawParallelogram
    : public FActionDrawShapeOf<FActionDrawParallelogram, FGraphicQuadrilateral> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawParallelogram(const std::shared_ptr<FPage>& page)
      : FActionDrawShapeOf(page, kCodes) {}
  void calculateRectWithPoint(QPointF s, QPointF e);

 protected:
  void applyDrag(QPointF s, QPointF e) override { calculateRectWithPoint(s, e); }
};

class FActionDrawPentagon : public FActionDrawShapeOf<FActionDrawPentagon, FGraphicPentagon> {
 public:
  static const FShapeActionCodes kCodes;
  explicit FActionDrawPentagon(const std::shared_ptr<FPage>& page)
      : FActionDrawShapeOf(page, kCodes) {}
  void calculatePentagonWithPoint(QPointF s, QPointF e);
  static double distance(QPointF a, QPointF b);

 protected:
  void applyDrag(QPointF s, QPointF e) override { calculatePentagonWithPoint(s, e); }
};

// Makes one full specialisation per row. The inline is needed because a full specialisation is an
// ordinary function, and including this header in several sources would otherwise define it
// repeatedly.
#define WB_SHAPE_GRAPHIC_TYPE_OF(Name, Graphic, code, ...) \
  template <>                                              \
  inline int shapeGraphicTypeOf<FActionDraw##Name>() {     \
    return FGraphicType::code;                             \
  }
// Stands after the classes because each specialisation names one of them, and a row without its
// class fails to compile here.
WB_SHAPE_KINDS(WB_SHAPE_GRAPHIC_TYPE_OF)
#undef WB_SHAPE_GRAPHIC_TYPE_OF

class FActionGenerator;
// Registers the shapes of graphic/f_shape_kinds.h with an action factory, under their codes.
void registerShapeActions(FActionGenerator& generator);
