/*
 * Takes typed text on the board and turns it into one text graphic with its action. A pointer down
 * ends any editing in progress and opens a field at that point; the field resizes itself on text
 * changes and paints its own caret. The gesture mirrors the field's content in text, and
 * finishTextInput, reached from the next down, a focus loss or reset, hands the content to commit.
 * The editing flag keeps a text from being committed twice, since removing the field can itself
 * cause a focus loss.
 */
#include "gesture/f_gesture_text_input.h"

#include <QDebug>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "action/f_action_app_generator.h"
#include "action/f_action_draw_text.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_text.h"
#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "model/log.h"
#include "page/f_page.h"

// ---- the field ------------------------------------------------------------------------------

FTextInputField::FTextInputField(QWidget* parent, const QFont& font, const QColor& color,
                                 QSize maximum)
    : QTextEdit(parent), lineHeight_(font.pixelSize()) {
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::NoWrap);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
  document()->setDocumentMargin(0);
  setContentsMargins(0, 0, 0, 0);
  setMaximumSize(maximum);
  setCursorWidth(0);
  setFont(font);
  document()->setDefaultFont(font);
  QTextCharFormat chars;
  chars.setFont(font);
  chars.setForeground(color);
  setCurrentCharFormat(chars);
  applyLineFormat();
  // Repaints the whole viewport when the caret moves: Qt's own caret has zero width here, so its
  // updates cannot be relied on to cover the painted one.
  connect(this, &QTextEdit::cursorPositionChanged, viewport(), qOverload<>(&QWidget::update));
  connect(this, &QTextEdit::textChanged, this, [this] {
    applyLineFormat();
    fitToText();
  });
  fitToText();
}

void FTextInputField::applyLineFormat() {
  // Every line exactly one font size high, like the committed text.
  QTextBlockFormat line;
  line.setLineHeight(lineHeight_, QTextBlockFormat::FixedHeight);
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  // Merging a block format counts as a document change, which would raise textChanged and lead
  // straight back here. Signals are muted for the merge, then put back to their former state.
  const bool wasBlocked = document()->blockSignals(true);
  all.mergeBlockFormat(line);
  document()->blockSignals(wasBlocked);
}

void FTextInputField::fitToText() {
  const QSizeF doc = document()->size();
  const int lines = std::max(1, document()->blockCount());
  // Leaves room for the caret behind the last character: an ideal width of 120.3 becomes 121 + 2 +
  // 1 = 124 pixels.
  const int w = int(std::ceil(document()->idealWidth())) + kCursorWidth + 1;
  const int h = int(std::ceil(std::max(doc.height(), lineHeight_ * lines)));
  resize(std::min(w, maximumWidth()), std::min(h, maximumHeight()));
  // Matters once the maximum stops the growth: the text then scrolls to keep the caret in view.
  ensureCursorVisible();
}

QRectF FTextInputField::caretRect() const {
  const QTextCursor cursor = textCursor();
  const QTextLayout* layout = cursor.block().layout();
  if (!layout) return {};
  const int at = cursor.positionInBlock();
  const QTextLine line = layout->lineForTextPosition(at);
  if (!line.isValid()) return {};
  // Layout and line positions are in document coordinates; subtracting the scroll values gives
  // viewport coordinates, which paintEvent needs.
  const QPointF origin = layout->position();
  const double x = origin.x() + line.cursorToX(at) - horizontalScrollBar()->value();
  const double y = origin.y() + line.y() - verticalScrollBar()->value();
  return QRectF(x, y, kCursorWidth, lineHeight_);
}

void FTextInputField::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  if (!hasFocus()) return;
  QPainter p(viewport());
  p.fillRect(caretRect(), kCursorColor);
}

void FTextInputField::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // A menu or the input panel of the field itself takes the focus only for a moment.
  if (event->reason() == Qt::PopupFocusReason) return;
  if (onFocusLost) onFocusLost();
}

// ---- the gesture ----------------------------------------------------------------------------

FGestureTextInput::FGestureTextInput(QObject* viewContext) : viewContext_(viewContext) {}

// The field belongs to its parent widget and its callback captures this gesture, so it has to be
// silenced before the gesture goes. Text still being typed is not committed here.
FGestureTextInput::~FGestureTextInput() { removeOverlayTextField(); }

// Gives the size as a fraction of a height, so the text scales with the board. On a bounded canvas
// size 25 is stored as 25 / 918, about 0.027; an infinite canvas divides by the drawer height, and
// a height of 0 gives 0.
double FGestureTextInput::storedFontSize(double toolSize) {
  const auto& g = GlobalDataManager::instance();
  const double reference = g.isInfinity ? g.getDrawerHeight() : kHeightReference;
  return reference > 0 ? toolSize / reference : 0;
}

// With a drawer height of 1836 a bounded canvas shows size 25 at 50 pixels. On an infinite canvas
// the two heights cancel out and the field uses the tool size itself.
double FGestureTextInput::fieldPixelSize(double toolSize) {
  return GlobalDataManager::instance().getDrawerHeight() * storedFontSize(toolSize);
}

