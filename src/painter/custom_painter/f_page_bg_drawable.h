#pragma once

#include <QColor>
#include <QPainter>
#include <QSizeF>
#include <memory>

class FDrawRequester;

// A page background: paints the whole canvas it is given, below every graphic.
class FPageBgDrawable {
 public:
  virtual ~FPageBgDrawable() = default;

  // Paints the background over (0, 0) to size.
  virtual void draw(QPainter& canvas, QSizeF size) = 0;
  // Paints the background into an export picture of that size.
  virtual void snapShot(QPainter& canvas, QSizeF size) { draw(canvas, size); }
  // A copy that paints the same on another thread while this one may change; none when the
  // background must be painted where it lives.
  virtual std::shared_ptr<FPageBgDrawable> recordingCopy() const { return nullptr; }
  // The WBBgType id.
  virtual int getType() const = 0;
  // Called when the page is left and entered again; patterns hold nothing to release.
  virtual void unload() {}
  virtual void reload() {}
  // The painter a bitmap background tells when its image has arrived; patterns need none.
  virtual void setWhiteboardDrawable(const std::shared_ptr<FDrawRequester>& painter) {
    (void)painter;
  }
  // The colour of the lines (opaque black for backgrounds without lines).
  virtual QColor getLineColor() const { return QColor(0, 0, 0); }

  QColor getBgColor() const { return bgColor; }
  void setBgColor(const QColor& c) { bgColor = c; }

  // Read by the automatic graphic colouring and the page-status reader; set by the loaders.
  QColor bgColor;
};

using FPageBgDrawablePtr = std::shared_ptr<FPageBgDrawable>;
