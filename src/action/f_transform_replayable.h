#pragma once

#include <cstdint>
#include <optional>

class FActionManager;

// An action whose effect on its graphics is a matrix kept in a size-independent form, so that it
// can be laid again on the graphics after the canvas changes size.
class FTransformReplayable {
 public:
  virtual ~FTransformReplayable() = default;

  // Every graphic of the action back to the identity matrix.
  virtual void resetTransformState() = 0;
  // The matrix rebuilt for the present drawer size and applied to the graphics.
  virtual void updateFrame4CanvasSizeChanged() = 0;
  // When the action last took effect on its graphics, among all such actions; none before.
  virtual std::optional<uint64_t> appliedOrder() const = 0;

  // The next position in the order of applications.
  static uint64_t nextAppliedOrder() { return ++appliedCounter; }

 private:
  static inline uint64_t appliedCounter = 0;
};

// Lays the history's transforms on their graphics again for the present canvas size: every
// graphic they touched back to identity, then the transforms in effect (not undone), in the
// order they were applied, whoever made them.
void replayTransformsForCanvasSize(const FActionManager& history);
