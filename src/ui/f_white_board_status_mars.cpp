/*
 * Joins a whiteboard session, sends this board's actions, status and canvas size, and applies what
 * the receive port delivers. Incoming messages pass through the inbox to dispatch, which hands
 * them to onCommand, onEvent or handleRecord; from there the loader puts actions and status on the
 * pages. An action sent while the link is live waits in session_.unloggedActions, with notes on
 * its page, until its text comes back as ownActionStored. If a history or a screen change replaces
 * what is on the pages meanwhile, reapplyUnlogged draws the waiting actions again. The sends need
 * initMarsConnect to have run first.
 */
#include "ui/f_white_board_status_mars.h"

#include <QDebug>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "action/f_action.h"
#include "action/f_action_copy.h"
#include "action/f_action_manager.h"
#include "action/f_action_modify_graphic.h"
#include "action/f_action_redo4_remote.h"
#include "action/f_action_transform_graphic.h"
#include "action/f_action_type.h"
#include "action/f_action_undo4_remote.h"
#include "graphic/f_graphic_manager.h"
#include "mars/json_parse_job.h"
#include "mars/mars_connection.h"
#include "mars/mars_receive_port.h"
#include "message/f_simple_drawer_msg.h"
#include "message/queue/f_simple_message_queue.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/json_limits.h"
#include "model/json_types.h"
#include "model/log.h"
#include "model/math_utils.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "page/f_page_manager.h"
#include "painter/f_cache_renderer.h"
#include "painter/f_white_board_painter.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "parser/parser_utils.h"
#include "ui/f_white_board_status_page.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"
#include "utils/network_monitor.h"
#include "utils/toast_utils.h"

namespace {

void logLine(const QString& line) { qDebug().noquote() << line; }

QString q(const std::string& s) { return QString::fromStdString(s); }

// A laser message holds a few numbers; a longer one would be parsed twice on the UI thread.
constexpr size_t kMaxLaserBytes = FWhiteBoardInbox::kWorkerParseBytes;

FSimpleSaver4Remote& saverOf(SessionLink& s) {
  if (!s.saver4Remote) s.saver4Remote = std::make_unique<FSimpleSaver4Remote>();
  return *s.saver4Remote;
}

FSimpleLoader4Remote& loaderOf(SessionLink& s) {
  if (!s.loader4Remote) s.loader4Remote = std::make_unique<FSimpleLoader4Remote>();
  return *s.loader4Remote;
}

bool isOwner(const FUserInfoPtr& user) { return user && user->roleType == FRoleType::owner; }

}  // namespace

// The inbox is held by a shared pointer because its workers keep only a weak one: a parse that
// ends after this part is gone finds no inbox to pump.
FWhiteBoardStatusMars::FWhiteBoardStatusMars(FWhiteBoardStatusState& state)
    : s_(state), inbox_(std::make_shared<FWhiteBoardInbox>(state, *this)) {}

FWhiteBoardStatusMars::~FWhiteBoardStatusMars() = default;

// ---- users --------------------------------------------------------------------------------------

void FWhiteBoardStatusMars::setCurrentUserInfo(const std::string& nickName,
                                               const std::string& number, FRoleType role,
                                               const std::string& sessionId,
                                               const std::string& ownerNumber) {
  userManager_.setCurrentUserInfo(nickName, number, role, sessionId, ownerNumber);
  // onEvent and onHistoryReplayed read the owner role from this global user, while initMarsConnect
  // and endSession read it from the user manager.
  GlobalDataManager::instance().userInfo = userManager_.currentUserInfo;
}

void FWhiteBoardStatusMars::setCurrentUser(FUserInfoPtr user) {
  userManager_.currentUserInfo = std::move(user);
}

void FWhiteBoardStatusMars::setDispatcherUserInfo(QObject* viewContext,
                                                  FGestureSelectListener* selectListener) {
  userManager_.setDispatcherUserInfo(viewContext, selectListener);
  GlobalDataManager::instance().userInfo = userManager_.currentUserInfo;
}

FSimpleLoader4Remote& FWhiteBoardStatusMars::loader() { return loaderOf(session_); }

// endSession leaves the connection object in the session, so a non-null pointer alone does not
// mean a running link; the ended flag has to be asked too.
bool FWhiteBoardStatusMars::isLive() const {
  return session_.marsConnection && !session_.isMarsConnectionEnded;
}

// ---- lifecycle ----------------------------------------------------------------------------------

void FWhiteBoardStatusMars::joinAt(const std::string& marsHost) {
  session_.marsHost = marsHost;
  initMarsConnect();
}

// The user is set, the port registered and its listener attached before startConnection, so the
// first message of the link finds its receiver. An exception on the way is logged here and does
// not reach the caller.
void FWhiteBoardStatusMars::initMarsConnect() {
  finishHistoryReplay();
  // A session still running is ended first: one connection, one port, one monitor at a time.
  if (isLive()) endSession(/*catchErrors=*/true);
  // Becomes true only when startConnection returns 0 below. If something throws before that, the
  // board does not wait for a history that will not come.
  session_.awaitingHistory = false;
  loaderOf(session_).resetTimestamp();
  loaderOf(session_).onStandInAdopted = [this](const FPagePtr& page) {
    sendAgainFromAdoptedPage(page);
  };
  // A new link: the library gives back only what is sent through it.
  forgetUnlogged();
  session_.standInSends.clear();
  try {
    auto connection = std::make_shared<MarsConnection>();
    session_.marsConnection = connection;
    session_.isMarsConnectionEnded = false;
    connection->setPortApi(MarsReceivePort::nativeApi());
    if (session_.replyPort) session_.replyPort->close();
    session_.replyPort = std::make_unique<MarsReceivePort>();
    session_.replyPort->setHistoryReader(historyReader());
    connection->registerPort(session_.replyPort->nativePort());
    const auto& user = userManager_.currentUserInfo;
    if (!user) throw std::runtime_error("no current user");
    connection->setInfo(user->nickName, user->qxNumber, isOwner(user) ? 0 : 1, user->sessionId,
                        user->ownerQxNumber, session_.marsHost);
    connection->setMoreInfo(200, GlobalDataManager::instance().isInfinity ? 1 : 0);
    FWhiteBoardStatusState* state = &s_;
    session_.replyPort->listen(
        [state](MarsPortMessage m) { state->mars().onPortMessage(std::move(m)); });
    // The laser sender lives as long as this connection is the board's live one.
    std::weak_ptr<MarsConnection> weak = connection;
    // The weak pointer keeps this callback from holding the connection alive. A copy of the
    // callback kept across a rejoin sends nothing: its connection is gone, or is no longer the
    // session's current one.
    session_.laserPenSender = [state, weak](const std::string& json) {
      const auto c = weak.lock();
      if (c && c == state->mars().session_.marsConnection &&
          !state->mars().session_.isMarsConnectionEnded)
        c->sendLaserPen(json);
    };
    // A link that did not start brings no history: the board stays usable offline.
    session_.awaitingHistory = connection->startConnection() == 0;
    session_.networkMonitor = std::make_unique<NetworkMonitor>();
    // With s_ as the context object, Qt ends this connection when the board state is destroyed, so
    // the raw state pointer in the lambda is not used after that.
    QObject::connect(session_.networkMonitor.get(), &NetworkMonitor::onStatusChanged, &s_,
                     [state](const NetworkStatus& st) { state->mars().onNetworkStatus(st); });
    session_.networkMonitor->start();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("捕获到异常: ") + logExcerpt(e.what()));
  }
}

