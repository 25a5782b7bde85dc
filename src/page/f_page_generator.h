#pragma once

#include <string>

#include "page/f_page.h"

// Makes pages with ids "p_" + three numbers from 65 to 89 + "_" + epoch milliseconds.
class FPageGenerator {
 public:
  FPagePtr createPage();
  std::string generatePageId();
};
