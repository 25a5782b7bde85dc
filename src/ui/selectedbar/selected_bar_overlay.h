#pragma once

#include <QObject>

class QWidget;
class SelectedGraphicController;
class SelectedGraphicsToolBar;
class ColorSelectView;
class ToolbarColorWheel;

// The toolbar, colour panel and colour wheel over the board view, each shown where and when the
// controller's state for it says.
class SelectedBarOverlay : public QObject {
  Q_OBJECT
 public:
  SelectedBarOverlay(SelectedGraphicController* controller, QWidget* view);

  SelectedGraphicsToolBar* toolbar() const { return toolbar_; }
  ColorSelectView* panel() const { return panel_; }
  ToolbarColorWheel* wheel() const { return wheel_; }
  // Dark board outside the infinite canvas: the panel's first preset is white.
  void setWhiteFirst(bool whiteFirst);

 private:
  void follow();

  SelectedGraphicController* controller_;  // outlives the view's children
  SelectedGraphicsToolBar* toolbar_;
  ColorSelectView* panel_;
  ToolbarColorWheel* wheel_;
};