void FWhiteBoardStatusMars::endMarsConnect() {
  logLine(QStringLiteral("开始关闭链接"));
  endSession(/*catchErrors=*/true);
}

void FWhiteBoardStatusMars::onWindowClose() {
  logLine(QStringLiteral("窗口即将关闭"));
  // Called from the window service: no error may leave here either.
  endSession(/*catchErrors=*/true);
}

// The rest of a history under replay is applied first, while the session still stands. On a second
// call isLive() is false, so the closing or leaving command and endConnection are not repeated.
void FWhiteBoardStatusMars::endSession(bool catchErrors) {
  try {
    finishHistoryReplay();
    session_.awaitingHistory = false;
    if (session_.networkMonitor) session_.networkMonitor->dispose();
    if (isLive()) {
      // Set before the calls below: if one of them throws, the session still counts as ended and
      // the sends that ask isLive() stop.
      session_.isMarsConnectionEnded = true;
      session_.laserPenSender = nullptr;
      // The owner closes the whiteboard, anyone else only leaves it. Either command has to go out
      // before endConnection takes the link away.
      if (isOwner(userManager_.currentUserInfo)) {
        session_.marsConnection->closeWhiteboard();
      } else {
        session_.marsConnection->leaveWhiteboard();
      }
      session_.marsConnection->endConnection();
    }
  } catch (const std::exception& e) {
    if (!catchErrors) throw;
    logLine(QStringLiteral("关闭Mars链接异常:") + QString::fromUtf8(e.what()));
  }
}

void FWhiteBoardStatusMars::changeScreenSource() {
  if (!isLive()) return;
  // Counted until the log gives the change back as ownScreenStored. With two changes in a row the
  // count goes 2, 1, 0, and only at 0 are the peers' actions applied again.
  ++session_.unloggedScreenChanges;
  session_.marsConnection->changeScreenSource();
}

// While an own screen change is on its way, whatever arrives stands before it in the log. The
// change starts the page over, so applying the older content here would leave things on the page
// that the change has already wiped for the others.
bool FWhiteBoardStatusMars::beforeOwnScreenChange(const char* what) const {
  if (session_.unloggedScreenChanges <= 0) return false;
  logLine(QStringLiteral("%1 dropped: it lies before this board's screen change").arg(what));
  return true;
}

// ---- sends --------------------------------------------------------------------------------------

