#pragma once

#include <memory>

#include "action/f_action_generator.h"

// The process-wide action factory: the board's action classes registered, and every new action
// but a selection put into its page's history at once.
class FActionAppGenerator {
 public:
  static FActionAppGenerator& instanceApp();
  // The entry point of gestures, the selection toolbar and the toolbar.
  static FActionPtr generateActionWithUserInfo(const std::shared_ptr<FPage>& page, int type,
                                               const FUserInfoPtr& userInfo);
  template <typename T>
  static std::shared_ptr<T> generateActionAs(const std::shared_ptr<FPage>& page, int type,
                                             const FUserInfoPtr& userInfo) {
    return std::dynamic_pointer_cast<T>(generateActionWithUserInfo(page, type, userInfo));
  }

  // The same action kept out of the history: for previews and for steps that may change nothing,
  // which must not drop their author's redo list. addToHistory files it once it counts.
  static FActionPtr generateDetachedAction(const std::shared_ptr<FPage>& page, int type,
                                           const FUserInfoPtr& userInfo);
  template <typename T>
  static std::shared_ptr<T> generateDetachedAs(const std::shared_ptr<FPage>& page, int type,
                                               const FUserInfoPtr& userInfo) {
    return std::dynamic_pointer_cast<T>(generateDetachedAction(page, type, userInfo));
  }
  static void addToHistory(const FActionPtr& action);

  FActionPtr _generateAction(int type, const std::shared_ptr<FPage>& page,
                             const FUserInfoPtr& userInfo);
  FActionGenerator& generator() { return _actionGenerator; }

  // Tests: only the board's creators, ids counting from 1, the real clock.
  static void resetForTests();

 private:
  FActionAppGenerator();
  void registerCreators();
  FActionGenerator _actionGenerator;
};
