#pragma once

#include <map>
#include <memory>

#include "parser/action/f_action_manager_saver.h"
#include "parser/graphic/f_graphic_saver.h"
#include "parser/page/f_page_bg_codecs.h"

// The three registries of savers: actions, graphics by graphic type id, backgrounds by
// background type id.
class FPageSaver {
 public:
  virtual ~FPageSaver() = default;

  void addGraphicSaver(int type, std::shared_ptr<FGraphicSaver> saver) {
    graphicSavers[type] = std::move(saver);
  }
  std::shared_ptr<FGraphicSaver> getGraphicSaver(int type) const;
  std::shared_ptr<FActionSaver> getActionSaver(int type) const;
  std::shared_ptr<FPageBgSaver> getBgSaver(int type) const;

  std::shared_ptr<FActionManagerSaver> actionManagerSaver;
  std::map<int, std::shared_ptr<FGraphicSaver>> graphicSavers;
  std::map<int, std::shared_ptr<FPageBgSaver>> bgSavers;
};

// The board's own codecs, registered once.
class FSimplePageSaver : public FPageSaver {
 public:
  FSimplePageSaver();
};
