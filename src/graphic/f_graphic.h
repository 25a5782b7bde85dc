#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/f_user_info.h"
#include "model/json_types.h"
#include "model/matrix4.h"

// Factors that turn a graphic's normalised coordinates into board pixels.
struct PixelScale {
  double sx;
  double sy;
};

// Base of everything drawn on a page: content graphics, name labels and tool overlays.
class FGraphic : public std::enable_shared_from_this<FGraphic> {
 public:
  // Layer kinds: which list of the page's store the graphic belongs in.
  static constexpr int kLayerNormal = 0;
  static constexpr int kLayerCommitted = 1;
  static constexpr int kLayerDrawing = 2;
  static constexpr int kLayerNameLabel = 3;

  FGraphic() = default;
  virtual ~FGraphic() = default;
  FGraphic(const FGraphic&) = delete;
  FGraphic& operator=(const FGraphic&) = delete;

  virtual int getType() const = 0;
  // Nothing while hidden; otherwise onDraw, under the transform matrix when there is one.
  virtual void draw(QPainter& canvas);
  virtual void onDraw(QPainter& canvas) = 0;
  virtual QRectF getBound() = 0;
  // Where drawing may put ink, in pixels; wider than the bound for graphics that paint past it.
  virtual QRectF paintBound() { return getBound(); }
  // Rectangles that together cover what draw paints, where that is much less than the bound
  // (an outline); none: the bound covers it.
  virtual std::vector<QRectF> drawnAreas() { return {}; }
  // Accumulates a pixel-space step: transformMatrix := m * transformMatrix.
  virtual void transform(const Matrix4& m);
  virtual void transformEnd() {}
  virtual std::shared_ptr<FGraphic> clone() { return nullptr; }
  virtual Json getProps();
  // Applies the properties present. A map with a value of the wrong kind changes nothing and
  // gives false.
  virtual bool modify(const Json& props);
  virtual void snapShot(QPainter& canvas) { draw(canvas); }
  virtual bool intersect(QPointF a, QPointF b);
  virtual bool intersectPath(const QPainterPath& path);
  // Whether the rectangle eraser, swept over rect (pixels), takes the whole graphic; strokes are
  // tested point by point by the eraser itself.
  virtual bool isHitByEraser(const QRectF& rect) {
    (void)rect;
    return false;
  }
  virtual void release() {}
  // After it was recorded into a cached picture: drops what it builds anew at every draw.
  virtual void releaseDrawingData() {}
  virtual void unload() {}
  virtual void reload() {}
  virtual void setCanvasSize(int width, int height);

  void setTransformMatrix(const std::optional<Matrix4>& m);
  void setRelativeMatrix(const std::optional<Matrix4>& m);
  // Rebuilds the pixel matrix from the relative one for the present pixel scale.
  void updateTransformMatrix();
  static double mapRadius(const Matrix4& m, double r);
  void setNameLabelStartPointF(double x, double y) { nameLabelStart = QPointF(x, y); }
  // Six digits: three numbers from 65 to 89.
  static std::string generateCloneGraphicId();
  // The id of a copy of this graphic.
  std::string makeCloneGid() const;
  static void debugMatrix(const Matrix4& m);

  // Read anew at every use: drawer size, or on an infinite canvas scaled by the own canvas size.
  PixelScale pixelScale() const { return pixelScaleFor(curWidth, curHeight); }
  // The same rule for any owner of a canvas size (the pens of a trace).
  static PixelScale pixelScaleFor(int curWidth, int curHeight);

  std::string gid;
  std::string ownerGid;
  FUserInfoPtr userInfo;
  int index = -1;
  bool shown = true;
  bool isDrawing = false;
  int layerKind = kLayerNormal;
  std::vector<std::shared_ptr<FGraphic>> children;
  std::optional<Matrix4> transformMatrix;
  std::optional<Matrix4> relativeMatrix;
  QPointF nameLabelStart;
  int curWidth = 0;
  int curHeight = 0;
};

using FGraphicPtr = std::shared_ptr<FGraphic>;