namespace {

// Those of the graphics still alive.
std::vector<FGraphicPtr> alive(const std::vector<std::weak_ptr<FGraphic>>& graphics) {
  std::vector<FGraphicPtr> out;
  for (const auto& weak : graphics)
    if (const auto g = weak.lock()) out.push_back(g);
  return out;
}

// What the action put on its page.
std::vector<FGraphicPtr> graphicsPutBy(FAction& action) {
  if (const auto* copy = dynamic_cast<const FActionCopy*>(&action)) return copy->copyList;
  if (const auto g = action.getGraphic()) return {g};
  return {};
}

// The stack positions a change of stacking gives its graphics in `props`.
FGraphicManager::Places placesIn(const FActionModifyGraphic& change, const FPropsMap& props) {
  // Graphics without properties, without an integer "index" or with one that does not convert to
  // int are passed over. A change of colour alone therefore gives an empty list, which
  // noteUnlogged takes as no change of stacking.
  FGraphicManager::Places places;
  for (const auto& g : *change.graphics) {
    const auto it = props.find(g->gid);
    if (it == props.end()) continue;
    const auto index = it->second.find("index");
    if (index == it->second.end() || !index->is_number_integer()) continue;
    if (const auto at = Utils::_convertNumber<int>(*index)) places.emplace_back(g, *at);
  }
  return places;
}

// The id of the action an undo or a redo names; none for any other action.
std::optional<std::string> undoneOrRedoneBy(FAction& action) {
  if (const auto* u = dynamic_cast<const FActionUndo4Remote*>(&action)) return u->undoActionId;
  if (const auto* r = dynamic_cast<const FActionRedo4Remote*>(&action)) return r->redoActionId;
  return std::nullopt;
}

// Where the action puts graphics of its page in the stack, and where they stood before: a
// change of stacking, its undo or its redo. Empty for any other.
std::pair<FGraphicManager::Places, FGraphicManager::Places> stackingOf(FAction& action) {
  if (const auto* change = dynamic_cast<const FActionModifyGraphic*>(&action))
    return {placesIn(*change, change->modifiedProps), placesIn(*change, change->priorProps)};
  const std::optional<std::string> target = undoneOrRedoneBy(action);
  const bool undo = dynamic_cast<const FActionUndo4Remote*>(&action) != nullptr;
  const auto page = action.getPage();
  if (!target || !page || !page->actionManager) return {};
  const auto change =
      std::dynamic_pointer_cast<FActionModifyGraphic>(page->actionManager->getActionById(target));
  if (!change) return {};
  auto done = placesIn(*change, change->modifiedProps);
  auto before = placesIn(*change, change->priorProps);
  // If the change moved a graphic from place 2 to place 5, the action and its redo give 5 now and
  // 2 before; the undo gives 2 now and 5 before.
  if (undo) return {std::move(before), std::move(done)};
  return {std::move(done), std::move(before)};
}

// The id of the transform an action is, or undoes or redoes, and whether it undoes it.
std::pair<std::optional<std::string>, bool> transformNamedBy(FAction& action) {
  if (dynamic_cast<const FActionTransformGraphic*>(&action)) return {action.id, false};
  // The action named here need not be a transform. noteUnloggedMoves and noteUnloggedColours each
  // look the id up on the page and go on only if the action found is of the kind they handle.
  if (const auto* undo = dynamic_cast<const FActionUndo4Remote*>(&action))
    return {undo->undoActionId, true};
  if (const auto* redo = dynamic_cast<const FActionRedo4Remote*>(&action))
    return {redo->redoActionId, false};
  return {std::nullopt, false};
}

// The action whose hidden graphics a sent step changes: what an undo or a redo names, else the
// action itself.
FActionPtr hidingStepOf(FAction& action, const FPagePtr& page) {
  const std::optional<std::string> target = undoneOrRedoneBy(action);
  // Null if no shared pointer owns the action, because weak_from_this is empty then.
  if (!target) return action.weak_from_this().lock();
  return page && page->actionManager ? page->actionManager->getActionById(target) : nullptr;
}

// The same, read from an action message's "a".
std::pair<std::optional<std::string>, bool> transformNamedBy(const Json& message) {
  const Json* a = ParserUtils::find(message, "a");
  const Json* type = a && a->is_object() ? ParserUtils::find(*a, "type") : nullptr;
  // The type is checked before it is read, as get<int> throws on a string or an object.
  if (!type || !type->is_number_integer()) return {std::nullopt, false};
  // A missing id, or one that is not a string, gives none; the callers then find no action and
  // note nothing.
  const auto text = [&](const char* key) -> std::optional<std::string> {
    const Json* v = ParserUtils::find(*a, key);
    return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
  };
  const int code = type->get<int>();
  if (code == FActionType::action_transformgraphic) return {text("id"), false};
  if (code == FActionType::action_undo) return {text("g_undo_action_id"), true};
  if (code == FActionType::action_redo) return {text("g_redo_action_id"), false};
  return {std::nullopt, false};
}

bool isCopy(const Json& message) {
  const Json* a = ParserUtils::find(message, "a");
  const Json* type = a && a->is_object() ? ParserUtils::find(*a, "type") : nullptr;
  return type && type->is_number_integer() && type->get<int>() == FActionType::action_copy;
}

// The page an action message names, empty if none.
std::string pageIdOf(const Json& message) {
  const Json* id = ParserUtils::find(message, "a_cp_id");
  return id && id->is_string() ? id->get<std::string>() : std::string();
}

// The action an action message made on its page, if the page holds it.
FActionPtr actionNamedBy(const Json& message, const FPagePtr& page) {
  const Json* a = ParserUtils::find(message, "a");
  const Json* id = a && a->is_object() ? ParserUtils::find(*a, "id") : nullptr;
  if (!id || !id->is_string() || !page || !page->actionManager) return nullptr;
  return page->actionManager->getActionById(id->get<std::string>());
}

}  // namespace

void FWhiteBoardStatusMars::sendActionDataAsync(FAction& action, int64_t timestamp) {
  Json message = saverOf(session_).saveAction4Remote(action, timestamp);
  const std::string text = Utils::convertComplexMapToJson(message);
  qCDebug(wbVerbose).noquote() << QStringLiteral("打印一下 -> ") + logExcerpt(text);
  if (!isLive()) return;
  // Noted before the send, so that the entry is already waiting when the log gives the text back.
  // The text must be exactly the one sent, as its size and hash are all that onOwnActionStored
  // compares.
  noteUnlogged(action, text);
  if (loaderOf(session_).isStandIn(action.getPage())) {
    // The message can be moved away here because its text has already been made from it.
    FStandInSend sent{std::move(message), action.getPage(), {}};
    for (const auto& g : graphicsPutBy(action)) sent.graphics.push_back(g);
    session_.standInSends.push_back(std::move(sent));
  }
  session_.marsConnection->sendAction4Remote(text);
}

void FWhiteBoardStatusMars::sendAgainFromAdoptedPage(const FPagePtr& page) {
  // Sent for this page before a history came without it: the log holds it after that history,
  // so it goes on the page now that the status names it.
  reapplyUnlogged([&page](const FUnloggedAction& a, const Json& message) {
    // An expired page means that the page the action was drawn on has been replaced; only the id
    // in the message still ties the action to the new one.
    return a.page.expired() && pageIdOf(message) == page->id;
  });
  std::vector<FStandInSend> sends = std::move(session_.standInSends);
  session_.standInSends.clear();
  if (!isLive()) return;
  int sent = 0;
  for (auto& s : sends) {
    if (s.page.lock() != page) continue;
    // The new id changes the text and so its hash. The first send's entry cannot match it when it
    // comes back, which is why a second entry is added below.
    s.message["a_cp_id"] = page->id;
    const std::string text = Utils::convertComplexMapToJson(s.message);
    // In the log after what the others drew meanwhile, as on their boards.
    if (page->graphicManager) page->graphicManager->markUnlogged(alive(s.graphics));
    session_.unloggedActions.push_back({std::hash<std::string>{}(text),
                                        text.size(),
                                        text,
                                        page,
                                        std::move(s.graphics),
                                        {},
                                        {},
                                        {},
                                        {},
                                        {}});
    session_.marsConnection->sendAction4Remote(text);
    ++sent;
  }
  logLine(QStringLiteral("page %1 named by the status: %2 actions sent again under it")
              .arg(q(page->id))
              .arg(sent));
}

