#pragma once

#include <QSizeF>
#include <QString>
#include <memory>

#include "graphic/f_graphic.h"
#include "painter/f_drawer_type.h"

class FPageManager;

// What the board painter needs of the board state: sizes, the pages, redraw requests and the
// repaint values. The board state implements it; tests give the painter a host of their own.
class FPainterHost {
 public:
  virtual ~FPainterHost() = default;

  // Size of the drawing canvas in logical pixels; zero until the first layout.
  virtual QSizeF canvasSize() const = 0;
  // Logical size of the board's display view (physical size / device pixel ratio).
  virtual QSizeF viewLogicalSize() const = 0;
  virtual double devicePixelRatio() const = 0;
  // None before the board has pages.
  virtual std::shared_ptr<FPageManager> pageManager() const = 0;

  // Queues a redraw task (kind, graphic) for the next frames.
  virtual void setupRectList(FDrawerType drawerType, const FGraphicPtr& graphic) = 0;
  // The next frame redraws everything.
  virtual void setupRedrawCallback() = 0;
  // Re-bases the transform and copy actions of every page after a canvas size change.
  virtual void allTransformBySizeChange(const QString& logText) = 0;
  // Stops the current gesture of every gesture dispatcher whose current gesture is the select one.
  virtual void cancelSelectGestures() = 0;

  // The board state's own resize flag, shown in the frame's debug line.
  virtual bool shouldResize() const = 0;
  // Whether the next resize records the layers again even at an unchanged size (the shared
  // canvas size changed); asking clears it.
  virtual bool takeLayerRebuild() { return false; }
  // After a frame: redraw model none, shouldRedraw and shouldResize false.
  virtual void clearRepaintValues() = 0;
};
