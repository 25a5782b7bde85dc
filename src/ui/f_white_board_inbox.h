#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mars/mars_receive_port.h"
#include "model/json_types.h"
#include "parser/graphic/f_graphic_loader.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "utils/freed_memory.h"

class FJsonParseJob;
class FPageManager;
class FWhiteBoardStatusMars;
class FWhiteBoardStatusState;

// A chunk of a history's texts parsed on a worker, with what the worker read ahead from each
// message for its load (a stroke's samples).
struct FReplayChunk {
  std::shared_ptr<FJsonParseJob> job;
  std::shared_ptr<std::vector<std::unique_ptr<FGraphicPrepared>>> prepared;
};

// A full history's texts parsed in chunks on workers where the library posted them; the
// library's thread waits until every chunk is parsed.
struct FHistoryChunks : MarsHistoryRead {
  std::deque<FReplayChunk> chunks;  // the UI thread's, which takes them for its replay
  // The library's thread waits on these meanwhile, then lets them go.
  std::vector<std::shared_ptr<FJsonParseJob>> reading;
  // Once every chunk is parsed: chunks that this thread parsed itself told nobody.
  std::function<void()> onRead;
  void waitUntilRead() override;
};

// A full history being replayed in slices, so that the UI thread stays free between frames. Its
// texts are parsed on workers a few chunks ahead of the replay; what the port delivers meanwhile
// waits in the board's inbox, in order, as it waited for a replay in one call.
struct FHistoryReplay {
  std::shared_ptr<FPageManager> manager;  // made once the status is read
  bool anyPage = false;
  std::shared_ptr<FJsonParseJob> status;  // a status too long to read on the UI thread
  FSimpleLoader4Remote::HistoryPreparer preparer;
  std::deque<std::vector<std::string>> unparsed;
  std::deque<FReplayChunk> parsing;
  size_t next = 0;            // in parsing.front()
  bool prerecordOff = false;  // an item changed more than the top of a page
  // Brought by a link that came back, not by the join: the board has drawn meanwhile.
  bool afterReconnect = false;
  // Freed memory goes back once the replay ends: a trim meanwhile stalls the replay's slices.
  FreedMemoryHold trimsWait;
};

// One port message waiting for the messages before it, with its texts parsed on a worker when
// they are long.
struct FPortEntry {
  MarsPortMessage message;
  std::shared_ptr<FJsonParseJob> parsed;
};

// What the receive port delivered and the board has not applied yet, oldest first, and the full
// history being replayed in slices. Long texts are parsed on a worker, and nothing overtakes what
// came before it; the session part applies each message when its turn comes.
class FWhiteBoardInbox : public std::enable_shared_from_this<FWhiteBoardInbox> {
 public:
  FWhiteBoardInbox(FWhiteBoardStatusState& state, FWhiteBoardStatusMars& session);
  FWhiteBoardInbox(const FWhiteBoardInbox&) = delete;
  FWhiteBoardInbox& operator=(const FWhiteBoardInbox&) = delete;

  // Texts this long are parsed on a worker: about 2 ms of the UI thread's time at most.
  static constexpr size_t kWorkerParseBytes = 16 * 1024;
  // The parsed object; anything unreadable gives an empty object.
  static const Json& objectIn(const std::optional<Json>& parsed);
  // An object from the text; the empty text and anything unreadable give an empty object.
  static Json objectOf(const std::string& text);
  static void logUnreadableSyncContent(const std::string& text);
  static bool isJsonCommand(const std::string& command);

  // Applies the message at once when nothing waits before it, else after what does.
  void deliver(MarsPortMessage message);
  // afterReconnect: brought by a link that came back, not by the join. `read`: what the port's
  // reader made of the texts, in their place.
  void startHistoryReplay(std::string status, std::vector<std::string> texts, bool afterReconnect,
                          std::shared_ptr<MarsHistoryRead> read = nullptr);
  // For the port: parses a full history's texts where the library posted them, all chunks at
  // once, each message's samples read out of its parsed value.
  MarsHistoryReader historyReader();
  // Frees what a reader made, on workers.
  static void releaseRead(std::shared_ptr<MarsHistoryRead> read);
  // Replays what is left of a history being replayed, or waiting in the inbox, at once, with
  // everything the port delivered before it.
  void finishHistoryReplay();

  // The full history being replayed in slices, if any.
  const std::shared_ptr<FHistoryReplay>& historyReplay() const { return historyReplay_; }
  // Port messages waiting for the ones before them (a long parse, a replay).
  const std::deque<FPortEntry>& waiting() const { return waiting_; }

 private:
  enum class Progress { done, waiting, outOfTime };

  // Starts parsing an entry's long texts on a worker; none for a full history, whose replay
  // parses its own.
  std::shared_ptr<FJsonParseJob> parseAhead(MarsPortMessage& message);
  std::shared_ptr<FJsonParseJob> parseOnWorker(std::vector<std::string> texts);
  // A worker's end asks for a pump of the inbox, if it is still there.
  static std::function<void()> pumpSoon(std::weak_ptr<FWhiteBoardInbox> inbox);
  // Parses a chunk of a history on a worker, reading each message's samples there.
  template <typename Texts>
  static FReplayChunk startChunk(std::weak_ptr<FWhiteBoardInbox> inbox,
                                 const FSimpleLoader4Remote::HistoryPreparer& preparer,
                                 Texts texts);
  // Applies what is ready in the inbox for about half a frame, then asks for itself again.
  void pump();
  // A pump soon; with afterTimers, once the timers due by then have run.
  void schedulePump(bool afterTimers = false);
  // Applies everything waiting, the UI thread waiting for the workers.
  void drainPortMessages();

  void parseAheadOfReplay(FHistoryReplay& replay);
  // Applies the next parsed messages for about the budget (0: all that are left, waiting for
  // the workers).
  Progress replayItems(long long budgetNs);
  void endHistoryReplay();

  FWhiteBoardStatusState& s_;
  FWhiteBoardStatusMars& session_;
  std::shared_ptr<FHistoryReplay> historyReplay_;
  std::deque<FPortEntry> waiting_;
  bool pumpPosted_ = false;
};
