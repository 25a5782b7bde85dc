#include "ui/f_white_board_status_mars.h"

#include <QDebug>

#include "model/json_limits.h"
#include "model/json_types.h"
#include "model/utils.h"
#include "ui/f_white_board_status_state.h"
#include "ui/f_whiteboard_status.h"

void FWhiteBoardStatusMars::initMarsConnect() {
  // The first step, opening the long-link library, cannot succeed without it; the board stays
  // usable offline.
  qDebug().noquote() << QStringLiteral("捕获到异常: ") +
                            QStringLiteral("the long-link library libDorvakMars is not available");
}

void FWhiteBoardStatusMars::endMarsConnect() {
  qDebug().noquote() << "开始关闭链接";
}

void FWhiteBoardStatusMars::changeScreenSource() {}

void FWhiteBoardStatusMars::sendWBStatusDataAsync() {}

void FWhiteBoardStatusMars::sendWBCanvasSizeAsync(int width, int height, int type) {
  s_.setupScreenRadio(width, height);
  Json message = Json::object();
  message["ws_w"] = width;
  message["ws_h"] = height;
  message["type"] = type;
  qDebug().noquote() << QStringLiteral("发送canvas size 打印一下 -> ") +
                            QString::fromStdString(Utils::convertComplexMapToJson(message));
}

void FWhiteBoardStatusMars::onLaserPen(const std::string& content) {
  const std::optional<Json> data = parseBoundedJson(content);
  const Json* active = data && data->is_object() && data->contains("is_active")
                           ? &(*data)["is_active"]
                           : nullptr;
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
