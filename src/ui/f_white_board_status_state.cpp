#include "ui/f_white_board_status_state.h"

#include <QDebug>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "action/f_action_type.h"
#include "action/f_transform_replayable.h"
#include "gesture/f_gesture_set.h"
#include "gesture/f_gesture_trace.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "mars/mars_connection.h"
#include "mars/mars_receive_port.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "message/trn_page_msg.h"
#include "model/color_constants.h"
#include "model/f_image_constants.h"
#include "model/global_data_manager.h"
#include "model/log.h"
#include "model/math_utils.h"
#include "model/wb_bg_type.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/f_white_board_painter.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "ui/cursor_indicator/cursor_service.h"
#include "ui/f_white_board_status_laser.h"
#include "ui/f_white_board_status_mars.h"
#include "ui/f_white_board_status_toolbar.h"
#include "ui/f_whiteboard_status.h"
#include "utils/network_monitor.h"

FWhiteBoardStatusState::FWhiteBoardStatusState(QStringList args) : arguments(std::move(args)) {
  redrawPaceTimer_.setSingleShot(true);
  // A coarse timer may fire a few percent late: each task would wait longer than the pace.
  redrawPaceTimer_.setTimerType(Qt::PreciseTimer);
  connect(&redrawPaceTimer_, &QTimer::timeout, this, &FWhiteBoardStatusState::runNextRedrawTask);
  // The local user's gestures come from the board's gesture set whenever they are built.
  registerBoardGestureSet();
}

FWhiteBoardStatusState::~FWhiteBoardStatusState() { dispose(); }

LaunchIdentity FWhiteBoardStatusState::parseLaunchArguments(const QStringList& a) {
  if (a.size() < 6) return {"10001", "123456", "M", "123456789", FRoleType::participant, false};
  LaunchIdentity id;
  id.ownerNumber = a[0].toStdString();
  id.sessionId = a[1].toStdString();
  id.nickName = a[2].toStdString();
  id.number = a[3].toStdString();
  // The host sends "0" or "1"; anything else is taken as a participant, never an abort.
  bool ok = false;
  const int role = a[4].trimmed().toInt(&ok, 10);
  id.role = ok && role == 0 ? FRoleType::owner : FRoleType::participant;
  id.fromHost = true;
  return id;
}

QSizeF FWhiteBoardStatusState::canvasFit(double w, double h, double ratio) {
  if (!(w > 0) || !(h > 0) || !(ratio > 0)) return QSizeF(0, 0);
  if (w / h > ratio) return QSizeF(ratio * h, h);
  return QSizeF(w, w / ratio);
}

void FWhiteBoardStatusState::attachView(FWhiteboardStatus* v) {
  if (view_) disconnect(view_, &FWhiteboardStatus::framePainted, this, nullptr);
  view_ = v;
  if (v)
    connect(v, &FWhiteboardStatus::framePainted, this,
            [this] { redraw_.wholeFramePending = false; });
}

void FWhiteBoardStatusState::rebuild() {
  if (disposed_) return;
  emit rebuildRequested();
}

// ---- start-up -------------------------------------------------------------------------------

void FWhiteBoardStatusState::initState() {
  if (initialized_) return;
  initialized_ = true;
  WindowService::instance().addListener(this);
  toolbar_.setupCallback([this] { resizeCallback(); });
  FActionType::initialize();
  FGraphicType::initialize();
  TRNDrawerMessageType::initialize();
  WBBgType::reset();
  WBBgType::baseIndex = 2;
  WBBgType::bitmap = 99;
  WBBgType::initialized();
  initProps();
  FImageConstants::setRotateBitmap();

  const LaunchIdentity id = parseLaunchArguments(arguments);
  if (id.fromHost) qDebug().noquote() << "启动参数" << arguments.join(QStringLiteral(", "));
  setupUserInfo(id.ownerNumber, id.sessionId, id.nickName, id.number, id.role);

  pages_.setSwitchListener(this);
  initPageManager();
  setGestureDispatcher(localDispatcher());

  // One painter with one queue for the board's whole life; "enter_draw" is its first message.
  setWhiteboardPainter(std::make_shared<FWhiteBoardPainter>(redraw_.model));
  painter_->requestDraw(std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::enter_draw));
  // Only now can the board answer: the host's calls may come in from here on.
  toolbar_.hostPlugin().openChannel();
}

