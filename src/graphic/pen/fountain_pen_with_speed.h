#pragma once

#include <array>
#include <optional>
#include <utility>

#include "graphic/pen/pen.h"

// Stamps every sample as a slanted nib whose size follows the pressure and joins consecutive nibs
// by filled pieces along their outer edges: a filled outline of varying width.
class FountainPenWithSpeed : public Pen {
 public:
  using Nib = std::array<QPointF, 3>;
  using OptionalNib = std::array<std::optional<QPointF>, 3>;

  QRectF moveTo(const PenPoint& sample) override;
  QRectF lineTo(const PenPoint& sample) override;
  void end() override;
  // The sample is not needed: the stroke ends at its last nib.
  void endWithPoint(const PenPoint&) override { end(); }

  static double getLineLength(QPointF a, QPointF b);
  // The pair of vertices of the reference nib that bound the edges the nib moved away from.
  static std::pair<int, int> getSelectedLineIndex(const Nib& reference, const Nib& moved);
  // The nib of a sample in pixels: V0, V1, V2.
  Nib nibOf(const PenPoint& sample) const;
  // Whether a piece built from these points goes into the path. Each piece is a closed subpath
  // of its own, and the fill sums pieces in any order: leaving out one that does not reach a
  // clip changes nothing inside it.
  bool takesPiece(const QRectF& controls) {
    return takePiece(controls, controls.center(), controls.center(), true);
  }

  OptionalNib rawNib;   // the latest sample's nib, not averaged
  OptionalNib lastNib;  // where the drawn outline currently ends
  int lastStartIndex1 = -1;
  int lastStartIndex2 = -1;
  int lastEndIndex1 = -1;
  int lastEndIndex2 = -1;

 private:
  double halfSizeOf(const PenPoint& sample) const;
};
