#pragma once

#include <functional>
#include <map>
#include <memory>

#include "graphic/f_graphic.h"

// Creates graphics by type code, each with a fresh id "g_<counter>_<ABC>_<ms of the second>".
class FGraphicGenerator {
 public:
  using Creator = std::function<FGraphicPtr()>;

  void addCreator(int type, Creator creator);
  // Empty for an unregistered type (the counter still advances).
  FGraphicPtr createGraphic(int type);
  void resetCounter() { counter_ = 0; }

 private:
  std::map<int, Creator> creators_;
  int counter_ = 0;
};