// Records the send in two places: marks and notes on the page, which say what the log does not
// hold yet, and an entry with weak references, from which onOwnActionStored can later take back
// exactly those notes.
void FWhiteBoardStatusMars::noteUnlogged(FAction& action, const std::string& text) {
  FUnloggedAction sent{
      std::hash<std::string>{}(text), text.size(), text, action.getPage(), {}, {}, {}, {}, {}, {}};
  // Serials rise by one with each send. The page's placings and hidden steps are filed under them,
  // so that markPlacingsLogged and dropUpTo can later name this send.
  sent.serial = ++session_.unloggedSerial;
  const std::vector<FGraphicPtr> graphics = graphicsPutBy(action);
  if (const auto page = sent.page.lock(); page && page->graphicManager) {
    page->graphicManager->markUnlogged(graphics, sent.serial);
    const auto [places, prior] = stackingOf(action);
    if (!places.empty()) page->graphicManager->markUnloggedPlacing(sent.serial, places, prior);
  }
  for (const auto& g : graphics) sent.graphics.push_back(g);
  if (const auto page = sent.page.lock(); page && page->actionManager) {
    // For an undo or a redo this is the action it names, not the undo or redo itself, since that
    // is the action whose hidden graphics change.
    sent.step = hidingStepOf(action, page);
    page->actionManager->unloggedHides.add(sent.serial, sent.step);
  }
  const auto [transformId, undone] = transformNamedBy(action);
  noteUnloggedMoves(transformId, undone, sent);
  noteUnloggedCopies(action, sent);
  // transformNamedBy gives no id for a change of properties itself, so the change's own id is put
  // in. For its undo or redo, transformId already names it.
  const bool change = dynamic_cast<const FActionModifyGraphic*>(&action) != nullptr;
  noteUnloggedColours(change ? std::optional(action.id) : transformId, undone, sent);
  // Added even when the page is gone, because the text still comes back. Entries stay in the order
  // they were sent, on which onOwnActionStored relies when it drops everything up to the match.
  session_.unloggedActions.push_back(std::move(sent));
}

// Does nothing unless the id names a transform with an absolute matrix that the page still holds.
// A missing action ends here too, as the cast of a null pointer gives null.
void FWhiteBoardStatusMars::noteUnloggedMoves(const std::optional<std::string>& transformId,
                                              bool undone, FUnloggedAction& sent) {
  const auto page = sent.page.lock();
  if (!transformId || !page || !page->graphicManager || !page->actionManager) return;
  const FActionPtr found = page->actionManager->getActionById(transformId);
  const auto* transform = dynamic_cast<const FActionTransformGraphic*>(found.get());
  if (!transform || !transform->absoluteMatrix) return;
  // An undo moves the graphics back: where the transform shifted them by 30 to the right, the undo
  // is noted as a shift by 30 to the left.
  const Matrix4 m =
      undone ? MathUtils::getReverseMatrix(*transform->absoluteMatrix) : *transform->absoluteMatrix;
  for (const auto& g : *transform->graphics) {
    // A graphic the transform leaves out gets no note, or others would be told of a move that did
    // not take place.
    if (transform->skips(g)) continue;
    page->graphicManager->unloggedMoves.add(g, m);
    // The same matrix is kept with the send, because dropUnloggedMoves has to name the graphic and
    // the matrix to take the note back.
    sent.moves.emplace_back(g, m);
  }
}

// Copies need notes of their own because they are made from sources that may themselves have moves
// the log does not hold yet.
void FWhiteBoardStatusMars::noteUnloggedCopies(FAction& action, FUnloggedAction& sent) {
  const auto* copy = dynamic_cast<const FActionCopy*>(&action);
  const auto page = sent.page.lock();
  if (!copy || !page || !page->graphicManager) return;
  FGraphicManager& graphics = *page->graphicManager;
  const Matrix4 offset = copy->offsetMatrix();
  for (const auto& c : copy->copyList) {
    const FGraphicPtr source = copy->sourceOf(c);
    if (!source) continue;
    // The matrix addCopy returns is kept among the send's moves and is dropped like one. The copy
    // is listed in copies as well, since dropCopy has to be called for it too.
    sent.moves.emplace_back(c, graphics.unloggedMoves.addCopy(source, c, offset));
    sent.copies.push_back(c);
  }
}

// Notes the colour each graphic had before the send. A change that gives no "color", such as one
// of stacking, leaves no note.
void FWhiteBoardStatusMars::noteUnloggedColours(const std::optional<std::string>& changeId,
                                                bool undone, FUnloggedAction& sent) {
  const auto page = sent.page.lock();
  if (!changeId || !page || !page->graphicManager || !page->actionManager) return;
  const auto change = std::dynamic_pointer_cast<FActionModifyGraphic>(
      page->actionManager->getActionById(*changeId));
  if (!change) return;
  // An undo gives the prior values and replaces the modified ones, so the two maps swap roles. For
  // a change from red to blue the action notes red, and its undo notes blue.
  const FPropsMap& given = undone ? change->priorProps : change->modifiedProps;
  const FPropsMap& before = undone ? change->modifiedProps : change->priorProps;
  for (const auto& g : *change->graphics) {
    const auto to = given.find(g->gid);
    if (to == given.end() || !to->second.contains("color")) continue;
    const auto from = before.find(g->gid);
    const bool known = from != before.end() && from->second.contains("color");
    // Without a known earlier colour the given one is noted, so that each recoloured graphic still
    // has an entry for the later drop.
    page->graphicManager->unloggedColours.add(
        g, known ? from->second.at("color") : to->second.at("color"));
    sent.recoloured.push_back(g);
  }
}

// Takes back what the three note methods added for one send. The notes live in the page's graphic
// manager, so there is nothing to do once the page is gone; graphics that no longer exist are
// passed over.
void FWhiteBoardStatusMars::dropUnloggedMoves(const FUnloggedAction& logged) {
  const auto page = logged.page.lock();
  if (!page || !page->graphicManager) return;
  for (const auto& [weak, m] : logged.moves)
    if (const auto g = weak.lock()) page->graphicManager->unloggedMoves.drop(g.get(), m);
  for (const auto& weak : logged.copies)
    if (const auto g = weak.lock()) page->graphicManager->unloggedMoves.dropCopy(g.get());
  for (const auto& weak : logged.recoloured)
    if (const auto g = weak.lock()) page->graphicManager->unloggedColours.drop(g.get());
}

