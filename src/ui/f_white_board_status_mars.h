#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "mars/mars_receive_port.h"
#include "utils/network_status.h"

class FAction;
class FPageManager;
class FWhiteBoardStatusState;

// A full history being replayed in slices, so that the UI thread stays free between frames; what
// the port delivers meanwhile waits for it, in order, as it waited for a replay in one call.
struct FHistoryReplay {
  std::shared_ptr<FPageManager> manager;
  bool anyPage = false;
  std::vector<std::string> texts;
  size_t next = 0;
  std::deque<MarsPortMessage> held;
};

// The board's long-link session, kept in the board state: joining, what the library reports on
// the receive port, what goes to the peers, and the end of the session.
class FWhiteBoardStatusMars {
 public:
  explicit FWhiteBoardStatusMars(FWhiteBoardStatusState& state) : s_(state) {}

  // Joins with the current user; a session still running is ended first.
  void initMarsConnect();
  // Leaves (participant) or closes (owner) the session; nothing reaches the library after it.
  void endMarsConnect();
  void onWindowClose();
  // Asks the library to reset the shared screen; nothing without a connection.
  void changeScreenSource();

  void sendActionDataAsync(FAction& action, int64_t timestamp);
  // The page status to the peers; nothing leaves without a connection.
  void sendWBStatusDataAsync();
  // Takes the size as this board's shared canvas size, then sends it (type 0 drawer size on
  // joining, 1 the owner's window on an infinite canvas).
  void sendWBCanvasSizeAsync(int width, int height, int type);
  // A peer's laser message: the host hears when the peers' pointer turns on or off, and the
  // peers' dot follows it. A message without a boolean "is_active" is dropped.
  void onLaserPen(const std::string& content);
  void onSomeCallback(const std::string& text);
  // The progress of joining goes to the board state's statusText (and the log).
  void _updateOrShowDialog(const std::string& text);

  // Everything the receive port delivers.
  void onPortMessage(const MarsPortMessage& message);
  void onCommand(const std::string& command, const std::string& content, bool flag);
  void onEvent(int64_t code);
  void _handleNativeMessage(const MessageContentPair& record);
  void onNetworkStatus(const NetworkStatus& status);
  // Replays what is left of a history being replayed at once: a host command, the user's input
  // and the end of the session must find it done, as they did when it was replayed in one call.
  void finishHistoryReplay();

 private:
  void startHistoryReplay(const std::string& status, std::vector<std::string> texts);
  // One slice of about half a frame, then the next is posted; the last adopts the manager.
  void replaySlice();
  // Parses and applies the next messages for about the budget (0: all that are left).
  void replayItems(long long budgetNs);
  void endHistoryReplay();
  // True while a connection may be called.
  bool isLive() const;
  void endSession(bool catchErrors);

  FWhiteBoardStatusState& s_;
};
