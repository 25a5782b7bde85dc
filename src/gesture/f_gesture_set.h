#pragma once

#include <algorithm>
#include <vector>

#include "gesture/f_gesture.h"
#include "graphic/f_shape_kinds.h"

// Tool indices of the local user's gesture list.
constexpr int kTraceGestureIndex = 0;
constexpr int kRectErasureGestureIndex = 1;
constexpr int kLineGestureIndex = 2;
constexpr int kPenGestureIndex = 3;
constexpr int kArrowLineGestureIndex = 4;
constexpr int kParallelogramGestureIndex = 5;
constexpr int kCapsuleGestureIndex = 6;
constexpr int kRhombusGestureIndex = 7;
constexpr int kHexagonGestureIndex = 8;
constexpr int kCircleGestureIndex = 9;
constexpr int kTriangleGestureIndex = 10;
constexpr int kRectGestureIndex = 11;
constexpr int kPentagonGestureIndex = 12;
constexpr int kTextGestureIndex = 13;
constexpr int kSelectGestureIndex = 14;
// One past the highest index, the shapes' rows included.
#define WB_SHAPE_GESTURE_INDEX(Name, Graphic, graphicType, actionType, gesture, ...) gesture,
constexpr int kGestureCount =
    1 + std::max({kTraceGestureIndex, kRectErasureGestureIndex, kPenGestureIndex,
                  WB_SHAPE_KINDS(WB_SHAPE_GESTURE_INDEX) kTextGestureIndex, kSelectGestureIndex});
#undef WB_SHAPE_GESTURE_INDEX

class FGestureSelectListener;

// The tool slots in index order, each holding its tool's gesture.
std::vector<FGesturePtr> makeBoardGestureSet(QObject* viewContext,
                                             FGestureSelectListener* selectListener);
// Makes the set above the one UserManager builds for a joined user.
void registerBoardGestureSet();