void FWhiteBoardStatusMars::onOwnActionStored(const std::string& text) {
  // What the log brought before it takes effect while it is still unlogged here.
  if (auto* queue = s_.painter() ? s_.painter()->queue() : nullptr) queue->drainNow();
  auto& sent = session_.unloggedActions;
  // Size and hash stand for the whole text. If two sends had the same text, the search finds the
  // older one first, which fits the order in which the log gives them back.
  const size_t hash = std::hash<std::string>{}(text);
  const auto it = std::find_if(sent.begin(), sent.end(), [&](const FUnloggedAction& a) {
    return a.textSize == text.size() && a.textHash == hash;
  });
  if (it == sent.end()) {
    logLine(QStringLiteral("ownActionStored: not an action this board is waiting for"));
    return;
  }
  // One sent before it and never given back is not waited for any longer either.
  for (auto done = sent.begin(); done != std::next(it); ++done) {
    // With A, B and C waiting and B coming back, A and B are let go here and C stays.
    dropUnloggedMoves(*done);
    const auto page = done->page.lock();
    if (!page || !page->graphicManager) continue;
    page->graphicManager->markLogged(alive(done->graphics));
    page->graphicManager->markPlacingsLogged(done->serial);
    if (page->actionManager) page->actionManager->unloggedHides.dropUpTo(done->serial);
  }
  // Erased only after the loop, which still reads these entries and whose iterators an erase would
  // invalidate.
  sent.erase(sent.begin(), std::next(it));
  // A graphic sent again (its page got its id late) is waited for until that send is back too.
  for (const auto& later : sent) {
    const auto page = later.page.lock();
    if (!page || !page->graphicManager) continue;
    page->graphicManager->markUnlogged(alive(later.graphics));
  }
}

// Runs the stored texts through the loader as if they came from the server, then ties each entry
// to the objects that the load made. An empty filter takes every entry whose text parses to an
// object.
void FWhiteBoardStatusMars::reapplyUnlogged(const UnloggedFilter& take) {
  const auto manager = s_.pages().manager();
  if (session_.unloggedActions.empty() || !manager) return;
  // Keeps one slot for each entry, empty where it is not taken, so that the same index finds the
  // entry again after the load. messages holds only those taken and cannot be matched by index.
  std::vector<std::optional<Json>> parsed;  // one for each unlogged action
  std::vector<Json> messages;
  for (const auto& a : session_.unloggedActions) {
    parsed.push_back(parseBoundedJson(a.text));
    if (parsed.back() && !parsed.back()->is_object()) parsed.back().reset();
    // The filter sees only entries that parsed to an object, so it can read the message without
    // checking that again.
    if (parsed.back() && take && !take(a, *parsed.back())) parsed.back().reset();
    if (parsed.back()) messages.push_back(*parsed.back());
  }
  if (messages.empty()) return;
  logLine(QStringLiteral("%1 actions not in the log yet drawn again on the new pages")
              .arg(messages.size()));
  // The empty object stands for no status: only the actions are to be applied.
  loaderOf(session_).loadIncrementDataFromServer(Json::object(), messages, *manager);
  // Each waits for the log again under its new graphic: the others' go under it meanwhile.
  for (size_t i = 0; i < parsed.size() && i < session_.unloggedActions.size(); ++i) {
    if (!parsed[i]) continue;
    auto& a = session_.unloggedActions[i];
    const Json* g = ParserUtils::find(*parsed[i], "g");
    const Json* id = g && g->is_object() ? ParserUtils::find(*g, "id") : nullptr;
    const std::string pageId = pageIdOf(*parsed[i]);
    const FPagePtr page = pageId.empty() ? nullptr : manager->getPageById(pageId);
    // Everything the entry knew about the earlier graphics is replaced. Otherwise the return of
    // the text would take notes off graphics that are no longer on the page and leave the new ones
    // marked.
    a.page = page;
    a.graphics.clear();
    a.moves.clear();
    a.copies.clear();
    a.recoloured.clear();
    a.step.reset();
    const auto [transformId, undone] = transformNamedBy(*parsed[i]);
    noteUnloggedMoves(transformId, undone, a);
    // The action as the load has just made it on the page. Its copies and graphics are the new
    // objects, which the notes have to refer to.
    const FActionPtr named = actionNamedBy(*parsed[i], page);
    if (named) noteUnloggedCopies(*named, a);
    const bool change = dynamic_cast<const FActionModifyGraphic*>(named.get()) != nullptr;
    noteUnloggedColours(change ? std::optional(named->id) : transformId, undone, a);
    if (page && page->actionManager) {
      // An undo or a redo names its action as a transform's would.
      a.step = transformId ? page->actionManager->getActionById(transformId) : named;
      // Filed under the serial of the original send, so that dropUpTo finds it when that text
      // comes back.
      page->actionManager->unloggedHides.add(a.serial, a.step);
    }
    // Only a message that carries a graphic with an id in "g" has one to mark; for the others,
    // such as those without "g", the notes above are all there is.
    if (!page || !page->graphicManager || !id || !id->is_string()) continue;
    if (const auto graphic = page->graphicManager->getGraphicById(id->get<std::string>())) {
      page->graphicManager->markUnlogged({graphic});
      a.graphics.push_back(graphic);
    }
  }
  s_.onWhiteboardRedraw();
}

// Gives up waiting for all sends at once and clears their marks, as a new link will not bring them
// back. The graphics stay on their pages.
void FWhiteBoardStatusMars::forgetUnlogged() {
  for (const auto& a : session_.unloggedActions) {
    dropUnloggedMoves(a);
    const auto page = a.page.lock();
    if (!page || !page->graphicManager) continue;
    page->graphicManager->markLogged(alive(a.graphics));
    page->graphicManager->markPlacingsLogged(a.serial);
    // No send is waited for any longer, so the whole list goes, not just the part up to one
    // serial.
    if (page->actionManager) page->actionManager->unloggedHides.clear();
  }
  session_.unloggedActions.clear();
  // A change still counted from the old link would never be given back by the new one, and
  // beforeOwnScreenChange would go on dropping the peers' actions.
  session_.unloggedScreenChanges = 0;
}

