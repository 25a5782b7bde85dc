#pragma once

#include <QColor>
#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gesture/f_gesture_dispatcher.h"
#include "graphic/pen/f_shape_transparent_type.h"
#include "graphic/pen/line_type.h"
#include "graphic/pen/pen_type.h"
#include "mars/connection_status.h"
#include "model/user_manager.h"
#include "page/interface/f_on_page_listener.h"
#include "page/interface/page_manager_switch_listener.h"
#include "painter/f_painter_host.h"
#include "painter/f_redraw_model.h"
#include "ui/f_white_board_status_laser.h"
#include "ui/f_white_board_status_mars.h"
#include "ui/f_white_board_status_page.h"
#include "ui/f_white_board_status_toolbar.h"
#include "ui/selectedbar/selected_graphic_controller.h"
#include "ui/window_service.h"
#include "utils/network_status.h"

class FPage;
class FPageManager;
class FWhiteBoardPainter;
class FWhiteboardStatus;

// The identity the launch arguments give the local user.
struct LaunchIdentity {
  std::string ownerNumber;
  std::string sessionId;
  std::string nickName;
  std::string number;
  FRoleType role = FRoleType::participant;
  // True when the host's six arguments were there (not the built-in test identity).
  bool fromHost = false;
};

// One queued redraw request: what a frame draws.
struct RedrawTask {
  FDrawerType drawerType;
  FGraphicPtr graphic;
};

