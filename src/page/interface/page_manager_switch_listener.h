#pragma once

// Told when the board's whole page manager has been replaced (by one built from a full history).
class PageManagerSwitchListener {
 public:
  virtual ~PageManagerSwitchListener() = default;
  virtual void onPageManagerChange() = 0;
};