void FWhiteBoardStatusState::dispose() {
  if (disposed_) return;
  disposed_ = true;
  WindowService::instance().removeListener(this);
  currentCursor_ = QCursor(Qt::ArrowCursor);
  redraw_.tasks.clear();
  redrawPaceTimer_.stop();
  redraw_.isProcessing = false;
  toolbar_.dispose();
  laser_.dispose();
  // The page manager keeps no listener that is gone.
  if (const auto& manager = pages_.manager()) manager->removeListener(this);
}

void FWhiteBoardStatusState::setupUserInfo(const std::string& ownerNumber,
                                           const std::string& sessionId,
                                           const std::string& nickName, const std::string& number,
                                           FRoleType role) {
  mars_.setCurrentUserInfo(nickName, number, role, sessionId, ownerNumber);
  setGestureDispatcher(localDispatcher());
  selectPenTool();
}

void FWhiteBoardStatusState::buildLocalGestures() {
  mars_.setDispatcherUserInfo(view_.data(), &selectedGraphicController_);
  setGestureDispatcher(localDispatcher());
}

// ---- tool settings --------------------------------------------------------------------------

void FWhiteBoardStatusState::initProps() { toolbar_.initProps(); }

void FWhiteBoardStatusState::setGestureDispatcher(const FGestureDispatcherPtr& dispatcher) {
  if (!dispatcher) return;
  if (std::find(dispatchers_.begin(), dispatchers_.end(), dispatcher) == dispatchers_.end()) {
    dispatchers_.push_back(dispatcher);
  }
  if (const auto page = activePage()) dispatcher->attachPage(page);
}

FGestureDispatcherPtr FWhiteBoardStatusState::localDispatcher() const {
  const auto& user = mars_.userManager().currentUserInfo;
  return user ? user->gestureDispatcher : nullptr;
}

void FWhiteBoardStatusState::selectPenTool() {
  if (const auto d = localDispatcher()) d->setActiveGesture(kPenGestureIndex);
  updatePenToolProps();
}

void FWhiteBoardStatusState::selectMarkerPenTool() {
  if (const auto d = localDispatcher()) d->setActiveGesture(kPenGestureIndex);
  updateMarkerPenToolProps();
}

void FWhiteBoardStatusState::updatePenToolProps() {
  const auto d = localDispatcher();
  auto trace = d ? d->activeTrace() : nullptr;
  if (!trace) return;
  trace->size = toolbar_.tools().penStrokeWidth;
  trace->color = toolbar_.tools().penColor;
  trace->penType = toolbar_.tools().penType.pt();
  trace->alpha = 255;
}

void FWhiteBoardStatusState::updateMarkerPenToolProps() {
  const auto d = localDispatcher();
  auto trace = d ? d->activeTrace() : nullptr;
  if (!trace) return;
  trace->size = toolbar_.tools().markerStrokeWidth;
  trace->color = toolbar_.tools().markerColor;
  trace->penType = PenType(PenType::NORMALPEN).pt();
  trace->alpha = 127;
}

// ---- painter and pages ----------------------------------------------------------------------

void FWhiteBoardStatusState::setWhiteboardPainter(const std::shared_ptr<FWhiteBoardPainter>& p) {
  painter_ = p;
  if (!painter_) return;
  if (const auto page = activePage()) page->setPainter(painter_);
  painter_->setWhiteboardStatus(&painterHost_);
}

bool FWhiteBoardStatusState::isWhiteboardReady() const {
  return painter_ && painter_->queue() && painter_->queue()->isRunning();
}

void FWhiteBoardStatusState::initPageManager() { pages_.initPageManager(); }

std::shared_ptr<FPage> FWhiteBoardStatusState::activePage() const {
  const auto& manager = pages_.manager();
  return manager ? manager->getActivePage() : nullptr;
}

