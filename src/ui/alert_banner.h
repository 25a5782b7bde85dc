#pragma once

#include <QColor>
#include <QWidget>
#include <optional>
#include <string>

#include "utils/value_notifier.h"

class QLabel;
class QToolButton;

// What the alert banner shows: a text, always with the warning icon on amber.
struct AlertMessage {
  enum class Icon { warning };

  static AlertMessage warning(std::string text) { return AlertMessage{std::move(text)}; }

  bool operator==(const AlertMessage& o) const {
    return text == o.text && icon == o.icon && color == o.color;
  }

  std::string text;
  Icon icon = Icon::warning;
  QColor color = QColor(0xFF, 0xC1, 0x07);  // amber
};

using AlertMessageHolder = ValueNotifier<std::optional<AlertMessage>>;

// The banner at the top of the board: follows the holder, shows the latest alert until its close
// icon empties the holder. Centred, 20 px below the top, only as wide as its content.
class AlertBanner : public QWidget {
 public:
  static constexpr int kTop = 20;
  static constexpr int kSideMargin = 20;

  AlertBanner(AlertMessageHolder& holder, QWidget* parent);

  QLabel* textLabel() const { return text_; }
  QToolButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showAlert(const std::optional<AlertMessage>& alert);
  void dismissAlert();
  void place();

  AlertMessageHolder& holder_;
  AlertMessageHolder::Subscription subscription_;
  QColor color_;
  QLabel* icon_;
  QLabel* text_;
  QToolButton* close_;
};
