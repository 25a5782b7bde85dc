#pragma once

#include <string>

class FWhiteBoardStatusState;

// The board's long-link session. The native library and its binding are not in this build yet,
// so the board runs unconnected: joining logs that the connection could not be made, and what
// would go to the peers is dropped after its log line.
class FWhiteBoardStatusMars {
 public:
  explicit FWhiteBoardStatusMars(FWhiteBoardStatusState& state) : s_(state) {}

  void initMarsConnect();
  void endMarsConnect();
  // Asks the library to reset the shared screen; nothing without a connection.
  void changeScreenSource();
  // The page status to the peers; nothing leaves without a connection.
  void sendWBStatusDataAsync();
  // Takes the size as this board's shared canvas size, then sends it (type 0 drawer size on
  // joining, 1 the owner's window on an infinite canvas).
  void sendWBCanvasSizeAsync(int width, int height, int type);
  // A peer's laser message: the host hears when the peers' pointer turns on or off, and the
  // peers' dot follows it. A message without a boolean "is_active" is dropped.
  void onLaserPen(const std::string& content);

 private:
  FWhiteBoardStatusState& s_;
};