void FWhiteBoardStatusState::onPageSelected(const std::shared_ptr<FPage>& oldPage,
                                            const std::shared_ptr<FPage>& newPage) {
  pages_.setCurrentPage(newPage);
  for (const auto& d : dispatchers_) {
    if (const auto g = d->activeGesture()) g->stop();
    d->attachPage(newPage);
  }
  if (!painter_) return;
  painter_->requestDraw(
      std::make_shared<TRNPageMsg>(TRNDrawerMessageType::fpage_change, oldPage, newPage));
  painter_->updateClearItemStatus();
  painter_->updateUndoRedoItemStatusByForce();
  changeAutoColorByBgType();
}

void FWhiteBoardStatusState::onPageUndoEnable(const std::shared_ptr<FPage>& page, bool enabled) {
  if (!page || page != activePage()) return;
  qDebug().noquote() << "UndoEnable:" << enabled;
  toolbar_.hostPlugin().undoEnableCompleteCallback(enabled);
}

void FWhiteBoardStatusState::onPageRedoEnable(const std::shared_ptr<FPage>& page, bool enabled) {
  if (!page || page != activePage()) return;
  qDebug().noquote() << "RedoEnable:" << enabled;
  toolbar_.hostPlugin().redoEnableCompleteCallback(enabled);
}

void FWhiteBoardStatusState::onPageClearEnable(const std::shared_ptr<FPage>& page, bool enabled) {
  if (!page || page != activePage()) return;
  qDebug().noquote() << "ClearEnable:" << enabled;
  toolbar_.hostPlugin().clearEnableCompleteCallback(enabled);
}

void FWhiteBoardStatusState::onSendAction2Remote(const std::shared_ptr<FPage>& page,
                                                 const std::shared_ptr<FAction>& action,
                                                 int64_t timestamp) {
  // Any page of this board's manager: an action ended just before a page switch still goes out
  // as its own page's action.
  const auto& manager = pages_.manager();
  if (!page || !action || !manager || !manager->getPageById(page->id)) return;
  mars_.sendActionDataAsync(*action, timestamp);
}

void FWhiteBoardStatusState::onWindowClose() { mars_.onWindowClose(); }

void FWhiteBoardStatusState::onPageManagerChange() {
  if (!painter_) return;
  painter_->relayoutDrawer();
  painter_->updateClearItemStatus();
  painter_->updateUndoRedoItemStatusByForce();
  changeAutoColorByBgType();
}

void FWhiteBoardStatusState::changeAutoColorByBgType() {
  const auto page = activePage();
  if (!page) return;
  const auto dot = std::dynamic_pointer_cast<DotDrawable>(page->background);
  if (!dot) return;
  isDarkMode_ = dot->getBgColor().rgba() == DefaultBgColors::DarkBgColor().rgba();
  selectedGraphicController_.isDarkMode = isDarkMode_ && !GlobalDataManager::instance().isInfinity;
  qDebug().noquote() << "isDarkMode:" << isDarkMode_;
  toolbar_.hostPlugin().bgColorChangeCallback(isDarkMode_);
}

// ---- redraw tasks and canvas sizing ---------------------------------------------------------

void FWhiteBoardStatusState::setupRectList(FDrawerType drawerType, const FGraphicPtr& graphic) {
  if (disposed_) return;
  // A frame draws the graphic in progress as it is by then: a second waiting step of the same
  // graphic would show the same picture again.
  if (drawerType == FDrawerType::doing && !redraw_.tasks.empty() &&
      redraw_.tasks.back().drawerType == FDrawerType::doing &&
      redraw_.tasks.back().graphic == graphic)
    return;
  redraw_.tasks.push_back({drawerType, graphic});
  _processRedrawQueue();
}

// Rebuild, then wait 16 ms before the next task. The rebuild only asks for a frame; repaint
// requests made before it is painted join into one.
void FWhiteBoardStatusState::_processRedrawQueue() {
  if (redraw_.isProcessing) return;
  redraw_.isProcessing = true;
  runNextRedrawTask();
}

void FWhiteBoardStatusState::runNextRedrawTask() {
  if (disposed_ || redraw_.tasks.empty()) {
    redraw_.isProcessing = false;
    return;
  }
  const RedrawTask task = redraw_.tasks.front();
  redraw_.tasks.pop_front();
  // A full redraw or resize asked for stays until a frame has shown it.
  if (!redraw_.wholeFramePending) {
    redraw_.shouldRedraw = false;
    redraw_.shouldResize = false;
  }
  redraw_.model = FRedrawModel(task.drawerType, task.graphic);
  rebuild();
  redrawPaceTimer_.start(kRedrawPaceMs);
}

