#pragma once

#include <QPainter>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "action/f_action.h"
#include "graphic/f_graphic.h"
#include "message/f_draw_requester.h"
#include "message/f_simple_drawer_msg.h"
#include "message/trn_drawer_message.h"
#include "model/f_user_info.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "tests/painter/recording_draw_requester.h"

// Helpers of the page, history, deletion and label tests.
namespace pagetest {

// An action that writes its undo and redo hooks into a shared log as "undo:<id>" / "redo:<id>".
class LoggingAction : public FAction {
 public:
  LoggingAction(const std::shared_ptr<FPage>& page, std::vector<std::string>* log, int type = 14)
      : FAction(page), log_(log), type_(type) {}
  int getType() const override { return type_; }
  void onUndo() override {
    if (log_) log_->push_back("undo:" + id.value_or(""));
  }
  void onRedo() override {
    if (log_) log_->push_back("redo:" + id.value_or(""));
  }

 private:
  std::vector<std::string>* log_;
  int type_;
};

// A plain square graphic of side `size` pixels at (x, y), filled with its colour.
class BoxGraphic : public FGraphic {
 public:
  BoxGraphic(double x, double y, double size, QColor color = Qt::red)
      : rect_(x, y, size, size), color_(color) {}
  int getType() const override { return 9; }
  void onDraw(QPainter& canvas) override { canvas.fillRect(rect_, color_); }
  QRectF getBound() override { return rect_; }
  void transformEnd() override { ++transformEnds; }
  int transformEnds = 0;

 private:
  QRectF rect_;
  QColor color_;
};

inline FUserInfoPtr makeUser(const std::string& number, FRoleType role = FRoleType::owner,
                             const std::string& nick = "nick") {
  return std::make_shared<FUserInfo>(number, role, nick);
}

inline FActionPtr makeAction(const FPagePtr& page, const std::string& id, const FUserInfoPtr& user,
                             std::vector<std::string>* log = nullptr) {
  auto a = std::make_shared<LoggingAction>(page, log);
  a->id = id;
  a->userInfo = user;
  return a;
}

inline std::vector<std::string> idsOf(const std::vector<FActionPtr>& list) {
  std::vector<std::string> ids;
  for (const auto& a : list) ids.push_back(a->id.value_or("<none>"));
  return ids;
}

// Runs the event loop until the condition holds or about `ms` have passed.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 1000) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (condition()) return true;
    QTest::qWait(5);
  }
  return condition();
}

}  // namespace pagetest
