#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mars/connection_status.h"
#include "mars/mars_receive_port.h"
#include "model/json_types.h"
#include "model/matrix4.h"
#include "model/user_manager.h"
#include "ui/alert_banner.h"
#include "ui/f_white_board_inbox.h"
#include "utils/network_status.h"
#include "utils/value_notifier.h"

class BoardStateTestPeer;
class FAction;
class FGraphic;
class FJsonParseJob;
class FPage;
class FPageManager;
class FSimpleLoader4Remote;
class FSimpleSaver4Remote;
class FWhiteBoardStatusState;
class MarsConnection;
class NetworkMonitor;

// One of this board's actions sent to the session and not yet seen in its log, known by its text.
struct FUnloggedAction {
  size_t textHash = 0;
  size_t textSize = 0;
  std::string text;
  std::weak_ptr<FPage> page;
  std::vector<std::weak_ptr<FGraphic>> graphics;  // what it put on the page
  uint64_t serial = 0;                            // its turn among this board's sends, from 1
  std::vector<std::pair<std::weak_ptr<FGraphic>, Matrix4>> moves;  // what it did to their matrices
  std::vector<std::weak_ptr<FGraphic>> copies;                     // the copies it made
  std::vector<std::weak_ptr<FGraphic>> recoloured;                 // what it recoloured
  // The step its hides go through, held until the log has it: a new action may drop an undone
  // one from its author's history meanwhile, and what its undo showed again still decides what
  // a peer's step hides. Held here rather than by the page, which the action would keep alive.
  std::shared_ptr<FAction> step;
};

// One of this board's action messages sent from the stand-in page, which the peers know by no id:
// it goes again under the id the owner's status gives the page.
struct FStandInSend {
  Json message;
  std::weak_ptr<FPage> page;
  std::vector<std::weak_ptr<FGraphic>> graphics;  // what it put on the page
};

// The long-link session: what the session part joins, sends with and receives on. Empty before
// the first join; kept after the end so that the library's closing events still arrive on the
// port.
struct SessionLink {
  // The host's long-link address, set by the join command.
  std::string marsHost;
  // Hands a laser message to the peers; the session sets it while a connection exists.
  std::function<void(const std::string&)> laserPenSender;
  bool isRemoteLaserActive = false;
  std::shared_ptr<MarsConnection> marsConnection;
  std::unique_ptr<MarsReceivePort> replyPort;
  std::unique_ptr<NetworkMonitor> networkMonitor;
  std::optional<NetworkStatus> networkStatus;
  ConnectionStatus connectionStatus = ConnectionStatus::closed;
  // Set by the end of a session: nothing more goes into the library.
  bool isMarsConnectionEnded = false;
  // From the start of a link until its first full history arrives: that history replaces the
  // board's pages, so what would be drawn meanwhile would vanish and reach nobody.
  bool awaitingHistory = false;
  std::unique_ptr<FSimpleSaver4Remote> saver4Remote;
  std::unique_ptr<FSimpleLoader4Remote> loader4Remote;
  // This board's actions sent and not yet seen in the log, oldest first.
  std::deque<FUnloggedAction> unloggedActions;
  uint64_t unloggedSerial = 0;
  // This board's screen changes sent and not yet seen in the log. The board started over when it
  // sent one; what the log brings meanwhile lies before it there, and every other board drops it.
  int unloggedScreenChanges = 0;
  // What this board sent from the stand-in page, oldest first.
  std::vector<FStandInSend> standInSends;
};

// The board's long-link session: joining, what the library reports on the receive port, what
// goes to the peers, and the end of the session. The board state holds one; it owns the
// session's fields, the users and what the session tells the user.
class FWhiteBoardStatusMars {
 public:
  ~FWhiteBoardStatusMars();
  FWhiteBoardStatusMars(const FWhiteBoardStatusMars&) = delete;
  FWhiteBoardStatusMars& operator=(const FWhiteBoardStatusMars&) = delete;

  // The session; changed by this part alone.
  const SessionLink& session() const { return session_; }

  // The current user, who joins the session; changed by the three operations below.
  const UserManager& userManager() const { return userManager_; }
  // The launch identity as the current user, with a dispatcher; the board's user from now on.
  void setCurrentUserInfo(const std::string& nickName, const std::string& number, FRoleType role,
                          const std::string& sessionId, const std::string& ownerNumber);
  // The host's joined user as the current user (its gestures are built next).
  void setCurrentUser(FUserInfoPtr user);
  // Builds the current user's gestures; the board's user from now on.
  void setDispatcherUserInfo(QObject* viewContext, FGestureSelectListener* selectListener);

  // The latest progress of joining; no view shows it. Set by _updateOrShowDialog.
  const ValueNotifier<std::string>& statusText() const { return statusText_; }
  // The session's warning for the alert banner, which empties it when closed.
  AlertMessageHolder& alertMessage() { return alertMessage_; }

