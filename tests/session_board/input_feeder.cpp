/*
 * Turns text lines from a local socket into input events on the board's view and into JSON about
 * its state. Each line goes through answer(), which runs on the thread of the event loop and
 * delivers events with sendEvent(), so their handlers have returned before the reply is written.
 * Mouse and stylus events share one clock that only moves forward. Verbs this class does not
 * handle go to the BoardProbe, and what that declines is answered "unknown".
 */
#include "tests/session_board/input_feeder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <algorithm>
#include <set>

#include "action/f_action_manager.h"
#include "action/f_user_action_queue.h"
#include "app/my_app.h"
#include "gesture/f_gesture_dispatcher.h"
#include "gesture/f_gesture_text_input.h"
#include "graphic/f_graphic.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_selected.h"
#include "graphic/f_graphic_type.h"
#include "message/queue/f_simple_message_queue.h"
#include "model/json_types.h"
#include "model/matrix4.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/f_white_board_painter.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "parser/parser_utils.h"
#include "tests/board_screen_check.h"
#include "tests/session_board/board_probe.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"
#include "ui/selectedbar/color_select_view.h"
#include "utils/toast_utils.h"

// Both this object and the probe become children of root, which therefore deletes them. A socket
// that cannot be opened ends the process at once, since a test could not reach the board without
// it.
InputFeeder::InputFeeder(MyApp& root, const QString& socketName)
    : QObject(&root), root_(root), probe_(new BoardProbe(root)) {
  clock_.start();
  // A run that crashed can leave its socket file behind, and listen() would then fail on the taken
  // name.
  QLocalServer::removeServer(socketName);
  // Must come before listen(), which creates the socket with these access rights.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(socketName)) {
    qFatal("input feeder cannot listen on %s", qPrintable(socketName));
  }
  connect(&server_, &QLocalServer::newConnection, this, &InputFeeder::onConnection);
}

void InputFeeder::onConnection() {
  // One newConnection signal may stand for several clients, so the loop takes all that are
  // pending.
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // A readyRead may bring several lines or part of one. Complete lines are answered in order;
      // an unfinished one stays in the socket's buffer until its newline arrives.
      while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        socket->write((answer(line) + "\n").c_str());
      }
    });
  }
}

// Sends one mouse event. A move names no button as its cause, while held gives the buttons down
// after the event: left for a drag, none for a hover or a release.
void InputFeeder::mouse(QEvent::Type type, QPointF position, Qt::MouseButtons held) {
  FWhiteboardStatus* view = root_.board();
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, position, view->mapToGlobal(position), button, held, Qt::NoModifier);
  e.setTimestamp(nextTimestamp());
  QApplication::sendEvent(view, &e);
}

