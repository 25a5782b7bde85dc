/*
 * Picks cursor image paths to suit the primary display. Most getters go through choose(), which
 * asks the current display provider afresh on each call, so a changed screen shows in the next
 * path. The pressed eraser has one fixed image, and asking for its path also resets the shared
 * eraser size.
 */
#include "model/final_resolution_helper.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <stdexcept>

double FinalResolutionHelper::eraserWidth = 26.0;
double FinalResolutionHelper::eraserHeight = 34.0;

namespace {
FinalResolutionHelper::DisplayInfo primaryDisplay() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // choose() catches this and falls back to the plain image.
  if (!screen) throw std::runtime_error("no primary display");
  // The geometry is in logical pixels, so the pixel ratio goes along to let choose() work out the
  // physical width.
  return {static_cast<double>(screen->geometry().width()), screen->devicePixelRatio()};
}

FinalResolutionHelper::DisplayProvider& provider() {
  static FinalResolutionHelper::DisplayProvider p = primaryDisplay;
  return p;
}
}  // namespace

void FinalResolutionHelper::setDisplayProvider(DisplayProvider p) {
  // An empty function brings back the real display, so the stored provider can be called without a
  // check.
  provider() = p ? std::move(p) : primaryDisplay;
}

QString FinalResolutionHelper::choose(const QString& file) {
  const QString plain = QStringLiteral("assets/images/") + file;
  try {
    const DisplayInfo info = provider()();
    // A width of 1440 at scale 2.0 gives 2880, which reaches 2560 and selects the 2.0x folder;
    // 1920 at 1.0 stays with the plain one.
    const double physicalWidth = info.width * info.scaleFactor.value_or(1.0);
    return physicalWidth >= kTwoXWidth ? QStringLiteral("assets/images/2.0x/") + file : plain;
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("❌ 检测失败: ") + QString::fromUtf8(e.what());
    return plain;
  }
}

QString FinalResolutionHelper::getCursorImagePath() {
  return choose(QStringLiteral("ico_mouse_select.png"));
}
QString FinalResolutionHelper::getTextCursorImagePath() {
  return choose(QStringLiteral("ico_mouse_text.png"));
}
QString FinalResolutionHelper::getEraserCursorImagePath() {
  return choose(QStringLiteral("ico_mouse_eraser.png"));
}
QString FinalResolutionHelper::getPenCursorImagePath() {
  return choose(QStringLiteral("ico_mouse_pen.png"));
}
QString FinalResolutionHelper::getShapeCursorImagePath() {
  return choose(QStringLiteral("ico_mouse_shape.png"));
}
QString FinalResolutionHelper::getEraserDownCursorImagePath() {
  eraserWidth = 26.0;
  eraserHeight = 34.0;
  return QStringLiteral("assets/images/eraser_icon_wb.png");
}
