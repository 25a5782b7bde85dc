/*
 * Places the overlays around a selection and turns button clicks into edit actions. Selection
 * events work out where the toolbar, panel or wheel goes, store that in a ControlState and emit
 * statesChanged; the widgets themselves are not moved here. Placing and hiding are queued with
 * deferred(), while edits run at once. Recolouring goes through savedProperties and lastPreview: a
 * pick is a preview, and hideColorPanel commits the last one, so it has to run before another edit
 * or the end of the selection. The buttons act on the action bound by onSelected until onUnSelect
 * releases it.
 */
#include "ui/selectedbar/selected_graphic_controller.h"

#include <QDebug>
#include <QTimer>

#include "action/f_action_app_generator.h"
#include "action/f_action_copy.h"
#include "action/f_action_delete.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "graphic/f_shape_kinds.h"
#include "model/global_data_manager.h"
#include "model/math_utils.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "parser/parser_utils.h"

namespace {

// A missing or non-string entry gives no value instead of reaching the conversion.
std::optional<QColor> colorOfProps(const Json& props) {
  const auto it = props.find("color");
  if (it == props.end() || !it->is_string()) return std::nullopt;
  return Utils::hexToColor(it->get<std::string>());
}

// Null for a null action as well as for one without a frame, so one test on the result lets
// callers use the action too.
FGraphicSelectedPtr frameOf(const FActionSelectPtr& action) {
  return action ? action->selectedUI : nullptr;
}

}  // namespace

SelectedGraphicController::SelectedGraphicController(QObject* parent) : QObject(parent) {}

// The widgets serve only as presence tests here. QPointer turns null when its widget is destroyed,
// so a queued step can notice that its overlay has gone.
void SelectedGraphicController::frameInit(QWidget* toolbar, QWidget* panel, QWidget* wheel) {
  toolbarKey_ = toolbar;
  panelKey_ = panel;
  wheelKey_ = wheel;
}

// With this as the timer's context, a step still queued when the controller is destroyed is
// dropped; the lambdas that capture this depend on it.
void SelectedGraphicController::deferred(std::function<void()> step) {
  // After the frame being built: the selection's frame is drawn before its toolbar shows.
  QTimer::singleShot(0, this, std::move(step));
}

void SelectedGraphicController::publish() { emit statesChanged(); }

// ---- listener -----------------------------------------------------------------------------

void SelectedGraphicController::onSelected(const FActionSelectPtr& action,
                                           FGestureSelect* gesture) {
  qDebug().noquote() << "SelectedGraphicController: onSelected 被选中执行";
  // Only queues the placement, so sameCategory and the binding below are already set when the
  // toolbar's state turns visible.
  showToolbar(action);
  if (!toolbarKey_) return;
  sameCategory = action && areAllTypesSame(*action->selectedList);
  boundAction_ = action;
  boundGesture_ = gesture;
  publish();
}

void SelectedGraphicController::onUnSelect(const FActionSelectPtr& action) {
  qDebug().noquote() << "SelectedGraphicController: onUnSelect 被执行";
  // Has to come before the binding is released: through hideColorPanel it commits a colour still
  // on preview to this action.
  if (toolbarKey_) hideToolbar(action);
  // An unselect for an older action leaves a newer binding alone; a null action clears whichever
  // is bound.
  if (!action || action == boundAction_) {
    boundAction_.reset();
    boundGesture_ = nullptr;
  }
}

// Keeps the binding, unlike onUnSelect, so the buttons still have their action when onShow brings
// the toolbar back.
void SelectedGraphicController::onHide(const FActionSelectPtr& action) { hideToolbar(action); }

void SelectedGraphicController::onShow(const FActionSelectPtr& action) {
  qDebug().noquote() << "SelectedGraphicController: onShow";
  showToolbar(action);
}

// ---- placement ----------------------------------------------------------------------------

