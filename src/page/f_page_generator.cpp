#include "page/f_page_generator.h"

#include "model/utils.h"

FPageGenerator::FPageGenerator() : random_(QRandomGenerator::securelySeeded()) {}

std::string FPageGenerator::generatePageId() {
  std::string digits;
  for (int i = 0; i < 3; ++i) digits += std::to_string(65 + random_.bounded(25));
  return "p_" + digits + "_" + std::to_string(Utils::getCurrentTS());
}

FPagePtr FPageGenerator::createPage() {
  auto page = std::make_shared<FPage>();
  page->id = generatePageId();
  return page;
}