void FWhiteBoardStatusMars::sendWBStatusDataAsync() {
  const std::string text = Utils::convertComplexMapToJson(
      saverOf(session_).saveWBStatus4Remote(s_.pages().manager().get()));
  // The peers know these pages by these ids from now on, drawn as this board shows them.
  loaderOf(session_).keepPageIds();
  // The status just built names these pages, with what is drawn on them, so the kept actions need
  // not be sent again under another id.
  session_.standInSends.clear();
  logLine(QStringLiteral("打印一下 ---> ") + logExcerpt(text));
  if (isLive()) session_.marsConnection->sendWBStatus4Remote(text);
}

// Returns false for a size that setupScreenRadio refuses. The ratio is read before that call
// because the comparison needs the old value; without a change in it the redraw is spared.
bool FWhiteBoardStatusMars::applyScreenSize(int width, int height) {
  const double ratio = GlobalDataManager::instance().getSizeRadio();
  if (!s_.setupScreenRadio(width, height)) return false;
  // Stroke widths follow the size ratio: what was drawn at the old one is drawn again.
  if (GlobalDataManager::instance().getSizeRadio() != ratio) s_.onWhiteboardRedraw();
  return true;
}

void FWhiteBoardStatusMars::sendWBCanvasSizeAsync(int width, int height, int type) {
  // A size this board refuses, its peers refuse too.
  if (!applyScreenSize(width, height)) return;
  const std::string text = Utils::convertComplexMapToJson(
      saverOf(session_).saveWBCanvasSize4Remote(width, height, type));
  logLine(QStringLiteral("发送canvas size 打印一下 -> ") + q(text));
  if (isLive()) session_.marsConnection->sendWBCanvasSize(text);
}

// ---- receive port -------------------------------------------------------------------------------

MarsHistoryReader FWhiteBoardStatusMars::historyReader() { return inbox_->historyReader(); }

void FWhiteBoardStatusMars::onPortMessage(MarsPortMessage m) { inbox_->deliver(std::move(m)); }

// Applies one message when its turn in the inbox has come. Text that a worker has parsed is used
// as it is; otherwise the handler parses it on this thread.
void FWhiteBoardStatusMars::dispatch(FPortEntry& entry) {
  MarsPortMessage& m = entry.message;
  // A handler's error ends that message only; the port goes on delivering.
  try {
    switch (m.kind) {
      case MarsPortMessage::Kind::commandList:
        // With a job, both the text and its value are taken from the job, whose first entry
        // belongs to this command.
        if (entry.parsed) {
          onCommand(m.command, entry.parsed->texts().front(), m.flag,
                    &entry.parsed->values().front());
        } else {
          onCommand(m.command, m.content, m.flag, nullptr);
        }
        break;
      case MarsPortMessage::Kind::integer:
        onEvent(m.value);
        break;
      case MarsPortMessage::Kind::bytes:
        handleRecord(std::move(m.record), entry.parsed);
        break;
    }
  } catch (const std::exception& e) {
    logLine(QStringLiteral("port message dropped: ") + QString::fromUtf8(e.what()));
  }
  // Outside the try block, so the job is let go after a handler's error as well.
  FJsonParseJob::release(std::move(entry.parsed));
}

void FWhiteBoardStatusMars::onCommand(const std::string& command, const std::string& content,
                                      bool flag) {
  onCommand(command, content, flag, nullptr);
}

// Commands that need no parsed object are handled first and return. ownActionStored in particular
// needs the raw text, since parsing and writing it again could change the bytes that are compared.
void FWhiteBoardStatusMars::onCommand(const std::string& command, const std::string& content,
                                      bool flag, std::optional<Json>* parsed) {
  qCDebug(wbVerbose).noquote() << QStringLiteral("Callback received: ") + q(command) + ", " +
                                      logExcerpt(content) + ", " +
                                      (flag ? QStringLiteral("true") : QStringLiteral("false"));
  if (command == "laserPen") {
    onLaserPen(content);
    return;
  }
  if (command == "ownActionStored") {
    onOwnActionStored(content);
    return;
  }
  if (command == "ownScreenStored") {
    // An answer that comes after the count was reset must not take it to -1: the next own change
    // would then bring it only to 0 and would not hold back the peers' older actions.
    if (session_.unloggedScreenChanges > 0) --session_.unloggedScreenChanges;
    return;
  }
  if (command == "changeScreenSource") {
    // This board's own change, later in the log, starts the page over already.
    if (beforeOwnScreenChange("a peer's screen change")) return;
    if (s_.painter()) {
      const FPagePtr page = s_.activePage();
      s_.painter()->requestDraw(
          std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::page_reset, FDrawerData(page)));
      // Started over now: what the log brings after the change goes on the new page, not under
      // a reset still waiting in the queue.
      if (auto* queue = s_.painter()->queue()) queue->drainNow();
      // What this board sent and the log has not given back lies after the change: it stays on
      // the new page, as the others will draw it there.
      if (page)
        reapplyUnlogged(
            [&page](const FUnloggedAction& a, const Json&) { return a.page.lock() == page; });
      // A stroke under way is sent after the change: it goes on on the page started over.
      s_.drawOnOn(page);
    }
    return;
  }
  if (!FWhiteBoardInbox::isJsonCommand(command)) return;
  // Declared outside the expression because object may refer to it until the end. A null parsed
  // means that the content has yet to be parsed here; an empty optional behind it means the worker
  // could not read the text, which gives an empty object.
  Json own;
  const Json& object =
      parsed ? FWhiteBoardInbox::objectIn(*parsed) : (own = FWhiteBoardInbox::objectOf(content));
  if (command == "updateCanvasSize") {
    const auto w = object.find("ws_w");
    const auto h = object.find("ws_h");
    if (w == object.end() || h == object.end() || !w->is_number_integer() ||
        !h->is_number_integer()) {
      logLine(QStringLiteral("updateCanvasSize without integer ws_w and ws_h dropped"));
      return;
    }
    // is_number_integer also holds for 64-bit values, so the conversion to int may give none; the
    // message is then ignored.
    const auto width = Utils::_convertNumber<int>(*w);
    const auto height = Utils::_convertNumber<int>(*h);
    if (!width || !height) return;
    applyScreenSize(*width, *height);
    return;
  }
  // Checked only here, as a canvas size can be applied before there are any pages.
  if (!s_.pages().manager()) return;
  if (command == "syncActionData") {
    if (beforeOwnScreenChange("a peer's action")) return;
    // A copy is taken from its sources as the log holds them: a move of theirs that the painter
    // has yet to apply goes first.
    if (isCopy(object) && s_.painter() && s_.painter()->queue()) s_.painter()->queue()->drainNow();
    loaderOf(session_).loadDataForAsync(object, *s_.pages().manager(),
                                        FSimpleLoader4Remote::Delivery::live);
  } else {
    // Whatever else isJsonCommand lets through is read as a status. A new JSON command needs a
    // branch of its own before this one.
    loaderOf(session_).loadDataForWBStatus(object, *s_.pages().manager());
    s_.changeAutoColorByBgType();
  }
}

