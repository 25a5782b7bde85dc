/*
 * Turns a type number into an action bound to a page and an author. One route files the new action
 * in the page's history at once, unless it is a selection; the detached route leaves that to a
 * later addToHistory. Both set the author before any filing, because the author's number selects
 * the history queue. One shared instance holds the creators and registers them when it is built.
 */
#include "action/f_action_app_generator.h"

#include "action/f_action_clear_all.h"
#include "action/f_action_copy.h"
#include "action/f_action_delete.h"
#include "action/f_action_draw_shapes.h"
#include "action/f_action_draw_text.h"
#include "action/f_action_draw_trace.h"
#include "action/f_action_manager.h"
#include "action/f_action_modify_graphic.h"
#include "action/f_action_rect_erasure.h"
#include "action/f_action_select.h"
#include "action/f_action_transform_graphic.h"
#include "action/f_action_type.h"
#include "page/f_page.h"

// Action classes register here; the shapes come from graphic/f_shape_kinds.h.
// The remote undo and redo markers (61, 62) are made directly, never by the factory.
FActionAppGenerator::FActionAppGenerator() { registerCreators(); }

// Runs from the constructor and again from resetForTests, so a creator the board needs belongs
// here; one added through generator() is lost on a reset. The lambdas capture nothing and take the
// page when called.
void FActionAppGenerator::registerCreators() {
  _actionGenerator.addCreator(
      FActionType::action_normal_trace,
      [](const std::shared_ptr<FPage>& page) { return std::make_shared<FActionDrawTrace>(page); });
  _actionGenerator.addCreator(FActionType::action_recterasure,
                              [](const std::shared_ptr<FPage>& page) {
                                return std::make_shared<FActionRectErasure>(page);
                              });
  _actionGenerator.addCreator(FActionType::action_delete, [](const std::shared_ptr<FPage>& page) {
    return std::make_shared<FActionDelete>(page);
  });
  registerShapeActions(_actionGenerator);
  _actionGenerator.addCreator(FActionType::action_transformgraphic,
                              [](const std::shared_ptr<FPage>& page) {
                                return std::make_shared<FActionTransformGraphic>(page);
                              });
  _actionGenerator.addCreator(FActionType::action_select, [](const std::shared_ptr<FPage>& page) {
    return std::make_shared<FActionSelect>(page);
  });
  _actionGenerator.addCreator(FActionType::action_clearall, [](const std::shared_ptr<FPage>& page) {
    return std::make_shared<FActionClearAll>(page);
  });
  _actionGenerator.addCreator(FActionType::action_copy, [](const std::shared_ptr<FPage>& page) {
    return std::make_shared<FActionCopy>(page);
  });
  _actionGenerator.addCreator(FActionType::action_modifygraphic,
                              [](const std::shared_ptr<FPage>& page) {
                                return std::make_shared<FActionModifyGraphic>(page);
                              });
  // A request for recognized text is met by the plain text drawing action.
  _actionGenerator.addCreator(
      FActionType::action_recognize_text,
      [](const std::shared_ptr<FPage>& page) { return std::make_shared<FActionDrawText>(page); });
}

FActionAppGenerator& FActionAppGenerator::instanceApp() {
  // Built on the first call, with its creators already registered when the reference is returned.
  static FActionAppGenerator inst;
  return inst;
}

FActionPtr FActionAppGenerator::generateActionWithUserInfo(const std::shared_ptr<FPage>& page,
                                                           int type, const FUserInfoPtr& userInfo) {
  return instanceApp()._generateAction(type, page, userInfo);
}

FActionPtr FActionAppGenerator::_generateAction(int type, const std::shared_ptr<FPage>& page,
                                                const FUserInfoPtr& userInfo) {
  FActionPtr action = _actionGenerator.createAction(type, page);
  // A null action goes straight back to the caller, which must check for it.
  if (!action) return nullptr;
  action->userInfo = userInfo;
  // The action's own type decides, not the number asked for, so a selection made under another
  // number is still kept out of the history.
  const int actual = action->getType();
  // Selections stay out of the history.
  if (actual == FActionType::action_select || actual == FActionType::action_fqselect) return action;
  // Without a page or a manager the action is still returned, just not filed.
  if (page && page->actionManager) page->actionManager->addAction(action);
  return action;
}

// Goes past _generateAction and so past its filing. The author is set here all the same, so that
// addToHistory can later find the right queue.
FActionPtr FActionAppGenerator::generateDetachedAction(const std::shared_ptr<FPage>& page, int type,
                                                       const FUserInfoPtr& userInfo) {
  FActionPtr action = instanceApp()._actionGenerator.createAction(type, page);
  if (action) action->userInfo = userInfo;
  return action;
}

// The page comes from the action's weak reference. If the action is null, its page is gone or the
// page has no manager, nothing is filed and the caller is not told.
void FActionAppGenerator::addToHistory(const FActionPtr& action) {
  const auto page = action ? action->getPage() : nullptr;
  if (page && page->actionManager) page->actionManager->addAction(action);
}

void FActionAppGenerator::resetForTests() {
  auto& app = instanceApp();
  // Replaces the generator inside the shared instance, so references from instanceApp stay valid,
  // but its creators must be registered anew.
  app._actionGenerator = FActionGenerator();
  app.registerCreators();
}