void FWhiteBoardStatusState::setupRedrawCallback() {
  qDebug().noquote() << "setupRedrawCallback: shouldRedraw = true";
  // A resize asked for and not painted yet stays: the frame does both.
  redraw_.shouldRedraw = true;
  redraw_.wholeFramePending = view_ != nullptr;
  redraw_.model.reset();
  rebuild();
}

void FWhiteBoardStatusState::resizeCallback() {
  // A full redraw asked for and not painted yet stays: the frame does both.
  redraw_.shouldResize = true;
  redraw_.wholeFramePending = view_ != nullptr;
  redraw_.model.reset();
  rebuild();
}

void FWhiteBoardStatusState::onWhiteboardRedraw() {
  if (!painter_) return;
  painter_->requestDraw(
      std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::redraw, FDrawerData(activePage())));
  painter_->updateClearItemStatus();
  painter_->updateUndoRedoItemStatusByForce();
  changeAutoColorByBgType();
}

bool FWhiteBoardStatusState::isScreenSize(int width, int height) {
  if (width < kMinScreenSide || height < kMinScreenSide) return false;
  if (width > kMaxScreenSide || height > kMaxScreenSide) return false;
  const double ratio = static_cast<double>(width) / height;
  return ratio <= kMaxScreenRatio && ratio >= 1 / kMaxScreenRatio;
}

bool FWhiteBoardStatusState::setupScreenRadio(int width, int height) {
  if (!isScreenSize(width, height)) {
    qDebug().noquote() << "setupScreenRadio: size ignored" << width << "x" << height;
    return false;
  }
  auto& g = GlobalDataManager::instance();
  g.screenWidth = width;
  g.screenHeight = height;
  screenRadio_ = static_cast<double>(width) / height;
  if (g.userInfo && g.userInfo->roleType == FRoleType::participant && g.isInfinity) {
    allTransformBySizeChange(QStringLiteral("remote canvas size changed"));
    redraw_.rebuildLayers = true;
    resizeCallback();
  }
  return true;
}

void FWhiteBoardStatusState::allTransformBySizeChange(const QString& logText) {
  const auto page = activePage();
  if (!page || !page->graphicManager) return;
  qDebug().noquote() << logText;
  // Labels sit where the strokes were drawn; after a re-base they would point elsewhere.
  page->graphicManager->clearAllNameLabel();
  for (const auto& each : pages_.manager()->pages) {
    if (each && each->actionManager) replayTransformsForCanvasSize(*each->actionManager);
  }
}

void FWhiteBoardStatusState::onWindowResize() { redraw_.shouldResize = false; }

void FWhiteBoardStatusState::onWindowResized() {
  if (disposed_ || !view_) return;
  const QSizeF viewSize = painterHost_.viewLogicalSize();
  const QSizeF fitted = canvasFit(viewSize.width(), viewSize.height(), screenRadio_);
  auto& g = GlobalDataManager::instance();
  canvasSize_ = g.isInfinity ? viewSize : fitted;
  toolbar_.fitPeerDot(fitted.width(), fitted.height());
  // The owner's window is the shared canvas of an infinite board.
  if (g.userInfo && g.userInfo->roleType == FRoleType::owner && g.isInfinity) {
    mars_.sendWBCanvasSizeAsync(MathUtils::truncatedToInt(viewSize.width()),
                                MathUtils::truncatedToInt(viewSize.height()), 1);
  }
  redraw_.shouldResize = true;
  redraw_.wholeFramePending = view_ != nullptr;
  redraw_.model.reset();
  rebuild();
}

void FWhiteBoardStatusState::layoutCanvas(QSizeF available) {
  if (!canvasSize_.isEmpty()) return;
  canvasSize_ = GlobalDataManager::instance().isInfinity
                    ? available
                    : canvasFit(available.width(), available.height(), screenRadio_);
  redraw_.shouldResize = true;
}

void FWhiteBoardStatusState::clearRepaintValues() {
  redraw_.model.reset();
  redraw_.shouldRedraw = false;
  redraw_.shouldResize = false;
}