  // Joins the host's long-link address with the current user; a session still running is ended
  // first.
  void joinAt(const std::string& marsHost);

  // Joins with the current user at the address last joined; a session still running is ended
  // first.
  void initMarsConnect();
  // Leaves (participant) or closes (owner) the session; nothing reaches the library after it.
  void endMarsConnect();
  void onWindowClose();
  // Asks the library to reset the shared screen; nothing without a connection. Until the log
  // holds it, the board takes no page content from the log.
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
  // A press refused while the session's history is not in yet: the user is told why.
  void onPressBeforeHistory();
  // The progress of joining goes to statusText (and the log).
  void _updateOrShowDialog(const std::string& text);

  // Everything the receive port delivers. Long texts are parsed on a worker, and nothing
  // overtakes what came before it.
  void onPortMessage(MarsPortMessage message);
  void onCommand(const std::string& command, const std::string& content, bool flag);
  void onEvent(int64_t code);
  void _handleNativeMessage(const MessageContentPair& record);
  void onNetworkStatus(const NetworkStatus& status);
  // Replays what is left of a history being replayed, or waiting in the inbox, at once, with
  // everything the port delivered before it: a host command, the user's input and the end of the
  // session must find it done, as they did when it was replayed in one call.
  void finishHistoryReplay();
  // What the port delivered and the board has not applied yet.
  const FWhiteBoardInbox& inbox() const { return *inbox_; }
  // What the reply port reads a full history with, on the library's thread.
  MarsHistoryReader historyReader();

 private:
  friend class FWhiteBoardStatusState;
  friend class BoardStateTestPeer;
  friend class FWhiteBoardInbox;
  explicit FWhiteBoardStatusMars(FWhiteBoardStatusState& state);

  void onCommand(const std::string& command, const std::string& content, bool flag,
                 std::optional<Json>* parsed);
  void handleRecord(MessageContentPair record, std::shared_ptr<FJsonParseJob> parsed);
  // Applies one port message when its turn in the inbox comes.
  void dispatch(FPortEntry& entry);
  FSimpleLoader4Remote& loader();
  // A full history replaced the pages with the manager's.
  void onHistoryReplayed(const std::shared_ptr<FPageManager>& manager, bool afterReconnect);
  // True while a connection may be called.
  bool isLive() const;
  // The shared screen size, this board's own or a peer's; false when it is refused.
  bool applyScreenSize(int width, int height);
  void endSession(bool catchErrors);
  // Until the log gives the action back, what it brings from the others goes under its graphics.
  void noteUnlogged(FAction& action, const std::string& text);
  // The moves the action made on this board wait for the log with it; a peer's move the log
  // brings meanwhile goes under them.
  static void noteUnloggedMoves(const std::optional<std::string>& transformId, bool undone,
                                FUnloggedAction& sent);
  // A copy's copies follow the moves of their sources that the log holds before the copy.
  static void noteUnloggedCopies(FAction& action, FUnloggedAction& sent);
  // A recolour, its undo or its redo, named by the change's id: the colour it gives stays over
  // the peers' recolours that the log brings meanwhile.
  static void noteUnloggedColours(const std::optional<std::string>& changeId, bool undone,
                                  FUnloggedAction& sent);
  static void dropUnloggedMoves(const FUnloggedAction& logged);
  // The log gave back one of this board's actions: it stands above all the log brought so far.
  void onOwnActionStored(const std::string& text);
  // True (and said) while a screen change of this board's own is not in the log yet: what the
  // log brings now is dropped with the page it was drawn on.
  bool beforeOwnScreenChange(const char* what) const;
  void forgetUnlogged();
  // A whole history replaced the pages, a peer's screen change started a page over, or a status
  // named a page the history lacked: what this board sent there (those `take` keeps) and the log
  // does not hold yet goes on them again, where the log will hold it, after everything there.
  using UnloggedFilter = std::function<bool(const FUnloggedAction&, const Json& message)>;
  void reapplyUnlogged(const UnloggedFilter& take = {});
  // A status took the stand-in page over: what this board sent from it goes again, once each and
  // in order, under the page's new id; what it sent for that id and could not draw is drawn.
  void sendAgainFromAdoptedPage(const FPagePtr& page);

  FWhiteBoardStatusState& s_;
  // Declared before the session, which outlives none of them.
  UserManager userManager_;
  ValueNotifier<std::string> statusText_{"正在处理中..."};
  AlertMessageHolder alertMessage_;
  SessionLink session_;
  // Worker tasks reach it through a weak pointer: a board gone meanwhile applies nothing.
  const std::shared_ptr<FWhiteBoardInbox> inbox_;
};
