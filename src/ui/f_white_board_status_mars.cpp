#include "ui/f_white_board_status_mars.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "mars/mars_connection.h"
#include "mars/mars_receive_port.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/json_limits.h"
#include "model/json_types.h"
#include "model/log.h"
#include "model/utils.h"
#include "page/f_page_manager.h"
#include "painter/f_cache_renderer.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "parser/page/f_simple_saver4_remote.h"
#include "ui/f_white_board_painter.h"
#include "ui/f_white_board_status_page.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"
#include "utils/network_monitor.h"
#include "utils/toast_utils.h"

namespace {

void logLine(const QString& line) { qDebug().noquote() << line; }

QString q(const std::string& s) { return QString::fromStdString(s); }

// An object from the text; the empty text and anything unreadable give an empty object.
Json objectOf(const std::string& text) {
  if (text.empty()) return Json::object();
  const std::optional<Json> parsed = parseBoundedJson(text);
  if (!parsed || !parsed->is_object()) {
    logLine(QStringLiteral("Error parsing update content: not a JSON object"));
    return Json::object();
  }
  return *parsed;
}

FSimpleSaver4Remote& saverOf(FWhiteBoardStatusState& s) {
  if (!s.saver4Remote) s.saver4Remote = std::make_unique<FSimpleSaver4Remote>();
  return *s.saver4Remote;
}

FSimpleLoader4Remote& loaderOf(FWhiteBoardStatusState& s) {
  if (!s.loader4Remote) s.loader4Remote = std::make_unique<FSimpleLoader4Remote>();
  return *s.loader4Remote;
}

bool isOwner(const FUserInfoPtr& user) { return user && user->roleType == FRoleType::owner; }

}  // namespace

bool FWhiteBoardStatusMars::isLive() const {
  return s_.marsConnection && !s_.isMarsConnectionEnded;
}

// ---- lifecycle ----------------------------------------------------------------------------------