void InputFeeder::stylus(QEvent::Type type, QPointF position, double pressure) {
  // Static because the events refer to the device by pointer, and so that every stroke comes from
  // the same pen.
  static const QPointingDevice pen(
      "feeder stylus", 77, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  FWhiteboardStatus* view = root_.board();
  // A release reports pressure 0 and no button held, whatever pressure the command gave.
  const bool up = type == QEvent::TabletRelease;
  QTabletEvent e(type, &pen, position, view->mapToGlobal(position), up ? 0.0 : pressure, 0, 0, 0, 0,
                 0, Qt::NoModifier, type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                 up ? Qt::NoButton : Qt::LeftButton);
  e.setTimestamp(nextTimestamp());
  QApplication::sendEvent(view, &e);
}

// Input time as a user would make it: moving forward, at least a frame apart.
quint64 InputFeeder::nextTimestamp() {
  // With the last stamp at 100, a clock at 105 gives 116 and a clock at 500 gives 500. Commands
  // sent in a burst thus run ahead of the clock until it catches up.
  lastTimestamp_ = std::max<quint64>(lastTimestamp_ + 16, clock_.elapsed());
  return lastTimestamp_;
}

// Splits the line at its first blank into verb and rest, then tries the verbs in turn. The rest
// stays whole for paths, texts and names that hold blanks: "type a b" commits "a b". For pointer
// verbs it is split again into numbers; with fewer than two of them the position is (0, 0).
std::string InputFeeder::answer(const QString& line) {
  const int blank = line.indexOf(QLatin1Char(' '));
  const QString verb = blank < 0 ? line : line.left(blank);
  const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
  const QStringList xy = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QPointF at = xy.size() >= 2 ? QPointF(xy[0].toDouble(), xy[1].toDouble()) : QPointF();

  if (verb == QLatin1String("press") || verb == QLatin1String("move") ||
      verb == QLatin1String("release")) {
    if (!root_.isActiveWindow()) root_.activateWindow();
    const bool press = verb == QLatin1String("press"), move = verb == QLatin1String("move");
    // Exactly three numbers choose the stylus: "press 10 20 0.5" is a pen press, "press 10 20" a
    // mouse press.
    if (xy.size() == 3) {
      stylus(press  ? QEvent::TabletPress
             : move ? QEvent::TabletMove
                    : QEvent::TabletRelease,
             at, xy[2].toDouble());
      return "ok";
    }
    const QEvent::Type type = press  ? QEvent::MouseButtonPress
                              : move ? QEvent::MouseMove
                                     : QEvent::MouseButtonRelease;
    // A move always carries the left button here, even without an earlier press; "hover" is the
    // verb for moving with none.
    mouse(type, at, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
    return "ok";
  }
  if (verb == QLatin1String("hover")) {
    mouse(QEvent::MouseMove, at, Qt::NoButton);
    return "ok";
  }
  if (verb == QLatin1String("leave")) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(root_.board(), &e);
    return "ok";
  }
  if (verb == QLatin1String("type")) {
    QWidget* field = QApplication::focusWidget();
    // The cast also fails on a null pointer, so no focus at all and focus on another kind of
    // widget get the same answer.
    if (!dynamic_cast<FTextInputField*>(field)) return "no field";
    QInputMethodEvent typed;
    // The text arrives as one input-method commit, with no key events, so any script can be typed
    // whatever the keyboard layout.
    typed.setCommitString(rest);
    QApplication::sendEvent(field, &typed);
    return "ok";
  }
  if (verb == QLatin1String("grab")) {
    // grab() renders the widget anew, whereas "screen" below reads the pixels already shown.
    return root_.board()->grab().toImage().save(rest, "PNG") ? "ok" : "cannot save";
  }
  if (verb == QLatin1String("screen")) {
    FWhiteboardStatus& view = *root_.board();
    // Fractional edges are rounded outwards: a canvas from 10.4 to 50.2 becomes the pixels from 10
    // up to 51, so no partly covered pixel is cut off.
    const QRect box = view.canvasRect().toAlignedRect();
    const QImage shown = board_screen::shownPixels(view);
    if (shown.isNull() || !shown.copy(box).save(rest, "PNG")) return "cannot save";
    Json covered = Json::array();
    for (QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isVisible()) continue;
      // A child's geometry is relative to the view; taking off the canvas corner makes it relative
      // to the saved picture. A child at (30, 40) over a canvas starting at (10, 10) is listed at
      // (20, 30).
      const QRect r = child->geometry().translated(-box.topLeft());
      covered.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    // The window's own widgets over the board (a toast) cover it too.
    QWidget* window = view.window();
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // The view and the widgets that contain it are skipped, as they would count the whole canvas
      // as covered.
      if (!child->isVisible() || child == &view || child->isAncestorOf(&view)) continue;
      // These children are placed in window coordinates, so the corner is mapped into the view
      // before the canvas offset comes off.
      const QRect r = QRect(view.mapFrom(window, child->geometry().topLeft()), child->size())
                          .translated(-box.topLeft());
      covered.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    return covered.dump();
  }
  if (verb == QLatin1String("button")) {
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* button = qobject_cast<QAbstractButton*>(widget);
      // Hidden buttons of the same name are passed over; the first visible match is clicked.
      if (!button || button->objectName() != rest || !button->isVisible()) continue;
      button->click();
      return "ok";
    }
    return "no button";
  }
  if (verb == QLatin1String("shown")) {
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* button = qobject_cast<QAbstractButton*>(widget);
      if (button && button->objectName() == rest && button->isVisible()) return "yes";
    }
    return "no";
  }
  if (verb == QLatin1String("pick")) {
    const QColor color(rest);
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* panel = qobject_cast<ColorSelectView*>(widget);
      // An invalid colour rules out each panel in turn, so it also ends in "no panel".
      if (!panel || !panel->isVisible() || !color.isValid()) continue;
      emit panel->colorPicked(color);
      return "ok";
    }
    return "no panel";
  }
  if (verb == QLatin1String("pages")) {
    // The board's page list becomes the given status, and the board tells the session, as a
    // member whose pages changed does.
    FWhiteBoardStatusState& s = root_.board()->state();
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so is answered "cannot".
    const Json status = Json::parse(rest.toStdString(), nullptr, false);
    FSimpleLoader4Remote* loader = s.mars().session().loader4Remote.get();
    if (!status.is_object() || !loader || !s.pages().manager()) return "cannot";
    // The pages are loaded before the send, so that the status sent describes the new list.
    loader->loadDataForWBStatus(status, *s.pages().manager());
    s.mars().sendWBStatusDataAsync();
    return "ok";
  }
  if (verb == QLatin1String("stats")) return stats();
  if (verb == QLatin1String("page")) return page();
  if (auto measured = probe_->answer(verb)) return *measured;
  return "unknown";
}

