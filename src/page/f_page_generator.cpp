#include "page/f_page_generator.h"

#include "graphic/f_graphic.h"
#include "model/utils.h"

std::string FPageGenerator::generatePageId() {
  // The same six digits as a copy's id.
  return "p_" + FGraphic::generateCloneGraphicId() + "_" + std::to_string(Utils::getCurrentTS());
}

FPagePtr FPageGenerator::createPage() {
  auto page = std::make_shared<FPage>();
  page->id = generatePageId();
  return page;
}