void FWhiteBoardStatusMars::initMarsConnect() {
  finishHistoryReplay();
  // A session still running is ended first: one connection, one port, one monitor at a time.
  if (isLive()) endSession(/*catchErrors=*/true);
  loaderOf(s_).resetTimestamp();
  try {
    auto connection = std::make_shared<MarsConnection>();
    s_.marsConnection = connection;
    s_.isMarsConnectionEnded = false;
    connection->setPortApi(MarsReceivePort::nativeApi());
    if (s_.replyPort) s_.replyPort->close();
    s_.replyPort = std::make_unique<MarsReceivePort>();
    connection->registerPort(s_.replyPort->nativePort());
    const auto& user = s_.userManager.currentUserInfo;
    if (!user) throw std::runtime_error("no current user");
    connection->setInfo(user->nickName, user->qxNumber, isOwner(user) ? 0 : 1, user->sessionId,
                        user->ownerQxNumber, s_.marsHost);
    connection->setMoreInfo(200, GlobalDataManager::instance().isInfinity ? 1 : 0);
    FWhiteBoardStatusState* state = &s_;
    s_.replyPort->listen(
        [state](const MarsPortMessage& m) { FWhiteBoardStatusMars(*state).onPortMessage(m); });
    // The laser sender lives as long as this connection is the board's live one.
    std::weak_ptr<MarsConnection> weak = connection;
    s_.laserPenSender = [state, weak](const std::string& json) {
      const auto c = weak.lock();
      if (c && c == state->marsConnection && !state->isMarsConnectionEnded) c->sendLaserPen(json);
    };
    connection->startConnection();
    s_.networkMonitor = std::make_unique<NetworkMonitor>();
    QObject::connect(
        s_.networkMonitor.get(), &NetworkMonitor::onStatusChanged, &s_,
        [state](const NetworkStatus& st) { FWhiteBoardStatusMars(*state).onNetworkStatus(st); });
    s_.networkMonitor->start();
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

void FWhiteBoardStatusMars::endSession(bool catchErrors) {
  try {
    finishHistoryReplay();
    if (s_.networkMonitor) s_.networkMonitor->dispose();
    if (isLive()) {
      s_.isMarsConnectionEnded = true;
      s_.laserPenSender = nullptr;
      if (isOwner(s_.userManager.currentUserInfo)) {
        s_.marsConnection->closeWhiteboard();
      } else {
        s_.marsConnection->leaveWhiteboard();
      }
      s_.marsConnection->endConnection();
    }
  } catch (const std::exception& e) {
    if (!catchErrors) throw;
    logLine(QStringLiteral("关闭Mars链接异常:") + QString::fromUtf8(e.what()));
  }
}

void FWhiteBoardStatusMars::changeScreenSource() {
  if (isLive()) s_.marsConnection->changeScreenSource();
}

// ---- sends --------------------------------------------------------------------------------------

void FWhiteBoardStatusMars::sendActionDataAsync(FAction& action, int64_t timestamp) {
  const std::string text =
      Utils::convertComplexMapToJson(saverOf(s_).saveAction4Remote(action, timestamp));
  qCDebug(wbVerbose).noquote() << QStringLiteral("打印一下 -> ") + logExcerpt(text);
  if (isLive()) s_.marsConnection->sendAction4Remote(text);
}

void FWhiteBoardStatusMars::sendWBStatusDataAsync() {
  const std::string text =
      Utils::convertComplexMapToJson(saverOf(s_).saveWBStatus4Remote(s_.fPageManager.get()));
  logLine(QStringLiteral("打印一下 ---> ") + logExcerpt(text));
  if (isLive()) s_.marsConnection->sendWBStatus4Remote(text);
}

void FWhiteBoardStatusMars::sendWBCanvasSizeAsync(int width, int height, int type) {
  // A size this board refuses, its peers refuse too.
  if (!s_.setupScreenRadio(width, height)) return;
  const std::string text =
      Utils::convertComplexMapToJson(saverOf(s_).saveWBCanvasSize4Remote(width, height, type));
  logLine(QStringLiteral("发送canvas size 打印一下 -> ") + q(text));
  if (isLive()) s_.marsConnection->sendWBCanvasSize(text);
}

// ---- receive port -------------------------------------------------------------------------------

void FWhiteBoardStatusMars::onPortMessage(const MarsPortMessage& m) {
  qCDebug(wbVerbose).noquote() << QStringLiteral("Received raw message type: ") + m.kindName();
  if (s_.historyReplay) {
    s_.historyReplay->held.push_back(m);
    return;
  }
  // A handler's error ends that message only; the port goes on delivering.
  try {
    switch (m.kind) {
      case MarsPortMessage::Kind::commandList:
        onCommand(m.command, m.content, m.flag);
        break;
      case MarsPortMessage::Kind::integer:
        onEvent(m.value);
        break;
      case MarsPortMessage::Kind::bytes:
        _handleNativeMessage(m.record);
        break;
    }
  } catch (const std::exception& e) {
    logLine(QStringLiteral("port message dropped: ") + QString::fromUtf8(e.what()));
  }
}

void FWhiteBoardStatusMars::onCommand(const std::string& command, const std::string& content,
                                      bool flag) {
  qCDebug(wbVerbose).noquote() << QStringLiteral("Callback received: ") + q(command) + ", " +
                                      logExcerpt(content) + ", " +
                                      (flag ? QStringLiteral("true") : QStringLiteral("false"));
  if (command == "laserPen") {
    onLaserPen(content);
    return;
  }
  if (command == "changeScreenSource") {
    if (s_.painter) {
      s_.painter->requestDraw(std::make_shared<FSimpleDrawerMsg>(TRNDrawerMessageType::page_reset,
                                                                 FDrawerData(s_.activePage())));
    }
    return;
  }
  if (command != "syncActionData" && command != "updateWbStatus" && command != "updateCanvasSize")
    return;
  const Json object = objectOf(content);
  if (command == "updateCanvasSize") {
    const auto w = object.find("ws_w");
    const auto h = object.find("ws_h");
    if (w == object.end() || h == object.end() || !w->is_number_integer() ||
        !h->is_number_integer()) {
      logLine(QStringLiteral("updateCanvasSize without integer ws_w and ws_h dropped"));
      return;
    }
    const auto width = Utils::_convertNumber<int>(*w);
    const auto height = Utils::_convertNumber<int>(*h);
    if (!width || !height) return;
    const double ratio = GlobalDataManager::instance().getSizeRadio();
    s_.setupScreenRadio(*width, *height);
    // Stroke widths follow the size ratio: what was drawn at the old one is drawn again.
    if (GlobalDataManager::instance().getSizeRadio() != ratio) s_.onWhiteboardRedraw();
    return;
  }
  if (!s_.fPageManager) return;
  if (command == "syncActionData") {
    loaderOf(s_).loadDataForAsync(object, *s_.fPageManager, true);
  } else {
    loaderOf(s_).loadDataForWBStatus(object, *s_.fPageManager);
    s_.changeAutoColorByBgType();
  }
}

void FWhiteBoardStatusMars::onEvent(int64_t code) {
  if (const auto state = connectionStatusFromValue(code)) s_.connectionStatus = *state;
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
      s_.hostPlugin.dealDataSucCallback();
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
      if (isOwner(GlobalDataManager::instance().userInfo)) {
        const auto& g = GlobalDataManager::instance();
        sendWBCanvasSizeAsync(g.getDrawerWidth(), g.getDrawerHeight(), 0);
        sendWBStatusDataAsync();
      }
      break;
    case 99:
      s_.hostPlugin.shutdownCompleteCallback();
      break;
    default:
      break;
  }
  logLine(QStringLiteral("Callback received: %1").arg(code));
}

void FWhiteBoardStatusMars::_handleNativeMessage(const MessageContentPair& record) {
  if (!record.error.isEmpty()) {
    logLine(record.error);
    return;
  }
  const std::string status = record.update.value_or("");
  QStringList shown;
  for (size_t i = 0; i < record.syncContents.size() && i < 3; ++i)
    shown << logExcerpt(record.syncContents[i]);
  logLine(QStringLiteral("MessageContentPair count: %1, update: %2, contents: %3%4, fetchType: %5")
              .arg(record.syncCount)
              .arg(logExcerpt(status))
              .arg(shown.join(", "))
              .arg(record.syncContents.size() > 3 ? QStringLiteral("...") : QString())
              .arg(record.fetchType));
  if (record.fetchType == 0) {
    startHistoryReplay(status, record.syncContents);
    return;
  }
  const Json statusObject = objectOf(status);
  std::vector<Json> messages;
  messages.reserve(record.syncContents.size());
  for (const auto& text : record.syncContents) {
    std::optional<Json> parsed = parseBoundedJson(text);
    if (!parsed || !parsed->is_object()) {
      logLine(QStringLiteral("Error parsing sync content \"") + logExcerpt(text) +
              QStringLiteral("\": not a JSON object"));
      continue;
    }
    messages.push_back(std::move(*parsed));
  }
  if (record.fetchType == 1 && s_.fPageManager) {
    loaderOf(s_).loadIncrementDataFromServer(statusObject, messages, *s_.fPageManager);
    s_.onWhiteboardRedraw();
  }
  // Freeing a long history's objects costs the UI thread a frame or more.
  auto spent = std::make_shared<std::vector<Json>>(std::move(messages));
  FCacheRenderer::recordingPool()->start([spent]() mutable { spent.reset(); });
}

// ---- full history, in slices
// ---------------------------------------------------------------------

namespace {

// Half a frame: the rest of it is left for painting and input.
constexpr long long kReplaySliceNs = 8'000'000;

}  // namespace

void FWhiteBoardStatusMars::startHistoryReplay(const std::string& status,
                                               std::vector<std::string> texts) {
  auto replay = std::make_shared<FHistoryReplay>();
  std::tie(replay->manager, replay->anyPage) = loaderOf(s_).beginHistory(objectOf(status));
  replay->texts = std::move(texts);
  s_.historyReplay = replay;
  replaySlice();
}

void FWhiteBoardStatusMars::replaySlice() {
  if (!s_.historyReplay) return;
  replayItems(kReplaySliceNs);
  if (s_.historyReplay->next < s_.historyReplay->texts.size()) {
    // The state is the context: a board destroyed meanwhile replays nothing more.
    FWhiteBoardStatusState* state = &s_;
    const std::weak_ptr<FHistoryReplay> replay = s_.historyReplay;
    QTimer::singleShot(0, state, [state, replay] {
      // Only the replay that posted this slice: a finished one has posted its own.
      if (replay.lock() == state->historyReplay) FWhiteBoardStatusMars(*state).replaySlice();
    });
    return;
  }
  endHistoryReplay();
}

void FWhiteBoardStatusMars::replayItems(long long budgetNs) {
  FHistoryReplay& r = *s_.historyReplay;
  QElapsedTimer clock;
  clock.start();
  while (r.next < r.texts.size()) {
    std::string text = std::move(r.texts[r.next++]);
    const std::optional<Json> parsed = parseBoundedJson(text);
    if (!parsed || !parsed->is_object()) {
      logLine(QStringLiteral("Error parsing sync content \"") + logExcerpt(text) +
              QStringLiteral("\": not a JSON object"));
    } else {
      loaderOf(s_).loadHistoryItem(*parsed, *r.manager, r.anyPage);
    }
    if (budgetNs > 0 && clock.nsecsElapsed() >= budgetNs) return;
  }
}

void FWhiteBoardStatusMars::finishHistoryReplay() {
  while (s_.historyReplay) {
    replayItems(0);
    endHistoryReplay();
  }
}

void FWhiteBoardStatusMars::endHistoryReplay() {
  const std::shared_ptr<FHistoryReplay> replay = std::move(s_.historyReplay);
  s_.historyReplay.reset();
  // The loader hands the new manager over; only the board lets the old one go.
  FWhiteBoardStatusPage(s_).onPageManagerChangedFromHistoryData(replay->manager);
  // The session keeps the owner's pages from now on: a member who joins before the owner
  // answers its arrival finds them in the history, with what was drawn on them.
  if (isOwner(GlobalDataManager::instance().userInfo)) sendWBStatusDataAsync();
  while (!replay->held.empty()) {
    if (s_.historyReplay) {
      // A held history began another replay: the rest came before anything it holds.
      auto& next = s_.historyReplay->held;
      next.insert(next.begin(), std::make_move_iterator(replay->held.begin()),
                  std::make_move_iterator(replay->held.end()));
      return;
    }
    const MarsPortMessage m = std::move(replay->held.front());
    replay->held.pop_front();
    onPortMessage(m);
  }
}

// ---- callbacks ---------------------------------------------------------------------------------

void FWhiteBoardStatusMars::onSomeCallback(const std::string& text) {
  s_.alertMessage.setValue(AlertMessage::warning(text));
}

void FWhiteBoardStatusMars::_updateOrShowDialog(const std::string& text) {
  s_.statusText.setValue(text);
  logLine(QString::fromStdString(text));
}

void FWhiteBoardStatusMars::onNetworkStatus(const NetworkStatus& status) {
  logLine(QStringLiteral("当前状态: ") + status.toString());
  if (!s_.networkStatus) {
    s_.networkStatus = status;
    return;
  }
  const NetworkStatus before = *s_.networkStatus;
  s_.networkStatus = status;
  if (compareConnectivityLists(before.connectivity, status.connectivity)) {
    logLine(QStringLiteral("连接类型相同"));
    if (status.isInternetAvailable) {
      logLine(QStringLiteral("实际连接变为true"));
      if (s_.connectionStatus == ConnectionStatus::failed && isLive()) {
        logLine(QStringLiteral("mars连接状态为断开,makesureLonglinkConnected"));
        s_.marsConnection->makesureLonglinkConnected();
      }
    } else {
      logLine(QStringLiteral("实际连接变为false,onNetworkChange"));
      if (isLive()) s_.marsConnection->onNetworkChange();
    }
  } else if (before.isInternetAvailable && status.isInternetAvailable) {
    logLine(QStringLiteral("连接类型不同,但实际连接状态都为true"));
  } else {
    logLine(QStringLiteral("连接类型不同和实际连接都不同,onNetworkChange"));
    if (isLive()) s_.marsConnection->onNetworkChange();
  }
}

void FWhiteBoardStatusMars::onLaserPen(const std::string& content) {
  const std::optional<Json> data = parseBoundedJson(content);
  const Json* active =
      data && data->is_object() && data->contains("is_active") ? &(*data)["is_active"] : nullptr;
  if (!active || !active->is_boolean()) {
    qDebug().noquote() << QStringLiteral("laserPen without is_active dropped");
    return;
  }
  if (active->get<bool>() != s_.isRemoteLaserActive) {
    s_.isRemoteLaserActive = active->get<bool>();
    s_.hostPlugin.laserActiveCallback(s_.isRemoteLaserActive);
  }
  s_.cursorController.addData(content);
}
