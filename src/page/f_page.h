#pragma once

#include <memory>
#include <string>

class FActionManager;
class FGraphicManager;
class FDrawRequester;
class FPageBgDrawable;

// One page of the board: its graphics, its history, its background and, while it is current,
// the painter. Made through std::make_shared: actions and messages refer to it.
class FPage {
 public:
  FPage();
  ~FPage();
  FPage(const FPage&) = delete;
  FPage& operator=(const FPage&) = delete;

  std::shared_ptr<FDrawRequester> getPainter() const { return painter.lock(); }
  void setPainter(const std::shared_ptr<FDrawRequester>& p) { painter = p; }

  std::string id;
  std::shared_ptr<FActionManager> actionManager;
  std::shared_ptr<FGraphicManager> graphicManager;
  // The painter belongs to the board state.
  std::weak_ptr<FDrawRequester> painter;
  std::shared_ptr<FPageBgDrawable> background;
  bool isLoaded = false;
  bool canUndo = false;
  bool canRedo = false;
  int bmmem = 124416000;
  int bcmem = 0;
};

using FPagePtr = std::shared_ptr<FPage>;
