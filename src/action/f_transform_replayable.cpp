/*
 * Resets every replayable transform in the history, undone ones included, then gathers those in
 * effect from the users' undo lists and lays them again in one common order.
 */
#include "action/f_transform_replayable.h"

#include <algorithm>
#include <vector>

#include "action/f_action_manager.h"

void replayTransformsForCanvasSize(const FActionManager& history) {
  for (const auto& action : history.getActions()) {
    if (auto* r = dynamic_cast<FTransformReplayable*>(action.get())) r->resetTransformState();
  }
  std::vector<FTransformReplayable*> inEffect;
  for (const auto& user : history.userOrder()) {
    const FUserActionQueue* queue = history.queueOf(user);
    if (!queue) continue;
    for (const auto& action : queue->undoList) {
      auto* r = dynamic_cast<FTransformReplayable*>(action.get());
      if (!r || !r->appliedOrder() || action->state == FAction::kStateInvalidated) continue;
      inEffect.push_back(r);
    }
  }
  // Gathering goes user by user, so orders 1 and 4 from one and 2 from another must become 1, 2,
  // 4.
  std::stable_sort(inEffect.begin(), inEffect.end(), [](const auto* a, const auto* b) {
    return *a->appliedOrder() < *b->appliedOrder();
  });
  for (auto* r : inEffect) r->updateFrame4CanvasSizeChanged();
}