void SelectedGraphicController::showToolbar(const FActionSelectPtr& action) {
  qDebug().noquote() << "SelectedGraphicController: showToolbar";
  const auto frame = frameOf(action);
  if (!frame || !toolbarKey_) return;
  const FGraphicPtr first = action->selectedList->empty() ? nullptr : action->selectedList->front();
  const std::optional<QColor> color = first ? colorOfProps(first->getProps()) : std::nullopt;
  // The colour is taken now, but the bounds are read when the step runs, so the toolbar goes where
  // the frame is by then.
  deferred([this, frame, color] {
    if (!toolbarKey_) return;
    const auto& g = GlobalDataManager::instance();
    const QRectF b = frame->getBound();
    const double m = frame->handleMargin();
    const QSizeF t = kToolbarSize;
    double x = b.left() + m + g.offsetX;
    double y = b.bottom() + g.offsetY;
    // Below the selection first, above it if that overflows, then clamped to the top. With no
    // offset and a drawer 600 high, a frame from 30 to 580 gives 580 + 56 = 636, so y becomes 30 -
    // 56 = -26 and then 0.
    if (y + t.height() > g.getDrawerHeight() + g.offsetY) y = b.top() - t.height() + g.offsetY;
    if (y < g.offsetY) y = g.offsetY;
    if (x < g.offsetX) x = g.offsetX;
    // In a drawer 800 wide with no offset, x = 700 would end at 932 and is pulled back to 800 -
    // 232 = 568.
    if (x + t.width() > g.getDrawerWidth() + g.offsetX)
      x = g.getDrawerWidth() - t.width() + g.offsetX;
    toolbarState = {true, QPointF(x, y), color};
    publish();
  });
}

void SelectedGraphicController::hideToolbar(const FActionSelectPtr& action) {
  if (!toolbarKey_) return;
  deferred([this] {
    toolbarState = {};
    publish();
  });
  hideColorPanel(action);
}

void SelectedGraphicController::hideColorPanel(const FActionSelectPtr& action) {
  // panelState stays visible until the queued step runs, so a second call before that enters here
  // again; it finds lastPreview empty and commits nothing twice.
  if (panelKey_ && panelState.visible) {
    deferred([this] {
      panelState = {};
      publish();
    });
    // One change for the whole series of previews; a panel closed without a pick changes nothing.
    if (action && lastPreview) makeModifyAction(action, *lastPreview, true);
    // Cleared only after the commit, which reads savedProperties and takes its colour by reference
    // from lastPreview.
    savedProperties.clear();
    lastPreview.reset();
  }
  hideColorWheel();
}

void SelectedGraphicController::hideColorWheel() {
  if (!wheelKey_ || !wheelState.visible) return;
  deferred([this] {
    wheelState = {};
    publish();
  });
}

void SelectedGraphicController::showColorPanel(const FActionSelectPtr& action) {
  const auto frame = frameOf(action);
  if (!frame || !toolbarKey_ || !panelKey_) return;
  deferred([this, frame] {
    if (!panelKey_) return;
    const auto& g = GlobalDataManager::instance();
    const QRectF b = frame->getBound();
    const QSizeF p = kPanelSize, t = kToolbarSize;
    // Centred under the toolbar with a gap of 8: a toolbar at (100, 200) gives y = 200 + 56 + 8 =
    // 264 and x = 100 + (232 - 250) / 2 = 91. If the bottom overflows, the panel goes above the
    // selection's frame, not just above the toolbar.
    double y = toolbarState.position.y() + t.height() + 8;
    if (y + p.height() > g.getDrawerHeight() + g.offsetY) y = b.top() - p.height() + g.offsetY - 8;
    if (y < g.offsetY) y = g.offsetY;
    double x = toolbarState.position.x() + (t.width() - p.width()) / 2;
    if (x < g.offsetX) x = g.offsetX;
    if (x + p.width() > g.getDrawerWidth() + g.offsetX)
      x = g.getDrawerWidth() - p.width() + g.offsetX;
    panelState = {true, QPointF(x, y), std::nullopt};
    publish();
  });
}

void SelectedGraphicController::showColorWheel() {
  if (!panelKey_ || !wheelKey_) return;
  deferred([this] {
    if (!wheelKey_) return;
    const auto& g = GlobalDataManager::instance();
    const QSizeF w = kWheelSize;
    const QPointF panel = panelState.position;
    double y = panel.y();
    if (y + w.height() > g.getDrawerHeight() + g.offsetY)
      y = g.getDrawerHeight() + g.offsetY - w.height();
    if (y < g.offsetY) y = g.offsetY;
    // Right of the panel if it fits, else left of it, else against the drawer's right edge. With
    // no offset, a panel at x = 91 gives 91 + 250 + 8 = 349; in a drawer 500 wide that ends at
    // 531, the left side gives 91 - 182 - 8 = -99, and x becomes 500 - 182 = 318.
    double x = panel.x() + kPanelSize.width() + 8;
    if (x < g.offsetX) x = g.offsetX;
    if (x + w.width() > g.getDrawerWidth() + g.offsetX) {
      x = panel.x() - w.width() - 8;
      if (x < 0) x = g.getDrawerWidth() - w.width() + g.offsetX;
    }
    wheelState = {true, QPointF(x, y), std::nullopt};
    publish();
  });
}

