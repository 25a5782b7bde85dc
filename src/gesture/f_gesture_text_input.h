#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <optional>

#include "gesture/f_gesture_trace.h"

class FActionDrawText;

// The floating field of the text tool: a borderless, transparent multi-line editor that grows
// with its text up to the room it is given and scrolls sideways beyond it.
class FTextInputField : public QTextEdit {
 public:
  // The caret's colour and width. Qt's own caret inverts what lies under it, so the field paints
  // its own.
  static inline const QColor kCursorColor = QColor(0x9C, 0x27, 0xB0);
  static constexpr int kCursorWidth = 2;
  // The content sits this much higher than the field's position.
  static constexpr int kTopPadding = -2;

  FTextInputField(QWidget* parent, const QFont& font, const QColor& color, QSize maximum);

  // Runs when the field loses the keyboard focus.
  std::function<void()> onFocusLost;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void fitToText();
  void applyLineFormat();
  QRectF caretRect() const;

  double lineHeight_;
};

// The text tool (index 13): a down opens a floating field there; when the editing ends (the next
// down, loss of focus, the tool stopping, any host command) a text with something visible in it
// becomes one text action.
class FGestureTextInput : public FGestureTrace {
 public:
  // The field shows text at drawer height x size / this on a bounded canvas.
  static constexpr double kHeightReference = 918;

  explicit FGestureTextInput(QObject* viewContext = nullptr);
  ~FGestureTextInput() override;

  bool onTouchEvent(const FPointerEvent& event, QObject* context) override;
  void start() override { reset(); }
  void stop() override { reset(); }

  void startTextInputAction(const FPointerEvent& event);
  void createOverlayTextField(QPointF position);
  void removeOverlayTextField();
  // Ends the editing and commits the text; nothing while not editing.
  void finishTextInput() override;

  // The text graphic's stored size and the field's pixel size for a tool size.
  static double storedFontSize(double toolSize);
  static double fieldPixelSize(double toolSize);

  FTextInputField* field() const { return field_.data(); }
  bool isEditing() const { return editing; }
  std::optional<QPointF> downPosition() const { return downPosition_; }

  std::shared_ptr<FActionDrawText> textAction;
  QString text;
  int state = 0;

 private:
  void reset();
  void commit(const QString& content, QPointF viewPosition);

  QPointer<QObject> viewContext_;
  QPointer<FTextInputField> field_;
  std::optional<QPointF> downPosition_;
  bool editing = false;
};
