#pragma once

#include <vector>

#include "gesture/f_gesture.h"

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
constexpr int kGestureCount = 15;

class FGestureSelectListener;

// The fifteen tool slots in index order, each holding its tool's gesture.
std::vector<FGesturePtr> makeBoardGestureSet(QObject* viewContext,
                                             FGestureSelectListener* selectListener);
// Makes the set above the one UserManager builds for a joined user.
void registerBoardGestureSet();
