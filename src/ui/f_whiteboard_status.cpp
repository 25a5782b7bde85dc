/*
 * Turns Qt's mouse, tablet and touch events into one kind of pointer event for the board state and
 * paints that state's page, centred on black. Input passes through route, which admits a pointer
 * by its down on the canvas and follows it until its up. In the other direction the state asks for
 * a rebuild, onRebuild marks the area that changes, and paintEvent lays out the canvas, lets the
 * painter draw it and puts a laser dot on top.
 */
#include "ui/f_whiteboard_status.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTabletEvent>
#include <QTouchEvent>
#include <cmath>

#include "model/f_image_constants.h"
#include "model/global_data_manager.h"
#include "painter/f_draw_painter.h"
#include "painter/f_white_board_painter.h"
#include "ui/alert_banner.h"
#include "ui/f_white_board_status_laser.h"
#include "ui/f_white_board_status_state.h"
#include "ui/selectedbar/selected_bar_overlay.h"

namespace {
// Event times arrive in milliseconds and leave in microseconds: 5 becomes 5000. The cast comes
// first, so the product is signed 64-bit.
int64_t micros(quint64 ms) { return static_cast<int64_t>(ms) * 1000; }

constexpr double kLaserDotSize = 64;

const QImage& laserImage() {
  static const QImage img(FImageConstants::assetPath(QStringLiteral("images/ico_mouse_laser.png")));
  return img;
}
}  // namespace

FWhiteboardStatus::FWhiteboardStatus(QStringList arguments, QWidget* parent)
    : QWidget(parent), state_(std::make_unique<FWhiteBoardStatusState>(std::move(arguments))) {
  state_->attachView(this);
  setAttribute(Qt::WA_AcceptTouchEvents);
  // Qt no longer erases the view before a paint, so paintEvent has to cover the backdrop as well
  // as the page.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  connect(state_.get(), &FWhiteBoardStatusState::rebuildRequested, this,
          &FWhiteboardStatus::onRebuild);
  // Above the canvas: the session's alerts.
  new AlertBanner(state_->mars().alertMessage(), this);
  // Beside a selection: its toolbar, colour panel and colour wheel.
  new SelectedBarOverlay(&state_->selectedGraphicController(), this);
  localDotWatch_ = state_->laser().watchDot([this](const QPointF&) { update(); });
  peerDotWatch_ =
      state_->toolbar().cursorController().position.listen([this](const QPointF&) { update(); });
  peerDotShownWatch_ =
      state_->toolbar().cursorController().visible.listen([this](bool) { update(); });
}

// Runs before the members are destroyed, so the state and the dot subscriptions still exist while
// the board shuts down.
FWhiteboardStatus::~FWhiteboardStatus() { state_->dispose(); }

// A view of 1000 by 700 with a canvas of 960 by 540 gives a box at (20, 80). An odd difference
// puts the box on half pixels, which is why its users round it.
QRectF FWhiteboardStatus::canvasRect() const {
  const QSizeF c = state_->canvasSize();
  return QRectF((width() - c.width()) / 2, (height() - c.height()) / 2, c.width(), c.height());
}

void FWhiteboardStatus::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  state_->initState();
}

void FWhiteboardStatus::onRebuild() {
  // Only what the frame changes; Qt joins the areas asked for until the frame is painted.
  const auto area = state_->painter()
                        ? state_->painter()->repaintArea(
                              state_->redrawModel(), state_->shouldRedraw(), state_->shouldResize())
                        : std::nullopt;
  const QRectF box = canvasRect();
  // Without an area, or with an empty canvas, the whole view is repainted; that frame can also lay
  // out a canvas that has no size yet.
  if (!area || box.isEmpty()) {
    update();
    return refreshCursor(mapFromGlobal(QCursor::pos()));
  }
  // Every rebuild reaches a frame, which takes its repaint values; with nothing changed that
  // frame is one pixel.
  const QRect dirty = area->translated(box.topLeft()).intersected(box).toAlignedRect();
  // The painter's area counts from the canvas corner: with the box at (20, 80), an area at (10,
  // 10) is repainted at (30, 90) of the view.
  update(dirty.isEmpty() ? QRect(box.toAlignedRect().topLeft(), QSize(1, 1)) : dirty);
  // A rebuild can change the tool with the mouse at rest, so the position is asked for rather than
  // taken from an event.
  refreshCursor(mapFromGlobal(QCursor::pos()));
}

