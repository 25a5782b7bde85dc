/*
 * Ties the toolbar, colour panel and colour wheel over the board view to one controller. Their
 * clicks go to its slots, and its statesChanged signal leads to follow, which copies colours,
 * places and visibility back onto them, so the widgets need not know each other.
 */
#include "ui/selectedbar/selected_bar_overlay.h"

#include <QWidget>

#include "ui/selectedbar/color_select_view.h"
#include "ui/selectedbar/selected_graphic_controller.h"
#include "ui/selectedbar/selected_graphics_tool_bar.h"
#include "ui/selectedbar/toolbar_color_wheel.h"

namespace {

void place(QWidget* w, const ControlState& s) {
  w->move(s.position.toPoint());
  w->setVisible(s.visible);
  // Raising on every placement puts the widget placed last on top.
  if (s.visible) w->raise();
}

}  // namespace

SelectedBarOverlay::SelectedBarOverlay(SelectedGraphicController* controller, QWidget* view)
    : QObject(view),
      controller_(controller),
      toolbar_(new SelectedGraphicsToolBar(view)),
      panel_(new ColorSelectView(view)),
      wheel_(new ToolbarColorWheel(view)) {
  // Qt shows child widgets along with their parent unless they were hidden explicitly, so without
  // these calls all three would appear with the view.
  toolbar_->hide();
  panel_->hide();
  wheel_->hide();
  auto* c = controller_;
  connect(toolbar_, &SelectedGraphicsToolBar::colorClicked, c, &SelectedGraphicController::onColor);
  connect(toolbar_, &SelectedGraphicsToolBar::topClicked, c, &SelectedGraphicController::onTop);
  connect(toolbar_, &SelectedGraphicsToolBar::bottomClicked, c,
          &SelectedGraphicController::onBottom);
  connect(toolbar_, &SelectedGraphicsToolBar::copyClicked, c, &SelectedGraphicController::onCopy);
  connect(toolbar_, &SelectedGraphicsToolBar::deleteClicked, c,
          &SelectedGraphicController::onDelete);
  connect(panel_, &ColorSelectView::colorPicked, c, &SelectedGraphicController::onColorPicked);
  connect(panel_, &ColorSelectView::moreColors, c, &SelectedGraphicController::onMoreColors);
  connect(wheel_, &ToolbarColorWheel::colorChanged, c, &SelectedGraphicController::onColorPicked);
  connect(c, &SelectedGraphicController::statesChanged, this, &SelectedBarOverlay::follow);
  // Comes after the connections, so a state announced from here on reaches follow.
  c->frameInit(toolbar_, panel_, wheel_);
}

void SelectedBarOverlay::setWhiteFirst(bool whiteFirst) { panel_->setWhiteFirst(whiteFirst); }

void SelectedBarOverlay::follow() {
  const auto& c = *controller_;
  toolbar_->setSameCategory(c.sameCategory);
  toolbar_->setColor(c.toolbarState.color);
  panel_->setCurrent(c.toolbarState.color);
  panel_->setWhiteFirst(c.isDarkMode);
  // The wheel opens on the toolbar's colour, and keeps its own while it is open.
  if (!wheel_->isVisible()) wheel_->setInitialColor(c.toolbarState.color);
  // This order stacks the panel above the toolbar and the wheel above both. The colours are set
  // before, so nothing appears with an old one.
  place(toolbar_, c.toolbarState);
  place(panel_, c.panelState);
  place(wheel_, c.wheelState);
}
