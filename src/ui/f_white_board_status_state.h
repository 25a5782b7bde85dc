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
#include <memory>
#include <optional>
#include <string>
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
#include "plugins/pelorin_plugin.h"
#include "ui/alert_banner.h"
#include "ui/cursor_indicator/cursor_controller.h"
#include "ui/selectedbar/selected_graphic_controller.h"
#include "ui/window_service.h"
#include "utils/network_status.h"
#include "utils/value_notifier.h"

class FPage;
struct FHistoryReplay;
struct FPortInbox;
class FSimpleLoader4Remote;
class FSimpleSaver4Remote;
class MarsConnection;
class MarsReceivePort;
class NetworkMonitor;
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

// What the host's tool commands chose for each tool: the toolbar's settings.
struct ToolSettings {
  LineType lineType = LineType::LINE;
  QColor lineColor;
  int lineStrokeWidth = 0;
  FShapeTransparentType shapeTransparentType = FShapeTransparentType::fullyTransparent;
  PenType penType = PenType::NORMALPEN;
  QColor penColor;
  int penStrokeWidth = 0;
  int markerStrokeWidth = 0;
  QColor markerColor;
  int textFontSize = 20;
  QColor textColor = QColor(255, 255, 255);
};

// The long-link session: what the session part (FWhiteBoardStatusMars) joins, sends with and
// receives on. Empty before the first join; kept after the end so that the library's closing
// events still arrive on the port.
struct SessionLink {
  // Hands a laser message to the peers; the session sets it while a connection exists.
  std::function<void(const std::string&)> laserPenSender;
  bool isRemoteLaserActive = false;
  std::shared_ptr<MarsConnection> marsConnection;
  std::unique_ptr<MarsReceivePort> replyPort;
  std::unique_ptr<NetworkMonitor> networkMonitor;
  std::optional<NetworkStatus> networkStatus;
  ConnectionStatus connectionStatus = ConnectionStatus::closed;
  // Set by the end of a session: nothing more goes into the library.
  bool isMarsConnectionEnded = false;
  std::unique_ptr<FSimpleSaver4Remote> saver4Remote;
  std::unique_ptr<FSimpleLoader4Remote> loader4Remote;
  // The full history being replayed in slices, if any.
  std::shared_ptr<FHistoryReplay> historyReplay;
  // Port messages waiting for the ones before them (a long parse, a replay).
  std::shared_ptr<FPortInbox> portInbox;
};

// The local laser pointer: the own dot and what the peers were last told.
struct LocalLaser {
  bool isShown = false;
  LocalCursorController dot;
  // Position of the last "Move" sent, and the pending trailing send.
  std::optional<QPointF> lastPosition;
  std::unique_ptr<QTimer> timer;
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

  // Cursors.
  void _updateCursorByDiy(const QString& cursorKey);
  void disableCustomCursor();
  void enableCustomCursor();
  void _updateCursor(const QCursor& cursor);
  // The cursor the board view shows; changed only through the operations above.
  const QCursor& currentCursor() const { return currentCursor_; }
  bool isImageCursor() const { return isImageCursor_; }

  // Pointer routing from the board view (positions in the view's frame).
  void onPointerDown(const FPointerEvent& event);
  void onPointerMove(const FPointerEvent& event);
  void onPointerUp(const FPointerEvent& event);

  // Fields (defaults as after construction).
  std::vector<FGestureDispatcherPtr> dispatchers;
  std::shared_ptr<FPageManager> fPageManager;
  PageManagerSwitchListener* pageManagerSwitchListener = nullptr;
  // The select tool's listener: the toolbar beside a selection. Made before the gestures that
  // hold it, so that it outlives them.
  SelectedGraphicController selectedGraphicController;
  UserManager userManager;
  std::shared_ptr<FPage> currentPage;
  bool isDrawEnabled = false;
  bool isPointerDown = false;
  // Changed by the host's tool commands (the toolbar) and initProps; read by the tool updates.
  ToolSettings tools;
  bool shouldRedraw = false;
  bool shouldResize = false;
  std::optional<FRedrawModel> redrawModel;
  double screenRadio = 1.7777777777777777;
  QSizeF canvasSize = QSizeF(0, 0);
  std::shared_ptr<FWhiteBoardPainter> painter;
  std::string marsHost;
  // The latest progress of joining; no view shows it.
  ValueNotifier<std::string> statusText{"正在处理中..."};
  // The host's channel; its command handler is installed at first show.
  PelorinPlugin hostPlugin;
  bool isDarkMode = true;
  AlertMessageHolder alertMessage;
  bool isLaserMode = false;
  // The peers' laser dot; the session part feeds it.
  CursorController cursorController;
  // The own laser pointer; changed by the laser part and on leaving laser mode.
  LocalLaser laser;
  // The long-link session; changed by the session part alone.
  SessionLink session;
  // The tools' image cursor keys.
  static inline const QString selectCursor = QStringLiteral("select");
  static inline const QString textCursor = QStringLiteral("text");
  static inline const QString eraserCursor = QStringLiteral("eraser");
  static inline const QString eraserDownCursor = QStringLiteral("eraserD");
  static inline const QString penCursor = QStringLiteral("pen");
  static inline const QString shapeCursor = QStringLiteral("shape");
  std::deque<RedrawTask> redrawTasks;
  bool isProcessingRedraw = false;

  const QStringList arguments;

 signals:
  // The view must be rebuilt (repainted, cursor refreshed).
  void rebuildRequested();

 private:
  // Forwards the painter's needs to this state.
  class PainterHost : public FPainterHost {
   public:
    explicit PainterHost(FWhiteBoardStatusState& s) : s_(s) {}
    QSizeF canvasSize() const override { return s_.canvasSize; }
    QSizeF viewLogicalSize() const override;
    double devicePixelRatio() const override;
    std::shared_ptr<FPageManager> pageManager() const override { return s_.fPageManager; }
    void setupRectList(FDrawerType t, const FGraphicPtr& g) override { s_.setupRectList(t, g); }
    void setupRedrawCallback() override { s_.setupRedrawCallback(); }
    void allTransformBySizeChange(const QString& logText) override {
      s_.allTransformBySizeChange(logText);
    }
    void cancelSelectGestures() override;
    bool shouldResize() const override { return s_.shouldResize; }
    void clearRepaintValues() override { s_.clearRepaintValues(); }

   private:
    FWhiteBoardStatusState& s_;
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

  PainterHost painterHost_{*this};
  QPointer<FWhiteboardStatus> view_;
  bool initialized_ = false;
  bool disposed_ = false;
  std::map<int, EdgeExit> edgeExits_;
  // Pace the redraw tasks; owned here so that nothing fires after the state is gone.
  QTimer redrawPaceTimer_;
  // shouldRedraw or shouldResize was set and no frame has been painted since.
  bool wholeFramePending_ = false;
  bool isImageCursor_ = false;
  QCursor currentCursor_ = QCursor(Qt::ArrowCursor);
};