// Every graphic of the current page that was drawn, hidden ones included, in drawing order: as a
// peer would receive it, with its shown flag.
std::string InputFeeder::page() const {
  static const FSimpleSaver4Remote saver;
  const FWhiteBoardStatusState& s = root_.board()->state();
  Json out = Json::array();
  const auto page = s.activePage();
  if (!page || !page->graphicManager) return out.dump();
  for (const auto& g : page->graphicManager->mainList) {
    if (g->layerKind == FGraphic::kLayerDrawing || g->layerKind == FGraphic::kLayerNameLabel ||
        g->getType() == FGraphicType::typeSelected) {
      continue;
    }
    // A type without a saver still gets an entry, with "g" null, so the list keeps its length and
    // drawing order.
    const auto codec = saver.getGraphicSaver(g->getType());
    std::optional<Json> saved = codec ? codec->save4Remote(*g) : std::nullopt;
    // A graphic never transformed has no matrix; one received has the identity.
    if (saved && saved->value("transform", Json()).is_null())
      (*saved)["transform"] = ParserUtils::matrixToFloatArray(Matrix4::identity());
    out.push_back({{"shown", g->shown}, {"g", saved ? *saved : Json()}});
  }
  return out.dump();
}

// "idle": nothing waits to be drawn; "graphics": shown graphics of the current page in drawing
// order ([type, gid]); "pages": page ids in order; "current": the current index; "selection":
// the selection's frame [x, y, width, height] while there is one; "handles": where its handles
// answer a press, x and y of its corners TL, TR, BR, BL and of the rotation handle, while it
// has them; "labels": the name labels shown; "undone": the actions in the redo lists of the
// current page's history, all authors'; "toast": the text of the toast shown, "" without one.
std::string InputFeeder::stats() const {
  const FWhiteBoardStatusState& s = root_.board()->state();
  Json out = Json::object();
  out["pid"] = QCoreApplication::applicationPid();
  out["ready"] = s.isWhiteboardReady();
  // A board without a painter is reported as not idle.
  out["idle"] = !s.isProcessingRedraw() && s.painter() && s.painter()->queue()->pending().empty();
  out["connection"] = static_cast<int>(s.mars().session().connectionStatus);
  Json pages = Json::array();
  if (s.pages().manager()) {
    // A null page keeps its place as an empty id, so that "current" still indexes this list
    // correctly.
    for (const auto& page : s.pages().manager()->pages) pages.push_back(page ? page->id : "");
    out["current"] = s.pages().manager()->cp;
  }
  out["pages"] = pages;
  Json graphics = Json::array();
  if (const auto page = s.activePage(); page && page->graphicManager) {
    for (const auto& g : page->graphicManager->mainList) {
      // Name labels come and go with time and a selection's frame with the selection; neither
      // is part of what was drawn.
      if (g->shown && g->getType() == FGraphicType::typeSelected) {
        const QRectF r = g->getBound();
        out["selection"] = {r.x(), r.y(), r.width(), r.height()};
        if (const auto* frame = dynamic_cast<const FGraphicSelected*>(g.get());
            frame && frame->selectType == SelectType::normal) {
          const auto& p = frame->currentPoints;
          // The first eight numbers are the corner points in pairs. The last pair is the rotation
          // handle, raised by the lift because y grows downwards: y 100 with a lift of 20 would
          // give 80.
          out["handles"] = {p[0], p[1], p[2], p[3], p[4],
                            p[5], p[6], p[7], p[8], p[9] - FGraphicSelected::kHandleLift};
        }
      }
      if (!g->shown || g->layerKind == FGraphic::kLayerDrawing ||
          g->layerKind == FGraphic::kLayerNameLabel || g->getType() == FGraphicType::typeSelected) {
        continue;
      }
      graphics.push_back({g->getType(), g->gid});
    }
  }
  out["graphics"] = graphics;
  int labels = 0;
  if (const auto page = s.activePage(); page && page->graphicManager)
    for (const auto& label : page->graphicManager->nameLabelList) labels += label->shown;
  out["labels"] = labels;
  size_t undone = 0;
  if (const auto page = s.activePage(); page && page->actionManager)
    for (const auto& user : page->actionManager->userOrder())
      if (const auto* queue = page->actionManager->queueOf(user)) undone += queue->redoList.size();
  out["undone"] = undone;
  const auto dispatcher = s.localDispatcher();
  // -1 stands for no dispatcher.
  out["tool"] = dispatcher ? dispatcher->activeIndex() : -1;
  out["draw"] = s.isDrawEnabled();
  out["laser"] = s.isLaserMode();
  out["textField"] = dynamic_cast<FTextInputField*>(QApplication::focusWidget()) != nullptr;
  out["peerDot"] = s.toolbar().cursorController().visible.value();
  const QPointF dot = s.toolbar().cursorController().position.value();
  out["peerDotAt"] = {dot.x(), dot.y()};
  out["peerDotGliding"] = s.toolbar().cursorController().isGliding();
  const auto* toast = dynamic_cast<const ToastContent*>(ToastUtils::entry());
  // The text is reported only while a toast shows and its content is a ToastContent; otherwise it
  // is empty.
  out["toast"] = ToastUtils::isShown() && toast ? toast->text().toStdString() : "";
  return out.dump();
}