void FWhiteboardStatus::refreshCursor(QPointF position) {
  if (canvasRect().contains(position)) {
    setCursor(state_->currentCursor());
  } else {
    unsetCursor();
  }
}

void FWhiteboardStatus::paintEvent(QPaintEvent*) {
  // First layout: the canvas takes the largest 16:9 box (or the whole view) it can.
  state_->layoutCanvas(QSizeF(size()));
  emit framePainting();
  QPainter p(this);
  const QRectF box = canvasRect();
  // The black backdrop around the canvas; the canvas sets each of its own whole pixels.
  const QRect inner(QPoint(int(std::ceil(box.left())), int(std::ceil(box.top()))),
                    QPoint(int(std::floor(box.right())) - 1, int(std::floor(box.bottom())) - 1));
  // A QRect includes its last pixel, hence the minus 1 above: a box from 20.5 to 980.5 gives inner
  // columns 21 to 979, and the half-covered columns 20 and 980 get black first.
  const bool canvasPaints = state_->painter() && !box.isEmpty();
  for (const QRect& r : QRegion(rect()).subtracted(canvasPaints ? QRegion(inner) : QRegion()))
    p.fillRect(r, Qt::black);
  if (canvasPaints) {
    p.save();
    p.translate(box.topLeft());
    FDrawPainter frame = state_->painter()->getPainter(
        state_->redrawModel(), state_->shouldRedraw(), state_->shouldResize());
    frame.paint(p, box.size());
    p.restore();
  } else {
    // No painter reads the repaint values in this frame, so they are dropped instead of being
    // carried into a later one.
    state_->clearRepaintValues();
  }
  // Both kinds of dot are placed in view coordinates, so this waits until the canvas translation
  // is undone.
  paintLaserDot(p);
  p.end();
  emit framePainted();
}

void FWhiteboardStatus::route(const FPointerEvent& e) {
  switch (e.kind) {
    case FPointerEvent::Kind::down:
      if (!canvasRect().contains(e.position)) return;
      pressedPointers_.insert(e.pointer);
      state_->onPointerDown(e);
      break;
    case FPointerEvent::Kind::move:
      // A stroke dragged off the canvas keeps its moves, while a hovering mouse passes none on.
      if (pressedPointers_.count(e.pointer)) state_->onPointerMove(e);
      break;
    case FPointerEvent::Kind::up:
      // erase returns how many entries it removed, so one call forgets the pointer and tells
      // whether its down was let in.
      if (pressedPointers_.erase(e.pointer)) state_->onPointerUp(e);
      break;
  }
}

void FWhiteboardStatus::mousePressEvent(QMouseEvent* event) {
  // Tablet and touch input arrive on their own; Qt's mouse copies of them are dropped.
  if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton) {
    return;
  }
  route({FPointerEvent::Kind::down, kMousePointer, event->position(), micros(event->timestamp()),
         1.0, FPointerDevice::mouse});
}

void FWhiteboardStatus::paintLaserDot(QPainter& p) {
  const QImage& img = laserImage();
  if (state_->isLaserMode()) {
    const QPointF at = state_->laser().pointer().dot.position.value();
    if (!state_->laser().pointer().isShown || at == QPointF(0, 0)) return;
    p.drawImage(QRectF(at.x() - kLaserDotSize / 2, at.y() - kLaserDotSize / 2, kLaserDotSize,
                       kLaserDotSize),
                img);
    return;
  }
  if (!state_->toolbar().cursorController().visible.value()) return;
  const auto& g = GlobalDataManager::instance();
  const double w = g.getDrawerWidth();
  const double h = g.getDrawerHeight();
  // The peers' dot keeps its size relative to the shared screen.
  const double s =
      w / h > double(g.screenWidth) / g.screenHeight ? h / g.screenHeight : w / g.screenWidth;
  // The smaller ratio sets the size: a drawer of 960 by 600 for a screen of 1920 by 1080 has s =
  // 960 / 1920 = 0.5, and the dot is 32 wide.
  const QPointF at = state_->toolbar().cursorController().position.value();
  const double size = s * kLaserDotSize;
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(QRectF(at.x() + g.offsetX - size / 2, at.y() + g.offsetY - size / 2, size, size),
              img);
}