// ---- categories ---------------------------------------------------------------------------

std::optional<std::vector<int>> SelectedGraphicController::getCategory(int typeId) {
  std::vector<int> closed;
  std::vector<int> segment;
// Expands once for each entry of WB_SHAPE_KINDS. The entry's category argument is the name of the
// local vector that receives its type id, so a category name used there must exist as a vector
// here.
#define WB_SHAPE_CATEGORY(Name, Graphic, graphicType, actionType, gesture, Drawer, category, ...) \
  category.push_back(FGraphicType::graphicType);
  WB_SHAPE_KINDS(WB_SHAPE_CATEGORY)
#undef WB_SHAPE_CATEGORY
  const std::vector<std::vector<int>> categories = {
      closed, segment, {FGraphicType::typeTrace}, {FGraphicType::typeText}};
  for (const auto& c : categories) {
    if (std::find(c.begin(), c.end(), typeId) != c.end()) return c;
  }
  return std::nullopt;
}

// An empty list or a single graphic passes even if its type has no category. With more, the first
// one's category decides: two traces pass, a trace and a text fail, and so do two graphics of an
// uncategorised type.
bool SelectedGraphicController::areAllTypesSame(const FGraphicList& graphics) {
  if (graphics.size() <= 1) return true;
  const auto category = getCategory(graphics.front()->getType());
  if (!category) return false;
  return std::all_of(graphics.begin(), graphics.end(), [&](const FGraphicPtr& g) {
    return std::find(category->begin(), category->end(), g->getType()) != category->end();
  });
}

// ---- actions ------------------------------------------------------------------------------

void SelectedGraphicController::makeModifyAction(const FActionSelectPtr& select,
                                                 const QColor& color, bool toSend) {
  if (!frameOf(select)) return;
  auto action = FActionAppGenerator::generateDetachedAs<FActionModifyGraphic>(
      select->getPage(), FActionType::action_modifygraphic, select->userInfo);
  if (!action) return;
  action->selectedUI = select->selectedUI;
  action->graphics = select->selectedList;
  action->start();
  if (toSend) {
    // After a preview the graphics already wear the new colour, so the priorProps of this action
    // would start from it. Going from red through blue to green, the first preview saves red, the
    // second leaves it there, and the commit puts red back: one history entry from red to green.
    if (!savedProperties.empty()) action->priorProps = savedProperties;
  } else {
    if (savedProperties.empty()) savedProperties = action->priorProps;
    lastPreview = color;
  }
  action->doing(action->applyColorToGraphics(color));
  action->isSend2Remote = toSend;
  // Only the commit enters the history, and only with a change: a preview must not drop the
  // author's redo list.
  if (toSend && !action->modifiedProps.empty()) FActionAppGenerator::addToHistory(action);
  action->end();
  if (toSend) savedProperties.clear();
  // Changes only the swatch and keeps visibility and place, so it needs no deferred step.
  toolbarState = toolbarState.copyWith(color);
  publish();
}

void SelectedGraphicController::stackItemClick(const FActionSelectPtr& select,
                                               FGestureSelect* gesture, bool top) {
  if (!select) return;
  // A colour still on preview is committed first: the next edit must find it in the history
  // before itself and record the previewed colour as the one before its own change.
  hideColorPanel(select);
  auto action = FActionAppGenerator::generateDetachedAs<FActionModifyGraphic>(
      select->getPage(), FActionType::action_modifygraphic, select->userInfo);
  if (!action) return;
  action->selectedUI = select->selectedUI;
  action->graphics = select->selectedList;
  action->start();
  action->doing(top ? action->applyTopToStack() : action->applyBackToStack());
  // With no modified properties there is nothing to undo, so no entry is made.
  if (!action->modifiedProps.empty()) FActionAppGenerator::addToHistory(action);
  action->end();
  if (gesture) gesture->unSelectedAll();
}

void SelectedGraphicController::topItemClick(const FActionSelectPtr& s, FGestureSelect* g) {
  stackItemClick(s, g, true);
}

void SelectedGraphicController::bottomItemClick(const FActionSelectPtr& s, FGestureSelect* g) {
  stackItemClick(s, g, false);
}

void SelectedGraphicController::deleteItemClick(const FActionSelectPtr& select,
                                                FGestureSelect* gesture) {
  if (!select) return;
  // Commits a previewed colour while the graphics are still there to be recoloured.
  hideColorPanel(select);
  auto action = FActionAppGenerator::generateActionAs<FActionDelete>(
      select->getPage(), FActionType::action_delete, select->userInfo);
  // The selection is ended below even if no action could be made.
  if (action) {
    action->setGraphics(*select->selectedList);
    action->start();
    action->doing();
    action->end();
  }
  if (gesture) gesture->unSelectedAll();
}

