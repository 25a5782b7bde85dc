#pragma once

#include <QRandomGenerator>
#include <string>

#include "page/f_page.h"

// Makes pages with ids "p_" + three numbers from 65 to 89 + "_" + epoch milliseconds.
class FPageGenerator {
 public:
  FPageGenerator();
  FPagePtr createPage();
  std::string generatePageId();

 private:
  QRandomGenerator random_;
};
