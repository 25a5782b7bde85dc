#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "graphic/f_graphic.h"

class FPage;

// A raised selection's own graphics drawn alone on a transparent picture, and the matrices they
// had then.
struct FLiftedPicture {
  std::vector<std::pair<FGraphicPtr, Matrix4>> matrices;
  QImage picture;
};
class FPainterHost;
class FSimpleDrawLayer;
class FGraphicSpatialIndex;

// What the drawers need of the board painter: its two layers, the board state, and the ways of
// bringing the cache picture up to date, from a full recording down to one area.
class FWhiteboardPainterInterface {
 public:
  virtual ~FWhiteboardPainterInterface() = default;

  virtual FSimpleDrawLayer* backgroundLayer() const = 0;
  virtual FSimpleDrawLayer* cacheLayer() const = 0;
  // The board state; none before the painter is given one.
  virtual FPainterHost* whiteboardStatus() const = 0;
  // The page at the page manager's current index, none without one.
  virtual std::shared_ptr<FPage> currentPage() const = 0;
  virtual QSizeF layerSize() const = 0;

  // Records the cache anew from the page: background, every shown graphic, labels on top.
  virtual void rebuildCache(const std::shared_ptr<FPage>& page) = 0;
  // Records the cache anew after a selection was raised, keeping what lies below it and the
  // selection alone for its drag. A large page is recorded on the workers while the old picture
  // shows: this may return before the new picture is in place.
  virtual void raiseSelection(const std::shared_ptr<FPage>& page) { rebuildCache(page); }
  // While the raise's recording is pending: the frames show the page as it is now, the raised
  // selection drawn where it lies over the old picture with its own graphics taken out of it,
  // unless that costs much; the cache picture is not touched. Dropped once the recording is in.
  virtual void showRaisedSelectionMeanwhile(const std::shared_ptr<FPage>& page) { (void)page; }
  // A whole recording on the workers has yet to reach the cache picture.
  virtual bool cacheRecording() const { return false; }
  // Runs done once no such recording is pending (at once when none is).
  virtual void whenCacheRecorded(std::function<void()> done) { done(); }
  // Whole recordings of the cache started so far; one started after a change shows it.
  virtual quint64 cacheRecordingsStarted() const { return 0; }
  // Records the cache anew only inside the area (logical pixels), from the graphics the spatial
  // index finds overlapping it, clipped to it. The pixels equal those of a full recording.
  virtual void rebuildCacheArea(const std::shared_ptr<FPage>& page, const QRectF& area) = 0;
  // After graphics moved, changed or left the page (erase, delete, transform, edit): records
  // again where they were drawn, where they are now, and the given area.
  virtual void rebuildCacheForGraphics(const std::shared_ptr<FPage>& page,
                                       const std::vector<FGraphicPtr>& graphics,
                                       const QRectF& area = QRectF()) = 0;
  // As rebuildCacheForGraphics, after graphics changed their place in the drawing order or moved
  // back (a selection left, a transform undone); where that would record much of a large page,
  // the whole page is recorded on the workers while the old picture shows.
  virtual void rebuildCacheWhereMoved(const std::shared_ptr<FPage>& page,
                                      const std::vector<FGraphicPtr>& graphics,
                                      const QRectF& area) {
    (void)graphics;
    (void)area;
    rebuildCache(page);
  }
  // After one graphic was hidden or shown again (undo, redo, invalidate); area as its action
  // reports it.
  virtual void updateCacheForVisibility(const std::shared_ptr<FPage>& page,
                                        const FGraphicPtr& graphic, const QRectF& area) = 0;
  // Draws the page's labels, then the graphic, over the cache picture (something committed).
  virtual void appendToCache(const std::shared_ptr<FPage>& page, const FGraphicPtr& graphic) = 0;
  // Records target as the page's full recording without the graphics from position `from` of its
  // drawing order on and without the label pass, from what the cache already shows; false (and
  // nothing recorded) when the cache does not show the page as it is, or, on a large page, when
  // that would hold this thread for more than a few milliseconds.
  virtual bool recordCacheBelow(const std::shared_ptr<FPage>& page, size_t from,
                                FSimpleDrawLayer& target) = 0;
  // When the page is large enough to be recorded on the workers: records it there again (only
  // where the selection lies when the cache shows the page as it is, else whole), keeping what
  // lies below the raised selection on the way, and answers whether that recording is pending.
  virtual bool recordRaiseOnWorkers(const std::shared_ptr<FPage>& page, bool cacheShowsPage) {
    (void)page;
    (void)cacheShowsPage;
    return false;
  }
  // Sets target to the same picture as recordCacheBelow when one was kept on the way of the
  // latest whole recording and still holds, and gives the selection alone; false otherwise.
  // Costs no recording.
  virtual bool takeKeptBelow(const std::shared_ptr<FPage>& page, size_t from,
                             FSimpleDrawLayer& target, FLiftedPicture& lifted) = 0;
  // The graphics are drawn in the cache where they are now: a drawer drew them there itself.
  virtual void refileGraphics(const std::vector<FGraphicPtr>& graphics) = 0;
  // A drawer changed the cache picture itself inside the area (logical pixels): the window
  // repaints it with the next frame.
  virtual void cacheDrawnBy(const QRectF& area) { (void)area; }
  // Where each graphic of the page in the cache lies.
  virtual const FGraphicSpatialIndex& graphicIndex() const = 0;
};
