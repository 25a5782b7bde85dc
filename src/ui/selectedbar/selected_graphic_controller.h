#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <optional>
#include <vector>

#include "action/f_action_modify_graphic.h"
#include "action/f_action_select.h"
#include "gesture/f_gesture_select.h"

// Visibility and place (view pixels) of one overlay; the toolbar's also carries its colour.
struct ControlState {
  bool visible = false;
  QPointF position;
  std::optional<QColor> color;

  ControlState copyWith(std::optional<QColor> c) const { return {visible, position, c}; }
  bool operator==(const ControlState&) const = default;
};

// Drives the toolbar beside a selection, its colour panel and colour wheel: where they show,
// and the actions their buttons make (recolour, raise, lower, copy, delete).
class SelectedGraphicController : public QObject, public FGestureSelectListener {
  Q_OBJECT
 public:
  static constexpr QSizeF kToolbarSize{232, 56};
  static constexpr QSizeF kPanelSize{250, 109.6};
  static constexpr QSizeF kWheelSize{182, 262};

  explicit SelectedGraphicController(QObject* parent = nullptr);

  void onSelected(const FActionSelectPtr& action, FGestureSelect* gesture) override;
  void onUnSelect(const FActionSelectPtr& action) override;
  void onHide(const FActionSelectPtr& action) override;
  void onShow(const FActionSelectPtr& action) override;

  // The three overlay views; while one is missing its overlay never shows.
  void frameInit(QWidget* toolbar, QWidget* panel, QWidget* wheel);

  void showToolbar(const FActionSelectPtr& action);
  void hideToolbar(const FActionSelectPtr& action);
  void showColorPanel(const FActionSelectPtr& action);
  void hideColorPanel(const FActionSelectPtr& action);
  void showColorWheel();
  void hideColorWheel();

  static bool areAllTypesSame(const FGraphicList& graphics);
  // The category holding the type id, none for a type in no category.
  static std::optional<std::vector<int>> getCategory(int typeId);

  // A preview (toSend false) stays outside the history; a commit carries the properties from
  // before the first preview.
  void makeModifyAction(const FActionSelectPtr& action, const QColor& color, bool toSend = false);
  void topItemClick(const FActionSelectPtr& action, FGestureSelect* gesture);
  void bottomItemClick(const FActionSelectPtr& action, FGestureSelect* gesture);
  void copyItemClick(const FActionSelectPtr& action, FGestureSelect* gesture);
  void deleteItemClick(const FActionSelectPtr& action, FGestureSelect* gesture);

  // The buttons and the panel run these.
  void onTop();
  void onBottom();
  void onCopy();
  void onDelete();
  void onColor();
  void onColorPicked(const QColor& color);
  void onMoreColors();

  ControlState toolbarState;
  ControlState panelState;
  ControlState wheelState;
  bool sameCategory = false;
  // Properties before the first preview of the open panel, and the last colour previewed.
  FPropsMap savedProperties;
  std::optional<QColor> lastPreview;
  // Whether the board is dark (outside the infinite canvas the first preset turns white).
  bool isDarkMode = false;

 signals:
  // Any overlay state changed; the views follow.
  void statesChanged();

 private:
  void stackItemClick(const FActionSelectPtr& action, FGestureSelect* gesture, bool top);
  void deferred(std::function<void()> step);
  void publish();

  QPointer<QWidget> toolbarKey_, panelKey_, wheelKey_;
  FActionSelectPtr boundAction_;
  FGestureSelect* boundGesture_ = nullptr;  // the gestures outlive the controller's calls
};
