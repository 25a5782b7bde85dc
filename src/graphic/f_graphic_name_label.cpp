/*
 * Builds, places and paints the label that shows an author's name. The factory obtains the store's
 * permission and a colour, fills the label through modify, then files it in the store still
 * hidden. A normalised start point becomes pixels once, when it is set. Drawing asks getBound for
 * the box, and that call may also shift the stored position, so measuring and painting agree on
 * where the label stands.
 */
#include "graphic/f_graphic_name_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "model/utils.h"
#include "page/f_page.h"
#include "page/name_label_checker.h"

namespace {

// "#RGB" doubles each digit; six and eight digits as everywhere else.
std::optional<QColor> labelColorFrom(const std::string& text) {
  // One leading '#' is dropped, then the length decides: "#f80" becomes "ff8800", while four or
  // five digits give no colour.
  std::string digits = text;
  if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
  if (digits.size() == 3) {
    std::string wide;
    for (char c : digits) wide += std::string(2, c);
    digits = wide;
  }
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  return Utils::hexToColor(digits);
}

std::optional<QPointF> pointFrom(const Json& v) {
  if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
    return QPointF(v[0].get<double>(), v[1].get<double>());
  if (v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() &&
      v["y"].is_number())
    return QPointF(v["x"].get<double>(), v["y"].get<double>());
  return std::nullopt;
}

}  // namespace

FGraphicNameLabel::FGraphicNameLabel() { layerKind = kLayerNameLabel; }

int FGraphicNameLabel::getType() const { return FGraphicType::typeNameLabel; }

QFont FGraphicNameLabel::labelFont() {
  QFont font;
  font.setPixelSize(static_cast<int>(kFontSize));
  return font;
}

std::shared_ptr<FGraphicNameLabel> FGraphicNameLabel::initialNameLabel(
    QPointF start, const FUserInfoPtr& user, const std::shared_ptr<FPage>& page) {
  if (!user || user->isCacheMsg) return nullptr;
  if (!page || !page->graphicManager) return nullptr;
  FGraphicManager& store = *page->graphicManager;
  // Asked only after the user and page checks, because even a refused request restarts the user's
  // wait.
  if (!store.canBeCreateNameLabel(user)) return nullptr;
  auto label =
      FGraphicAppGenerator::generateGraphicAs<FGraphicNameLabel>(FGraphicType::typeNameLabel);
  if (!label) return nullptr;
  // The label keeps its own copy of the user, so it does not share the caller's object.
  label->userInfo = user->clone();
  label->layerKind = kLayerNameLabel;
  std::string color = store.getNextColor(user->qxNumber);
  if (color.empty()) color = FGraphicManager::colors.front();
  label->modify(Json{{"name", user->nickName},
                     {"color", color},
                     {"start", Json::array({start.x(), start.y()})},
                     {"ts", NameLabelChecker::now()}});
  label->shown = false;
  const auto& g = GlobalDataManager::instance();
  // Set after modify has placed the label; from here on getBound can push it back inside this
  // rectangle.
  label->screenRect = QRectF(0, 0, g.getDrawerWidth(), g.getDrawerHeight());
  store.addGraphic(label);
  return label;
}

// Each property is applied on its own: a bad one makes the result false, but the valid ones beside
// it still take effect. Absent keys leave their fields as they were.
bool FGraphicNameLabel::modify(const Json& props) {
  if (!props.is_object()) return false;
  bool ok = true;
  if (const auto it = props.find("color"); it != props.end()) {
    const auto c = it->is_string() ? labelColorFrom(it->get<std::string>()) : std::nullopt;
    if (c)
      backgroundColor = *c;
    else
      ok = false;
  }
  if (const auto it = props.find("name"); it != props.end()) name = Utils::textOf(*it);
  if (const auto it = props.find("start"); it != props.end()) {
    if (const auto p = pointFrom(*it))
      setPosition(p->x(), p->y());
    else
      ok = false;
  }
  if (const auto it = props.find("ts"); it != props.end()) {
    // Only a JSON integer is accepted; 5.0 is refused and the old time stays.
    if (const auto v = Utils::_convertNumber<int64_t>(*it); v && it->is_number_integer())
      ts = *v;
    else
      ok = false;
  }
  return ok;
}

void FGraphicNameLabel::setPosition(double x, double y) {
  const auto& g = GlobalDataManager::instance();
  position = QPointF(x * g.getDrawerWidth(), y * g.getDrawerHeight());
}

QString FGraphicNameLabel::_truncateText(const QString& text) {
  if (text.size() <= kMaxNameLength) return text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(kMaxNameLength);
  // If units 15 and 16 (counting from 0) form a surrogate pair, 16 is no boundary and the cut
  // falls back to 15.
  const qsizetype cut = finder.isAtBoundary() ? kMaxNameLength : finder.toPreviousBoundary();
  return text.left(cut < 0 ? 0 : cut);
}

QRectF FGraphicNameLabel::_adjustPositionToFitScreen(const QRectF& box) {
  if (!screenRect) return box;
  const QRectF& s = *screenRect;
  double dx = 0;
  // The left and top edges win: a box wider than the screen is aligned left and still sticks out
  // on the right.
  if (box.left() < s.left())
    dx = s.left() - box.left();
  else if (box.right() > s.right())
    dx = s.right() - box.right();
  double dy = 0;
  if (box.top() < s.top())
    dy = s.top() - box.top();
  else if (box.bottom() > s.bottom())
    dy = s.bottom() - box.bottom();
  // Moving the anchor with the box keeps the next call from shifting again. With x = 10 and text
  // 40 wide, the box starts at -62; dx = 62 makes x 72, and the next box starts at 0.
  position += QPointF(dx, dy);
  return box.translated(dx, dy);
}

QRectF FGraphicNameLabel::getBound() {
  const QFontMetricsF metrics(labelFont());
  const QString text = _truncateText(QString::fromStdString(name));
  const double w = metrics.horizontalAdvance(text);
  const double h = metrics.height();
  const QRectF box(position.x() - kMarginX - w - kMarginX, position.y() - kMarginY - h - kMarginY,
                   w + 2 * kMarginX, h + 2 * kMarginY);
  return _adjustPositionToFitScreen(box);
}

void FGraphicNameLabel::onDraw(QPainter& canvas) {
  drawn = true;
  const QString text = _truncateText(QString::fromStdString(name));
  const QRectF box = getBound();
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  QColor fill = backgroundColor;
  // Alpha from an eight-digit colour is ignored, so the white text stands on a solid box.
  fill.setAlpha(255);
  QPainterPath path;
  path.addRoundedRect(box, kCornerRadius, kCornerRadius);
  canvas.fillPath(path, fill);
  const QFont font = labelFont();
  canvas.setFont(font);
  canvas.setPen(QColor(255, 255, 255));
  // Top left corner of the text at the margins: the baseline lies one ascent below.
  canvas.drawText(
      QPointF(box.left() + kMarginX, box.top() + kMarginY + QFontMetricsF(font).ascent()), text);
  canvas.restore();
}

void FGraphicNameLabel::snapShot(QPainter& canvas) { onDraw(canvas); }
