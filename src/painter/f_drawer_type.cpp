/*
 * Turns a redraw kind into text by choosing a literal in a switch and putting one shared prefix
 * before it.
 */
#include "painter/f_drawer_type.h"

std::string toString(FDrawerType type) {
  // Stays in place for a number cast to the enum that matches no case, giving
  // "FDrawerType.unknown".
  const char* name = "unknown";
  switch (type) {
    case FDrawerType::start:
      name = "start";
      break;
    case FDrawerType::doing:
      name = "doing";
      break;
    case FDrawerType::end:
      name = "end";
      break;
    case FDrawerType::undo:
      name = "undo";
      break;
    case FDrawerType::redo:
      name = "redo";
      break;
    case FDrawerType::invalidate:
      name = "invalidate";
      break;
    case FDrawerType::addName:
      name = "addName";
      break;
    case FDrawerType::copy:
      name = "copy";
      break;
    case FDrawerType::selected:
      name = "selected";
      break;
    case FDrawerType::unSelected:
      name = "unSelected";
      break;
    case FDrawerType::transform:
      name = "transform";
      break;
    case FDrawerType::modify:
      name = "modify";
      break;
    case FDrawerType::reCreate:
      name = "reCreate";
      break;
  }
  // The prefix must be a std::string first, as two character pointers cannot be added.
  return std::string("FDrawerType.") + name;
}