void SelectedGraphicController::copyItemClick(const FActionSelectPtr& select,
                                              FGestureSelect* gesture) {
  if (!select || select->selectedList->empty()) return;
  // This commit stands even if the copy is refused below.
  hideColorPanel(select);
  // Past what one peer message may make, every peer would refuse the copies: none are made here.
  ParserUtils::MadeCount made;
  // The whole selection is counted before anything is made, so a refusal leaves no partial set of
  // copies. Null entries are skipped.
  for (const auto& source : *select->selectedList) {
    if (!source || made.add(*source)) continue;
    qDebug().noquote() << QStringLiteral(
                              "SelectedGraphicController: copy refused, %1 graphics of %2 points "
                              "so far (at most %3 graphics of %4 points)")
                              .arg(made.graphics)
                              .arg(made.points)
                              .arg(ParserUtils::kMaxMadeGraphics)
                              .arg(ParserUtils::kMaxMadePoints);
    return;
  }
  const auto page = select->getPage();
  auto action = FActionAppGenerator::generateDetachedAs<FActionCopy>(page, FActionType::action_copy,
                                                                     select->userInfo);
  if (!action) return;
  action->setCopyList(*select->selectedList);
  if (action->copyList.empty()) return;
  FActionAppGenerator::addToHistory(action);
  const auto& g = GlobalDataManager::instance();
  // The shift is given in pixels and as a share of the drawer: 50 in a drawer 1000 wide is a ratio
  // of 0.05.
  action->moveCopies(50, 50);
  action->offsetRatioX = 50.0 / g.getDrawerWidth();
  action->offsetRatioY = 50.0 / g.getDrawerHeight();
  action->start();
  action->end();
  // Without a gesture the copies are made, but they are not selected.
  if (!gesture) return;
  gesture->unSelectedAll();

  auto next = FActionAppGenerator::generateActionAs<FActionSelect>(page, FActionType::action_select,
                                                                   select->userInfo);
  if (!next) return;
  next->isSend2Remote = false;
  *next->selectedList = action->copyList;
  // Left unset so that the first copy supplies the rectangle; starting from an empty one at (0, 0)
  // could pull the origin into the union.
  std::optional<QRectF> bound;
  for (const auto& c : action->copyList) {
    const QRectF b = c->getBound();
    bound = bound ? MathUtils::rectExpandToInclude(*bound, b) : b;
  }
  auto frame =
      FGraphicAppGenerator::generateGraphicAs<FGraphicSelected>(FGraphicType::typeSelected);
  if (!frame) frame = std::make_shared<FGraphicSelected>();
  frame->setCircleRadius(gesture->circleRadius);
  // Static, so this sets the length for all frames, while the radius above belongs to this one.
  FGraphicSelected::circleLength = gesture->circleLength;
  frame->setSelectedRect(bound.value_or(QRectF()));
  frame->setCanvasSize(g.screenWidth, g.screenHeight);
  next->setSelectedUI(frame);
  next->selected();
  gesture->selectAction = next;
  if (page && page->graphicManager) page->graphicManager->addGraphic(frame);
  // Needs the frame set above, since showToolbar gives up without one. It binds the buttons to the
  // copies.
  onSelected(next, gesture);
}

// ---- buttons ------------------------------------------------------------------------------

// By value: the click ends the selection, which lets go of the bound one.
void SelectedGraphicController::onTop() {
  // With nothing bound this is null, and the click handlers return at once.
  const auto s = boundAction_;
  topItemClick(s, boundGesture_);
}
void SelectedGraphicController::onBottom() {
  const auto s = boundAction_;
  bottomItemClick(s, boundGesture_);
}
void SelectedGraphicController::onCopy() {
  const auto s = boundAction_;
  copyItemClick(s, boundGesture_);
}
void SelectedGraphicController::onDelete() {
  const auto s = boundAction_;
  deleteItemClick(s, boundGesture_);
}
// Needs no local copy: showColorPanel only takes the frame out of the action and does not end the
// selection.
void SelectedGraphicController::onColor() { showColorPanel(boundAction_); }

// toSend keeps its default of false, so a pick stays a preview until hideColorPanel commits it.
void SelectedGraphicController::onColorPicked(const QColor& color) {
  const auto s = boundAction_;
  if (s) makeModifyAction(s, color);
}

void SelectedGraphicController::onMoreColors() { showColorWheel(); }