QSizeF FWhiteBoardStatusState::PainterHost::viewLogicalSize() const {
  if (s_.view_) return QSizeF(s_.view_->size());
  return QSizeF(0, 0);
}

double FWhiteBoardStatusState::PainterHost::devicePixelRatio() const {
  return s_.view_ ? s_.view_->devicePixelRatioF() : 1.0;
}

void FWhiteBoardStatusState::PainterHost::cancelSelectGestures() {
  for (const auto& d : s_.dispatchers_) {
    if (d->activeKind() == kSelectGestureIndex) d->activeGesture()->stop();
  }
}

// ---- cursors --------------------------------------------------------------------------------

void FWhiteBoardStatusState::_updateCursorByDiy(const QString& cursorKey) {
  isImageCursor_ = true;
  currentCursor_ = CursorService::cursorFor(cursorKey);
  // A full redraw or resize asked for stays until a frame has shown it: a tool chosen meanwhile
  // would otherwise leave the picture as it was, strokes at a size ratio gone by.
  redraw_.model.reset();
  rebuild();
}

void FWhiteBoardStatusState::disableCustomCursor() {
  if (isLaserMode_) {
    // The peers would otherwise keep showing the dot where it was last.
    laser_.leaveLaserMode();
    isLaserMode_ = false;
    laser_.hideDot();
  }
  if (isImageCursor_) {
    isImageCursor_ = false;
    currentCursor_ = QCursor(Qt::ArrowCursor);
    rebuild();
  }
}

void FWhiteBoardStatusState::enableCustomCursor() {
  isDrawEnabled_ = false;
  isLaserMode_ = true;
  toolbar_.hidePeerDot();
  isImageCursor_ = false;
}

void FWhiteBoardStatusState::_updateCursor(const QCursor& cursor) {
  if (!isLaserMode_) return;
  currentCursor_ = cursor;
  redraw_.model.reset();  // a full redraw or resize asked for stays, as above
  rebuild();
}

// ---- pointer routing ------------------------------------------------------------------------

void FWhiteBoardStatusState::dispatchToLocal(const FPointerEvent& event) {
  if (const auto d = localDispatcher()) d->onTouchEvent(event, view_.data());
}

void FWhiteBoardStatusState::onPointerDown(const FPointerEvent& event) {
  if (!isDrawEnabled_ || !isWhiteboardReady()) return;
  // A stroke begun after a history arrived belongs on the history's pages.
  mars_.finishHistoryReplay();
  droppedPointers_.erase(event.pointer);  // a new press of this pointer
  // Until the session's history is in, it would replace whatever this press drew.
  if (mars_.session().awaitingHistory) {
    droppedPointers_.insert(event.pointer);
    mars_.onPressBeforeHistory();
    return;
  }
  isPointerDown_ = true;
  edgeExits_.erase(event.pointer);  // a new press of this pointer
  pressedPointers_.insert(event.pointer);
  if (isEraserActive()) {
    qDebug().noquote() << "eraser down: pressed-eraser cursor";
    disableCustomCursor();
    _updateCursorByDiy(eraserDownCursor);
  }
  if (const auto d = localDispatcher(); d && d->activeKind() == kTextGestureIndex) {
    qDebug().noquote() << "text input: pointer down";
    toolbar_.hostPlugin().textInputCallback();
  }
  dispatchToLocal(event);
}

bool FWhiteBoardStatusState::isEraserActive() const {
  const auto d = localDispatcher();
  return d && d->activeKind() == kRectErasureGestureIndex;
}

void FWhiteBoardStatusState::restoreEraserCursorAfterFrame() {
  const auto restore = [this] {
    if (!isEraserActive()) return;
    qDebug().noquote() << "eraser up: eraser cursor";
    disableCustomCursor();
    _updateCursorByDiy(eraserCursor);
  };
  if (!view_) {
    restore();
    return;
  }
  connect(view_.data(), &FWhiteboardStatus::framePainted, this, restore, Qt::SingleShotConnection);
  rebuild();
}

