#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QAbstractButton;

// The row of buttons beside a selection: Color (for one category only), Top, Bottom, Copy and
// Delete. Its icons are painted here.
class SelectedGraphicsToolBar : public QWidget {
  Q_OBJECT
 public:
  explicit SelectedGraphicsToolBar(QWidget* parent = nullptr);

  void setColor(std::optional<QColor> color);
  void setSameCategory(bool same);

 signals:
  void colorClicked();
  void topClicked();
  void bottomClicked();
  void copyClicked();
  void deleteClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Presses between the buttons stop here: on the board below they would end the selection.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QAbstractButton* color_;
  QWidget* colorDivider_;
};
