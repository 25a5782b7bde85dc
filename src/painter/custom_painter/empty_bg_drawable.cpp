#include "painter/custom_painter/empty_bg_drawable.h"

#include <QDebug>

#include "model/color_constants.h"
#include "model/wb_bg_type.h"

EmptyBgDrawable::EmptyBgDrawable() { bgColor = DefaultBgColors::DarkBgColor(); }

void EmptyBgDrawable::draw(QPainter& canvas, QSizeF size) {
  qDebug().noquote() << QStringLiteral("emptyDrawable 绘制背景 size: %1 * %2")
                            .arg(size.width())
                            .arg(size.height());
  clearingFill(canvas, size);
}

// A plain background always reports this id, also when it was read under the second one.
int EmptyBgDrawable::getType() const { return WBBgType::empty; }