bool FWhiteBoardStatusState::hasLeftDrawingArea(QPointF p, QPointF* edge) const {
  const auto& g = GlobalDataManager::instance();
  const double left = g.offsetX;
  const double top = g.offsetY;
  const double right = left + g.getDrawerWidth();
  const double bottom = top + g.getDrawerHeight();
  const bool leftX = p.x() <= left + 1;
  const bool rightX = p.x() >= right + 1;
  const bool upY = p.y() <= top + 1;
  const bool downY = p.y() >= bottom + 1;
  *edge = QPointF(leftX ? left : (rightX ? right : p.x()), upY ? top : (downY ? bottom : p.y()));
  return leftX || rightX || upY || downY;
}

void FWhiteBoardStatusState::onPointerMove(const FPointerEvent& event) {
  if (isLaserMode_) return;  // the laser pointer takes the moves
  if (!isDrawEnabled_ || !isPointerDown_ || droppedPointers_.count(event.pointer)) return;
  if (GlobalDataManager::instance().isInfinity) {
    dispatchToLocal(event);
    return;
  }
  QPointF edge;
  if (!hasLeftDrawingArea(event.position, &edge)) {
    dispatchToLocal(event);
    return;
  }
  isPointerDown_ = false;
  FPointerEvent atEdge = event;
  atEdge.kind = FPointerEvent::Kind::move;
  atEdge.position = edge;
  endPressAtEdge(atEdge);
}

void FWhiteBoardStatusState::endPressAtEdge(FPointerEvent edgeEvent) {
  edgeExits_[edgeEvent.pointer] = EdgeExit{};
  dispatchToLocal(edgeEvent);
  // The state is the timer's context: nothing runs once it is gone.
  QTimer::singleShot(kEdgeUpDelayMs, this, [this, edgeEvent] { finishPressAtEdge(edgeEvent); });
}

void FWhiteBoardStatusState::finishPressAtEdge(FPointerEvent edgeEvent) {
  if (disposed_) return;
  const auto it = edgeExits_.find(edgeEvent.pointer);
  // A new press of the same pointer during the wait owns the pointer now.
  if (it == edgeExits_.end()) return;
  edgeEvent.kind = FPointerEvent::Kind::up;
  dispatchToLocal(edgeEvent);
  if (it->second.realUpSeen) {
    edgeExits_.erase(it);
  } else {
    it->second.syntheticUpDone = true;
  }
}

void FWhiteBoardStatusState::onPointerUp(const FPointerEvent& event) {
  pressedPointers_.erase(event.pointer);
  // No gesture holds this press: it was refused, or a tool command ended its gesture.
  if (droppedPointers_.erase(event.pointer)) {
    isPointerDown_ = !pressedPointers_.empty();
    return;
  }
  if (!isDrawEnabled_) return;
  isPointerDown_ = false;
  // The press was ended at the edge: its own up would end the stroke a second time.
  if (const auto it = edgeExits_.find(event.pointer); it != edgeExits_.end()) {
    if (it->second.syntheticUpDone) {
      edgeExits_.erase(it);
    } else {
      it->second.realUpSeen = true;
    }
    restoreEraserCursorAfterFrame();
    return;
  }
  dispatchToLocal(event);
  restoreEraserCursorAfterFrame();
}

void FWhiteBoardStatusState::drawOnOn(const std::shared_ptr<FPage>& page) {
  for (const auto& d : dispatchers_)
    if (const auto g = d->activeGesture(); g && g->page == page && g->drawsOnOverPageChange())
      g->drawOnOn(page);
}

void FWhiteBoardStatusState::endPressesForToolChange() {
  std::set<int> inProgress = pressedPointers_;
  for (const auto& [pointer, exit] : edgeExits_) {
    if (!exit.syntheticUpDone) inProgress.insert(pointer);
  }
  if (inProgress.empty()) return;
  const auto d = localDispatcher();
  const auto gesture = d ? d->activeTrace() : nullptr;
  // The select tool ends its own drags when it is left.
  if (!gesture) return;
  qDebug().noquote() << "tool command during a press: its gesture ends as it stands";
  gesture->stop();
  for (const int pointer : inProgress) {
    droppedPointers_.insert(pointer);
    edgeExits_.erase(pointer);
  }
  pressedPointers_.clear();
  isPointerDown_ = false;
}