bool FGestureTextInput::onTouchEvent(const FPointerEvent& event, QObject* context) {
  qCDebug(wbVerbose).noquote() << "text gesture: event" << int(event.kind) << "state" << state;
  switch (event.kind) {
    case FPointerEvent::Kind::down:
      if (context) viewContext_ = context;
      // Must run before startTextInputAction, which overwrites downPosition_: the old text still
      // has to be committed at its own place.
      if (editing) finishTextInput();
      startTextInputAction(event);
      break;
    case FPointerEvent::Kind::move:
      if (state == 0) state = 1;
      break;
    case FPointerEvent::Kind::up:
      state = 0;
      break;
  }
  return true;
}

void FGestureTextInput::startTextInputAction(const FPointerEvent& event) {
  downPosition_ = event.position;
  editing = true;
  createOverlayTextField(event.position);
  // The field may be deleted before the deferred call runs; the QPointer then reads null and the
  // call does nothing.
  QPointer<FTextInputField> f = field_;
  // Focus once the field is on screen.
  QTimer::singleShot(0, f, [f] {
    if (!f) return;
    f->setFocus(Qt::OtherFocusReason);
    QGuiApplication::inputMethod()->show();
  });
}

void FGestureTextInput::createOverlayTextField(QPointF position) {
  removeOverlayTextField();
  auto* parent = qobject_cast<QWidget*>(viewContext_.data());
  if (!parent) {
    qDebug().noquote() << "text gesture: no view to place the text field in";
    return;
  }
  const auto& g = GlobalDataManager::instance();
  // Room from the down point to the drawer's right edge: with offset 100, width 800 and x 700 it
  // is 200 pixels. The height works alike, and a point beyond the edge still gets a maximum of 1.
  const double maxWidth = g.getDrawerWidth() + g.offsetX - position.x();
  const double maxHeight = g.offsetY + g.getDrawerHeight() - position.y();
  const QSize maximum(std::max(1, int(maxWidth)), std::max(1, int(maxHeight)));
  const QFont font = FGraphicText::textFont(fieldPixelSize(size), true);
  auto* f = new FTextInputField(parent, font, color, maximum);
  f->move(QPoint(int(std::lround(position.x())),
                 int(std::lround(position.y())) + FTextInputField::kTopPadding));
  f->onFocusLost = [this] {
    if (editing) finishTextInput();
  };
  // Keeps a copy that outlives the field, for finishTextInput to use if the parent widget has
  // already destroyed it.
  QObject::connect(f, &QTextEdit::textChanged, f, [this, f] { text = f->toPlainText(); });
  f->show();
  f->raise();
  field_ = f;
}

void FGestureTextInput::removeOverlayTextField() {
  FTextInputField* f = field_.data();
  // Emptied before the field is hidden, so that code running during the removal no longer finds
  // it.
  field_.clear();
  if (!f) return;
  // It may be removed from inside its own focus handler: silenced now, deleted later.
  f->onFocusLost = nullptr;
  f->disconnect();
  f->hide();
  f->deleteLater();
}

void FGestureTextInput::finishTextInput() {
  if (!editing) return;
  // Cleared first: removing the field takes its focus away, which must not end this twice.
  editing = false;
  // The live field is the first choice; the mirrored text serves when the field is already gone.
  const QString content = field_ ? field_->toPlainText() : text;
  // Nothing to see, nothing to undo: blanks and line breaks alone make no text.
  if (!content.trimmed().isEmpty() && downPosition_) commit(content, *downPosition_);
  text.clear();
  removeOverlayTextField();
  textAction.reset();
}

void FGestureTextInput::commit(const QString& content, QPointF viewPosition) {
  if (!page) {
    qDebug().noquote() << "text gesture: no page, text dropped";
    return;
  }
  textAction = FActionAppGenerator::generateActionAs<FActionDrawText>(
      page, FActionType::action_recognize_text, userInfo ? userInfo->clone() : nullptr);
  auto graphic = FGraphicAppGenerator::generateGraphicAs<FGraphicText>(FGraphicType::typeText);
  if (!textAction || !graphic) {
    qDebug().noquote() << "text gesture: no text action or graphic";
    return;
  }
  graphic->userInfo = userInfo ? userInfo->clone() : nullptr;
  const QPointF p = normalisedPoint(viewPosition);
  graphic->setNameLabelStartPointF(p.x(), p.y());
  Json props = Json::object();
  props["text"] = content.toStdString();
  // The unsigned ARGB value is widened to 64 bits so that it stays positive: opaque black is
  // stored as 4278190080.
  props["color"] = int64_t(color.rgba());
  props["fontSize"] = storedFontSize(size);
  graphic->modify(props);
  const auto& g = GlobalDataManager::instance();
  // Records the screen size of this moment. On an infinite canvas pixelScaleFor then gives exactly
  // the drawer size until the screen size changes.
  graphic->setCanvasSize(g.screenWidth, g.screenHeight);
  if (page->graphicManager) page->graphicManager->addGraphic(graphic);
  textAction->textGraphic = graphic;
  textAction->start(FActionDrawText::StartData{{"start", p}});
}

// Serves both start and stop, so either one commits a text in progress before the state is
// cleared.
void FGestureTextInput::reset() {
  finishTextInput();
  textAction.reset();
  state = 0;
}
