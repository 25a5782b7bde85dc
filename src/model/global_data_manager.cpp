/*
 * Holds the board's shared sizes and tells the listeners each time the drawing area's width or
 * height is set.
 */
#include "model/global_data_manager.h"

GlobalDataManager& GlobalDataManager::instance() {
  static GlobalDataManager inst;
  return inst;
}

void GlobalDataManager::resetForTests() { instance() = GlobalDataManager(); }

void GlobalDataManager::setDrawerWidth(int w) {
  drawerWidth_ = w;
  notifyListeners();
}

void GlobalDataManager::setDrawerHeight(int h) {
  drawerHeight_ = h;
  notifyListeners();
}

double GlobalDataManager::getSizeRadio() const {
  if (isInfinity) return 1;
  const double w = drawerWidth_, h = drawerHeight_, sw = screenWidth, sh = screenHeight;
  // The tighter side decides: 1600 by 800 in 3840 by 2160 is wider (2.0 against 1.78), so the
  // scale is 800/2160, about 0.37.
  if (w / h > sw / sh) return h / sh;
  return w / sw;
}

int GlobalDataManager::addListener(Listener l) {
  listeners_[nextListenerId_] = std::move(l);
  return nextListenerId_++;
}

void GlobalDataManager::removeListener(int id) { listeners_.erase(id); }

void GlobalDataManager::notifyListeners() {
  // A copy: a listener may remove itself while being told.
  const auto snapshot = listeners_;
  // Because the copy is walked, a listener removed by another during this pass is still called.
  for (const auto& [id, l] : snapshot) l();
}
