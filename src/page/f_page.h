#pragma once

#include <QImage>
#include <memory>
#include <optional>
#include <string>

class FActionManager;
class FGraphicManager;
class FDrawRequester;
class FPageBgDrawable;

// One page of the board: its graphics, its history, its background and, while it is current,
// the painter. Made through std::make_shared: actions, messages and listeners refer to it.
class FPage : public std::enable_shared_from_this<FPage> {
 public:
  static constexpr int kDefaultBmmem = 124416000;  // 3840 x 2160 x 15

  FPage();
  ~FPage();
  FPage(const FPage&) = delete;
  FPage& operator=(const FPage&) = delete;

  std::shared_ptr<FDrawRequester> getPainter() const { return painter.lock(); }
  // A bitmap background is handed the painter as well: it posts "bg_changed" when its image
  // has arrived.
  void setPainter(const std::shared_ptr<FDrawRequester>& p);
  // Unloads the old background. A bitmap background loads at once when the page has a painter
  // (else when the page is next reloaded); any other kind posts "bg_changed".
  void setBackground(std::shared_ptr<FPageBgDrawable> bg);
  // The page stops being current: background and store let go of what they hold, and the
  // painter is dropped. Nothing when the page is not loaded.
  void unload();
  void reload();
  // Empties the history, then the store.
  void reset();
  // Rebuilds every graphic's pixel transform for the present drawer size.
  void updateGraphicSizeAfterCanvasSizeChanged();
  // A picture of the page without name labels, drawn at the drawer size over the background
  // (or over `bgImage`, stretched) and scaled to width x height. Null for an empty size.
  QImage snapShotToImage(int width, int height,
                         const std::optional<QImage>& bgImage = std::nullopt) const;
  // The same picture in two steps: what it needs, copied here (cheap: the strokes' samples are
  // shared, not copied), then drawn on any thread while the page goes on changing.
  struct SnapShotCopy;
  std::shared_ptr<const SnapShotCopy> copyForSnapShot(
      int width, int height, const std::optional<QImage>& bgImage = std::nullopt) const;
  static QImage drawSnapShot(const SnapShotCopy& copy);

  std::string id;
  std::shared_ptr<FActionManager> actionManager;
  std::shared_ptr<FGraphicManager> graphicManager;
  // The painter belongs to the board state.
  std::weak_ptr<FDrawRequester> painter;
  std::shared_ptr<FPageBgDrawable> background;
  bool isLoaded = false;
  // Undo and redo availability last reported for this page (written by the history).
  bool canUndo = false;
  bool canRedo = false;
  int bmmem = kDefaultBmmem;  // kept and sent with the page status only
  int bcmem = 0;

 private:
  bool hasBitmapBackground() const;
};

using FPagePtr = std::shared_ptr<FPage>;
