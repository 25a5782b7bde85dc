#pragma once

#include <functional>
#include <map>

#include "model/f_user_info.h"

// Process-wide sizes, offsets, modes and the local user, read by every part of the board.
class GlobalDataManager {
 public:
  using Listener = std::function<void()>;

  static GlobalDataManager& instance();
  // Tests start from the initial values; listeners are dropped too.
  static void resetForTests();

  int getDrawerWidth() const { return drawerWidth_; }
  int getDrawerHeight() const { return drawerHeight_; }
  // Each call notifies every listener, changed value or not.
  void setDrawerWidth(int w);
  void setDrawerHeight(int h);
  // The scale at which the shared canvas fits into the drawing area (1 on an infinite canvas).
  double getSizeRadio() const;

  int addListener(Listener l);
  void removeListener(int id);

  int screenWidth = 3840;
  int screenHeight = 2160;
  double offsetX = 0;
  double offsetY = 0;
  FUserInfoPtr userInfo;  // the current (local) user
  bool isInfinity = false;

 private:
  GlobalDataManager() = default;
  void notifyListeners();

  int drawerWidth_ = 1600;
  int drawerHeight_ = 900;
  std::map<int, Listener> listeners_;
  int nextListenerId_ = 0;
};