void FWhiteBoardStatusMars::onEvent(int64_t code) {
  // Codes that are no connection status leave the last one in place. onPressBeforeHistory and
  // onNetworkStatus decide by it later.
  if (const auto state = connectionStatusFromValue(code)) session_.connectionStatus = *state;
  const bool infinity = GlobalDataManager::instance().isInfinity;
  switch (code) {
    case 0:
      _updateOrShowDialog("开始链接服务器");
      break;
    case 3:
    case 4:
      if (!infinity && s_.view()) ToastUtils::showToast(s_.view());
      break;
    case 5:
      _updateOrShowDialog("获取历史数据...");
      break;
    case 7:
      s_.toolbar().hostPlugin().dealDataSucCallback();
      break;
    case 23:
      onSomeCallback(
          "对方 App "
          "版本过低，可能无法正确接收或显示您当前的操作内容。为避免信息丢失，请建议对方升级"
          "至最新版本。");
      break;
    case 24:
      onSomeCallback(
          "当前白板由较新版本的 App 发起，您仍可继续使用，但部分功能可能存在兼容问题。建议更新 App "
          "以确保体验一致。");
      break;
    case 47:
      // Only the owner answers, so that the session gets one set of pages: first the canvas size,
      // then the full status.
      if (isOwner(GlobalDataManager::instance().userInfo)) {
        const auto& g = GlobalDataManager::instance();
        sendWBCanvasSizeAsync(g.getDrawerWidth(), g.getDrawerHeight(), 0);
        sendWBStatusDataAsync();
      }
      break;
    case 99:
      s_.toolbar().hostPlugin().shutdownCompleteCallback();
      break;
    default:
      break;
  }
  logLine(QStringLiteral("Callback received: %1").arg(code));
}

void FWhiteBoardStatusMars::_handleNativeMessage(const MessageContentPair& record) {
  handleRecord(record, nullptr);
}

// Sorts a record by its fetchType: 0 is a full history and goes to the inbox for replay, 1 is
// loaded at once onto the present pages, and any other is only parsed and freed. A record with an
// error is logged and goes no further.
void FWhiteBoardStatusMars::handleRecord(MessageContentPair record,
                                         std::shared_ptr<FJsonParseJob> parsed) {
  if (!record.error.isEmpty()) {
    logLine(record.error);
    return;
  }
  std::string status = record.update.value_or("");
  // The texts lie with the parse job, with the port's reader or still in the record. This
  // reference serves the log lines only: further down the texts are moved away or released.
  const std::vector<std::string>& texts = parsed               ? parsed->texts()
                                          : record.readInPlace ? record.readInPlace->firstTexts
                                                               : record.syncContents;
  QStringList shown;
  for (size_t i = 0; i < texts.size() && i < 3; ++i) shown << logExcerpt(texts[i]);
  logLine(QStringLiteral("MessageContentPair count: %1, update: %2, contents: %3%4, fetchType: %5")
              .arg(record.syncCount)
              .arg(logExcerpt(status))
              .arg(shown.join(", "))
              .arg(record.syncCount > 3 ? QStringLiteral("...") : QString())
              .arg(record.fetchType));
  // The actions lie before this board's screen change in the log; the status stays, as on the
  // others.
  const bool dropActions = beforeOwnScreenChange("the actions of a history");
  // A full history normally replaces the pages. Here it would bring back what the own change has
  // wiped, so only its status is applied.
  if (record.fetchType == 0 && dropActions && !session_.awaitingHistory) {
    // This board's pages are the page started over and what it drew since: they stay.
    if (!status.empty() && s_.pages().manager()) {
      loaderOf(session_).loadDataForWBStatus(FWhiteBoardInbox::objectOf(status),
                                             *s_.pages().manager());
      s_.changeAutoColorByBgType();
    }
    FWhiteBoardInbox::releaseRead(std::move(record.readInPlace));
    return;
  }
  if (record.fetchType == 0) {
    if (dropActions) {
      // This is the first history of a join, so the replay still has to run to make the pages from
      // the status; it just gets no actions.
      record.syncContents.clear();
      FWhiteBoardInbox::releaseRead(std::move(record.readInPlace));
    }
    // Read before the flag is cleared on the next line. The flag is true only from a started join
    // to its first full history, so a later full history came over a link that had been lost.
    const bool afterReconnect = !session_.awaitingHistory;
    session_.awaitingHistory = false;
    inbox_->startHistoryReplay(std::move(status), std::move(record.syncContents), afterReconnect,
                               std::move(record.readInPlace));
    return;
  }
  // Without a job from the inbox one is made here. The wait ensures that the values are complete
  // before the loop reads them.
  if (!parsed) parsed = std::make_shared<FJsonParseJob>(std::move(record.syncContents));
  parsed->wait();
  const Json statusObject = FWhiteBoardInbox::objectOf(status);
  std::vector<Json> messages;
  messages.reserve(parsed->texts().size());
  for (size_t i = 0; i < parsed->texts().size() && !dropActions; ++i) {
    std::optional<Json>& value = parsed->values()[i];
    // One unreadable text costs only its own action; those after it are still loaded, in their
    // order.
    if (!value || !value->is_object()) {
      FWhiteBoardInbox::logUnreadableSyncContent(parsed->texts()[i]);
      continue;
    }
    // Moved to spare a copy, so the job's values must not be read after this.
    messages.push_back(std::move(*value));
  }
  if (record.fetchType == 1 && s_.pages().manager()) {
    loaderOf(session_).loadIncrementDataFromServer(statusObject, messages, *s_.pages().manager());
    s_.onWhiteboardRedraw();
  }
  // Freeing a long history's objects costs the UI thread a frame or more.
  auto spent = std::make_shared<std::vector<Json>>(std::move(messages));
  FCacheRenderer::recordingPool()->start([spent]() mutable { spent.reset(); });
  FJsonParseJob::release(std::move(parsed));
}

