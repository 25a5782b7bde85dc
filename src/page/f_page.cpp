#include "page/f_page.h"

#include "action/f_action_manager.h"
#include "graphic/f_graphic_manager.h"
#include "painter/custom_painter/f_page_bg_drawable.h"
#include "painter/f_draw_requester.h"

FPage::FPage()
    : actionManager(std::make_shared<FActionManager>(this)),
      graphicManager(std::make_shared<FGraphicManager>(this)) {}

FPage::~FPage() = default;
