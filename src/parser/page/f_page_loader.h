#pragma once

#include <map>
#include <memory>

#include "parser/action/f_action_manager_loader.h"
#include "parser/graphic/f_graphic_loader.h"
#include "parser/page/f_page_bg_codecs.h"

// The three registries of loaders: actions, graphics by graphic type id, backgrounds by
// background type id.
class FPageLoader {
 public:
  virtual ~FPageLoader() = default;

  void addGraphicLoader(int type, std::shared_ptr<FGraphicLoader> loader) {
    graphicLoaders[type] = std::move(loader);
  }
  std::shared_ptr<FGraphicLoader> getGraphicLoader(int type) const;
  std::shared_ptr<FActionLoader> getActionLoader(int type) const;
  std::shared_ptr<FPageBgLoader> getBgLoader(int type) const;

  std::shared_ptr<FActionManagerLoader> actionManagerLoader;
  std::map<int, std::shared_ptr<FGraphicLoader>> graphicLoaders;
  std::map<int, std::shared_ptr<FPageBgLoader>> bgLoaders;
};

// The board's own codecs, registered once.
class FSimplePageLoader : public FPageLoader {
 public:
  FSimplePageLoader();
};