// Crossing the canvas edge sends one Enter or Exit, staying inside sends Move, and staying outside
// sends nothing. Clearing the flag outside laser mode makes the next use of the laser begin with
// Enter.
void FWhiteboardStatus::trackLaser(QPointF position) {
  if (!state_->isLaserMode()) {
    laserInside_ = false;
    return;
  }
  laserLast_ = position;
  const bool inside = canvasRect().contains(position);
  FWhiteBoardStatusLaser& laser = state_->laser();
  if (inside == laserInside_) {
    if (inside) laser._handleCursorMovement(position, QStringLiteral("Move"));
    return;
  }
  laserInside_ = inside;
  laser._handleCursorMovement(position, inside ? QStringLiteral("Enter") : QStringLiteral("Exit"));
}

// Where the canvas reaches the view's edge the mouse can leave without a move outside the canvas.
// The Exit is then sent from here with the last tracked position, since a leave event carries
// none.
void FWhiteboardStatus::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (!laserInside_ || !state_->isLaserMode()) return;
  laserInside_ = false;
  state_->laser()._handleCursorMovement(laserLast_, QStringLiteral("Exit"));
}

// The source check follows the cursor and laser calls, so a synthesized move still steers those
// two but draws nothing.
void FWhiteboardStatus::mouseMoveEvent(QMouseEvent* event) {
  refreshCursor(event->position());
  trackLaser(event->position());
  if (event->source() != Qt::MouseEventNotSynthesized) return;
  route({FPointerEvent::Kind::move, kMousePointer, event->position(), micros(event->timestamp()),
         1.0, FPointerDevice::mouse});
}

void FWhiteboardStatus::mouseReleaseEvent(QMouseEvent* event) {
  if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton) {
    return;
  }
  route({FPointerEvent::Kind::up, kMousePointer, event->position(), micros(event->timestamp()), 1.0,
         FPointerDevice::mouse});
}

void FWhiteboardStatus::tabletEvent(QTabletEvent* event) {
  FPointerEvent e;
  switch (event->type()) {
    case QEvent::TabletPress:
      e.kind = FPointerEvent::Kind::down;
      break;
    case QEvent::TabletMove:
      e.kind = FPointerEvent::Kind::move;
      break;
    case QEvent::TabletRelease:
      e.kind = FPointerEvent::Kind::up;
      break;
    default:
      return;
  }
  event->accept();  // no mouse copy of this event
  e.pointer = kStylusPointer;
  e.position = event->position();
  e.timeStamp = micros(event->timestamp());
  e.pressure = event->pressure();
  e.device = event->pointerType() == QPointingDevice::PointerType::Eraser
                 ? FPointerDevice::invertedStylus
                 : FPointerDevice::stylus;
  route(e);
}

bool FWhiteboardStatus::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      // Accepting the begin and returning true makes Qt deliver the updates and the end of the
      // same touch here.
      handleTouch(static_cast<QTouchEvent*>(event));
      return true;
    default:
      return QWidget::event(event);
  }
}

void FWhiteboardStatus::handleTouch(QTouchEvent* event) {
  event->accept();
  for (const QEventPoint& point : event->points()) {
    FPointerEvent e;
    switch (point.state()) {
      case QEventPoint::Pressed:
        e.kind = FPointerEvent::Kind::down;
        break;
      case QEventPoint::Updated:
        e.kind = FPointerEvent::Kind::move;
        break;
      case QEventPoint::Released:
        e.kind = FPointerEvent::Kind::up;
        break;
      default:
        continue;
    }
    // Finger 0 becomes pointer 100, apart from mouse 1 and stylus 2, so each finger is followed on
    // its own.
    e.pointer = kTouchPointerBase + point.id();
    e.position = point.position();
    e.timeStamp = micros(event->timestamp());
    e.pressure = point.pressure();
    e.device = FPointerDevice::touch;
    route(e);
  }
}
