/*
 * Places a finished text on a page and tells the drawer about it. Starting the action positions
 * the text and ends the action in the same call; ending, undoing and redoing each post a message
 * that carries the action itself. The update methods are the other half: they change the graphic
 * and hand back the rectangle to repaint, or nothing when there is no text.
 */
#include "action/f_action_draw_text.h"

#include <QDebug>

#include "action/f_action_type.h"
#include "graphic/f_graphic_manager.h"
#include "message/trn_drawer_action_msg.h"
#include "message/trn_drawer_message_type.h"
#include "page/f_page.h"
#include "page/name_label_checker.h"

FActionDrawText::FActionDrawText(const std::shared_ptr<FPage>& page) : FAction(page) {}

int FActionDrawText::getType() const { return FActionType::action_recognize_text; }

void FActionDrawText::sendTRNDrawerMessage(int code) {
  // Gives null when no shared_ptr owns the action, as during its construction; then no message
  // goes out.
  const auto self = std::static_pointer_cast<FActionDrawText>(weak_from_this().lock());
  if (!self) return;
  auto message = std::make_shared<TRNDrawerDrawTextMsg>(code, self);
  message->isRemoteMode = userInfo && userInfo->isRemoteMode;
  qDebug().noquote() << QString::fromStdString("send drawer Text message : type " +
                                               TRNDrawerMessageType::nameOf(code));
  postDrawMessage(message);
}

void FActionDrawText::onStart(const FActionData& data) {
  // The pointer form of any_cast returns null for another type instead of throwing, so foreign
  // data leaves the action neither started nor ended.
  const auto* map = std::any_cast<StartData>(&data);
  if (!map) return;
  const auto it = map->find("start");
  if (it == map->end()) return;
  const QPointF p = it->second;
  if (textGraphic) {
    textGraphic->setPosition(p.x(), p.y());
    textGraphic->isDrawing = true;
  }
  end(data);
  // Authors read from messages get no label; the label is only made after the end's messages.
  if (!userInfo || userInfo->isRemoteMode || userInfo->isCacheMsg) return;
  // A label kept from an earlier start is reused and merely gets its time renewed below.
  if (!nameLabel) {
    FGraphicNameLabelPtr label = requestNameLabel(p);
    if (!label) return;
    nameLabel = label;
  }
  nameLabel->shown = true;
  // The label's three seconds run from now.
  nameLabel->ts = NameLabelChecker::now();
}

void FActionDrawText::onEnd(const FActionData&) {
  if (textGraphic) textGraphic->isDrawing = false;
  sendTRNDrawerMessage(TRNDrawerMessageType::drawtext);
}

void FActionDrawText::onUndo() { sendTRNDrawerMessage(TRNDrawerMessageType::drawtextundo); }

void FActionDrawText::onRedo() { sendTRNDrawerMessage(TRNDrawerMessageType::drawtextredo); }

void FActionDrawText::onAsync() {
  // onStart makes no label for remote-mode authors, so theirs is made here, at the point stored in
  // the text.
  if (userInfo && userInfo->isRemoteMode && !nameLabel && textGraphic) {
    if (FGraphicNameLabelPtr label = requestNameLabel(textGraphic->nameLabelStart)) {
      label->shown = true;
      nameLabel = label;
    }
  }
  // Posts the drawtext message whether or not a label was granted.
  onEnd({});
}

std::optional<QRectF> FActionDrawText::updateEnd() {
  if (!textGraphic) return std::nullopt;
  const auto page = getPage();
  // Black or white follows the background here as on every peer.
  if (page && page->graphicManager)
    page->graphicManager->updateAutoColorGraphic(textGraphic, page.get());
  return textGraphic->getBound();
}

std::optional<QRectF> FActionDrawText::showText(bool shown) {
  if (!textGraphic) return std::nullopt;
  // A redo shows it only if the undo hid it, not when a deletion before the undo did.
  shown ? hidden_.showAgain({textGraphic}, ownStepsAfter())
        : hidden_.hide({textGraphic}, ownStepsAfter());
  // Returned for hiding as well as showing, because either one changes what has to be painted
  // there.
  return textGraphic->getBound();
}

std::optional<QRectF> FActionDrawText::updateUndo() { return showText(false); }

std::optional<QRectF> FActionDrawText::updateRedo() { return showText(true); }

FGraphicNameLabelPtr FActionDrawText::requestNameLabel(QPointF start) {
  if (!textGraphic) return nullptr;
  FGraphicNameLabelPtr label = FGraphicNameLabel::initialNameLabel(start, userInfo, getPage());
  if (label) label->ownerGid = textGraphic->gid;
  return label;
}
