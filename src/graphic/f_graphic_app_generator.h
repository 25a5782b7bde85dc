#pragma once

#include <memory>

#include "graphic/f_graphic_generator.h"

// The process-wide generator with the board's graphic classes registered.
class FGraphicAppGenerator {
 public:
  static FGraphicAppGenerator& instance();
  static FGraphicPtr generateGraphic(int type);
  template <typename T>
  static std::shared_ptr<T> generateGraphicAs(int type) {
    return std::dynamic_pointer_cast<T>(generateGraphic(type));
  }
  FGraphicPtr generate(int type);
  // Tests: ids start again at 1.
  static void resetForTests();

 private:
  FGraphicAppGenerator();  // registers the creators
  FGraphicGenerator _graphicGenerator;
};
