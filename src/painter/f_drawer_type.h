#pragma once

#include <string>

// Kinds of redraw task. Only start and doing make a frame draw the task's graphic live.
enum class FDrawerType {
  start,
  doing,
  end,
  undo,
  redo,
  invalidate,
  addName,
  copy,
  selected,
  unSelected,
  transform,
  modify,
  reCreate,
};

// "FDrawerType." followed by the value's name.
std::string toString(FDrawerType type);