// The board's central state: users, pages, painter, tool settings, cursors and the repaint
// values that decide what the next frame of the board view draws.
class FWhiteBoardStatusState : public QObject,
                               public WindowListener,
                               public FOnPageListener,
                               public PageManagerSwitchListener {
  Q_OBJECT
 public:
  static constexpr int kRedrawPaceMs = 16;
  static constexpr int kEdgeUpDelayMs = 20;

  explicit FWhiteBoardStatusState(QStringList arguments);
  ~FWhiteBoardStatusState() override;

  // Launch arguments -> identity: fewer than six give the test identity; a role other than
  // "0" makes a participant.
  static LaunchIdentity parseLaunchArguments(const QStringList& arguments);
  // The largest canvas of the given ratio that fits the available size.
  static QSizeF canvasFit(double w, double h, double ratio);

  // The view this state belongs to; rebuilds go there.
  void attachView(FWhiteboardStatus* view);
  FWhiteboardStatus* view() const { return view_; }
  // First show: runs once.
  void initState();
  // Disposal of the board view.
  void dispose();

  void setupUserInfo(const std::string& ownerNumber, const std::string& sessionId,
                     const std::string& nickName, const std::string& number, FRoleType role);
  // Builds the current user's tool gestures and registers that user's dispatcher: the step the
  // host's join command runs once it has set the joined user.
  void buildLocalGestures();

  // The board's parts, each the owner of its own fields.
  FWhiteBoardStatusToolbar& toolbar() { return toolbar_; }
  const FWhiteBoardStatusToolbar& toolbar() const { return toolbar_; }
  FWhiteBoardStatusMars& mars() { return mars_; }
  const FWhiteBoardStatusMars& mars() const { return mars_; }
  FWhiteBoardStatusLaser& laser() { return laser_; }
  const FWhiteBoardStatusLaser& laser() const { return laser_; }
  FWhiteBoardStatusPage& pages() { return pages_; }
  const FWhiteBoardStatusPage& pages() const { return pages_; }

  // Tool settings.
  void initProps();
  void setGestureDispatcher(const FGestureDispatcherPtr& dispatcher);
  FGestureDispatcherPtr localDispatcher() const;
  void selectPenTool();
  void selectMarkerPenTool();
  void updatePenToolProps();
  void updateMarkerPenToolProps();

  // Painter link.
  void setWhiteboardPainter(const std::shared_ptr<FWhiteBoardPainter>& painter);
  bool isWhiteboardReady() const;

  // Pages.
  void initPageManager();
  void onPageSelected(const std::shared_ptr<FPage>& oldPage,
                      const std::shared_ptr<FPage>& newPage) override;
  void onPageUndoEnable(const std::shared_ptr<FPage>& page, bool enabled) override;
  void onPageRedoEnable(const std::shared_ptr<FPage>& page, bool enabled) override;
  void onPageClearEnable(const std::shared_ptr<FPage>& page, bool enabled) override;
  void onSendAction2Remote(const std::shared_ptr<FPage>& page,
                           const std::shared_ptr<FAction>& action, int64_t timestamp) override;
  void onPageManagerChange() override;
  // The page at the page manager's current index; none without one.
  std::shared_ptr<FPage> activePage() const;
  void changeAutoColorByBgType();

  // Redraw tasks and canvas sizing.
  void setupRectList(FDrawerType drawerType, const FGraphicPtr& graphic);
  void setupRedrawCallback();
  void resizeCallback();
  void onWhiteboardRedraw();
  // A shared screen size no screen can have (a side of 0 or past 16K, a ratio past 8:1) is
  // refused with a log line, and the last good one stays: it would fit the canvas to a sliver.
  static constexpr int kMinScreenSide = 64;
  static constexpr int kMaxScreenSide = 16384;
  static constexpr double kMaxScreenRatio = 8;
  static bool isScreenSize(int width, int height);
  bool setupScreenRadio(int width, int height);
  void allTransformBySizeChange(const QString& logText);
  void onWindowResize() override;
  void onWindowResized() override;
  void onWindowClose() override;
  // The first layout: a zero canvas takes the largest size the view offers.
  void layoutCanvas(QSizeF available);
  // After each frame.
  void clearRepaintValues();
  // What the next frame draws: the task's graphic, or the whole board (redraw, resize).
  const std::optional<FRedrawModel>& redrawModel() const { return redraw_.model; }
  bool shouldRedraw() const { return redraw_.shouldRedraw; }
  bool shouldResize() const { return redraw_.shouldResize; }
  const std::deque<RedrawTask>& redrawTasks() const { return redraw_.tasks; }
  // A task was run and the pace has not yet run out, or tasks wait.
  bool isProcessingRedraw() const { return redraw_.isProcessing; }
  // The shared screen's width over height; the canvas keeps it off an infinite board.
  double screenRadio() const { return screenRadio_; }
  QSizeF canvasSize() const { return canvasSize_; }
  // The host's window size on an infinite board.
  void setCanvasSize(QSizeF size) { canvasSize_ = size; }

  // Cursors.
  void _updateCursorByDiy(const QString& cursorKey);
  void disableCustomCursor();
  void enableCustomCursor();
  void _updateCursor(const QCursor& cursor);
  // The cursor the board view shows; changed only through the operations above.
  const QCursor& currentCursor() const { return currentCursor_; }
  bool isImageCursor() const { return isImageCursor_; }
  // The laser tool is chosen: the pointer moves the laser dot, not the gestures.
  bool isLaserMode() const { return isLaserMode_; }

  // Input: a drawing tool is chosen, and a press of it is going on.
  bool isDrawEnabled() const { return isDrawEnabled_; }
  void setDrawEnabled(bool enabled) { isDrawEnabled_ = enabled; }
  bool isPointerDown() const { return isPointerDown_; }
  // The current page shows the dark dots; set from its background.
  bool isDarkMode() const { return isDarkMode_; }

  // Pointer routing from the board view (positions in the view's frame).
  void onPointerDown(const FPointerEvent& event);
  void onPointerMove(const FPointerEvent& event);
  void onPointerUp(const FPointerEvent& event);
  // A tool command while a press goes on: the press's gesture ends as it stands, with the tool,
  // colour, size and kind it started with, and the rest of that press reaches no gesture.
  void endPressesForToolChange();
  // The page under the presses gave way to `page` or started over: what they draw goes on there,
  // after what was drawn there again. Safe to repeat.
  void drawOnOn(const std::shared_ptr<FPage>& page);

  // The gesture dispatchers the current page is attached to, the local user's among them;
  // registered by setGestureDispatcher alone.
  const std::vector<FGestureDispatcherPtr>& dispatchers() const { return dispatchers_; }
  // The board's one painter; set by setWhiteboardPainter alone.
  const std::shared_ptr<FWhiteBoardPainter>& painter() const { return painter_; }
  // The select tool's listener: the toolbar beside a selection, which its overlay drives.
  SelectedGraphicController& selectedGraphicController() { return selectedGraphicController_; }
  // The tools' image cursor keys.
  static inline const QString selectCursor = QStringLiteral("select");
  static inline const QString textCursor = QStringLiteral("text");
  static inline const QString eraserCursor = QStringLiteral("eraser");
  static inline const QString eraserDownCursor = QStringLiteral("eraserD");
  static inline const QString penCursor = QStringLiteral("pen");
  static inline const QString shapeCursor = QStringLiteral("shape");
  const QStringList arguments;

 signals:
  // The view must be rebuilt (repainted, cursor refreshed).
  void rebuildRequested();

 private:
  // Forwards the painter's needs to this state.
  class PainterHost : public FPainterHost {
   public:
    explicit PainterHost(FWhiteBoardStatusState& s) : s_(s) {}
    QSizeF canvasSize() const override { return s_.canvasSize_; }
    QSizeF viewLogicalSize() const override;
    double devicePixelRatio() const override;
    std::shared_ptr<FPageManager> pageManager() const override { return s_.pages_.manager(); }
    void setupRectList(FDrawerType t, const FGraphicPtr& g) override { s_.setupRectList(t, g); }
    void setupRedrawCallback() override { s_.setupRedrawCallback(); }
    void allTransformBySizeChange(const QString& logText) override {
      s_.allTransformBySizeChange(logText);
    }
    void cancelSelectGestures() override;
    bool shouldResize() const override { return s_.redraw_.shouldResize; }
    bool takeLayerRebuild() override { return std::exchange(s_.redraw_.rebuildLayers, false); }
    void clearRepaintValues() override { s_.clearRepaintValues(); }

   private:
    FWhiteBoardStatusState& s_;
  };

  // What the next frames draw; changed by the redraw operations above alone.
  struct RedrawState {
    bool shouldRedraw = false;
    bool shouldResize = false;
    std::optional<FRedrawModel> model;
    std::deque<RedrawTask> tasks;
    bool isProcessing = false;
    // shouldRedraw or shouldResize was set and no frame has been painted since.
    bool wholeFramePending = false;
    // The shared canvas size changed: the next resize records the layers even at the same size.
    bool rebuildLayers = false;
  };

  // Edge exit of one press: the synthetic up is due or done.
  struct EdgeExit {
    bool syntheticUpDone = false;
    bool realUpSeen = false;
  };

  void rebuild();
  void _processRedrawQueue();
  void runNextRedrawTask();
  void endPressAtEdge(FPointerEvent edgeEvent);
  void finishPressAtEdge(FPointerEvent edgeEvent);
  void dispatchToLocal(const FPointerEvent& event);
  bool isEraserActive() const;
  // The eraser's own cursor again once the frame after a release is shown.
  void restoreEraserCursorAfterFrame();
  bool hasLeftDrawingArea(QPointF p, QPointF* edge) const;

  std::vector<FGestureDispatcherPtr> dispatchers_;
  // Made before the gestures that hold it, so that it outlives them.
  SelectedGraphicController selectedGraphicController_;
  // The parts keep only a reference to this state; their fields are their own.
  FWhiteBoardStatusToolbar toolbar_{*this};
  FWhiteBoardStatusPage pages_{*this};
  // Goes after the session and before the pages it draws.
  std::shared_ptr<FWhiteBoardPainter> painter_;
  FWhiteBoardStatusLaser laser_{*this};
  FWhiteBoardStatusMars mars_{*this};
  PainterHost painterHost_{*this};
  QPointer<FWhiteboardStatus> view_;
  bool initialized_ = false;
  bool disposed_ = false;
  std::map<int, EdgeExit> edgeExits_;
  // Pointers pressed on the board and not yet released.
  std::set<int> pressedPointers_;
  // Pointers whose press was refused before the session's history, or whose gesture a tool
  // command ended: their moves and release are dropped.
  std::set<int> droppedPointers_;
  // Pace the redraw tasks; owned here so that nothing fires after the state is gone.
  QTimer redrawPaceTimer_;
  RedrawState redraw_;
  double screenRadio_ = 1.7777777777777777;
  QSizeF canvasSize_ = QSizeF(0, 0);
  bool isDrawEnabled_ = false;
  bool isPointerDown_ = false;
  bool isDarkMode_ = true;
  bool isLaserMode_ = false;
  bool isImageCursor_ = false;
  QCursor currentCursor_ = QCursor(Qt::ArrowCursor);
};