// ---- full history -----------------------------------------------------------------------------

void FWhiteBoardStatusMars::finishHistoryReplay() { inbox_->finishHistoryReplay(); }

// The steps build on each other: the new manager has to be in place before the waiting actions are
// drawn on its pages, and the owner's status goes out last so that it includes them.
void FWhiteBoardStatusMars::onHistoryReplayed(const std::shared_ptr<FPageManager>& manager,
                                              bool afterReconnect) {
  // The loader hands the new manager over; only the board lets the old one go.
  s_.pages().onPageManagerChangedFromHistoryData(manager);
  // After a join there is nothing to draw again, as initMarsConnect has emptied the list. After a
  // reconnect the new pages lack what this board sent and the log has not given back.
  if (afterReconnect) reapplyUnlogged();
  s_.drawOnOn(s_.activePage());
  // The session keeps the owner's pages from now on: a member who joins before the owner
  // answers its arrival finds them in the history, with what was drawn on them.
  if (isOwner(GlobalDataManager::instance().userInfo)) sendWBStatusDataAsync();
}

// ---- callbacks ---------------------------------------------------------------------------------

void FWhiteBoardStatusMars::onSomeCallback(const std::string& text) {
  alertMessage_.setValue(AlertMessage::warning(text));
}

void FWhiteBoardStatusMars::onPressBeforeHistory() {
  const bool down = session_.connectionStatus == ConnectionStatus::disConnected ||
                    session_.connectionStatus == ConnectionStatus::failed;
  // While the link is up this shows the last text set by _updateOrShowDialog, which tells the user
  // how far the join has come.
  const QString text = down ? QString::fromUtf8(ToastUtils::kText) : q(statusText_.value());
  logLine(QStringLiteral("press not drawn, the session's history is not in yet: ") + text);
  if (s_.view()) ToastUtils::showToast(s_.view(), text);
}

void FWhiteBoardStatusMars::_updateOrShowDialog(const std::string& text) {
  statusText_.setValue(text);
  logLine(QString::fromStdString(text));
}

// Compares each status with the one before it. The connection is told of a change when the
// internet is missing now, or when the connection types differ and it was missing before.
void FWhiteBoardStatusMars::onNetworkStatus(const NetworkStatus& status) {
  logLine(QStringLiteral("当前状态: ") + status.toString());
  // The first status has nothing to be compared with and is only kept as the starting point.
  if (!session_.networkStatus) {
    session_.networkStatus = status;
    return;
  }
  const NetworkStatus before = *session_.networkStatus;
  session_.networkStatus = status;
  if (compareConnectivityLists(before.connectivity, status.connectivity)) {
    logLine(QStringLiteral("连接类型相同"));
    if (status.isInternetAvailable) {
      logLine(QStringLiteral("实际连接变为true"));
      // With unchanged types and working internet, only a link that has failed is asked to connect
      // again; in any other state it is left alone.
      if (session_.connectionStatus == ConnectionStatus::failed && isLive()) {
        logLine(QStringLiteral("mars连接状态为断开,makesureLonglinkConnected"));
        session_.marsConnection->makesureLonglinkConnected();
      }
    } else {
      logLine(QStringLiteral("实际连接变为false,onNetworkChange"));
      if (isLive()) session_.marsConnection->onNetworkChange();
    }
  } else if (before.isInternetAvailable && status.isInternetAvailable) {
    logLine(QStringLiteral("连接类型不同,但实际连接状态都为true"));
  } else {
    // Reached when the types differ and the internet was missing before, is missing now, or both,
    // such as after going from Wi-Fi to no network.
    logLine(QStringLiteral("连接类型不同和实际连接都不同,onNetworkChange"));
    if (isLive()) session_.marsConnection->onNetworkChange();
  }
}

void FWhiteBoardStatusMars::onLaserPen(const std::string& content) {
  // The limit is 16 * 1024 bytes: a message of 16384 bytes still passes, one of 16385 is dropped
  // unparsed.
  if (content.size() > kMaxLaserBytes) {
    qDebug().noquote() << QStringLiteral("laserPen of %1 bytes dropped").arg(content.size());
    return;
  }
  const std::optional<Json> data = parseBoundedJson(content);
  // contains is asked first because operator[] on a const object requires the key to exist. The
  // pointer refers into data, which therefore has to live as long as it is used.
  const Json* active =
      data && data->is_object() && data->contains("is_active") ? &(*data)["is_active"] : nullptr;
  if (!active || !active->is_boolean()) {
    qDebug().noquote() << QStringLiteral("laserPen without is_active dropped");
    return;
  }
  // The host hears of changes only: starting from false, the values true, true, false make two
  // calls.
  if (active->get<bool>() != session_.isRemoteLaserActive) {
    session_.isRemoteLaserActive = active->get<bool>();
    s_.toolbar().hostPlugin().laserActiveCallback(session_.isRemoteLaserActive);
  }
  // Every valid message is passed on, including one that ends the laser.
  s_.toolbar().feedPeerDot(content);
}
