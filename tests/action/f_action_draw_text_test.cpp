/*
 * Drives the action that puts a recognized text on a page, from its creation by code through
 * start, undo and redo to replay. A recording painter takes the place of the drawer, so the tests
 * read the message types the action posted, and where a drawer would react they call the update
 * hooks themselves. A freshly generated action holds no text, which is why newText stores a
 * graphic on the page and hands it to the action before start is called.
 */
#include "action/f_action_draw_text.h"

#include <gtest/gtest.h>

#include "action/f_action_app_generator.h"
#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "tests/painter/recording_draw_requester.h"
#include "tests/test_support.h"

namespace {

using T = TRNDrawerMessageType;

class FActionDrawTextTest : public WbTest {
 protected:
  void SetUp() override {
    WbTest::SetUp();
    page = std::make_shared<FPage>();
    page->id = "p_656667_1";
    page->setPainter(painter);
    user = std::make_shared<FUserInfo>("100", FRoleType::owner, "Ann");
  }

  // What the text gesture builds before start.
  FActionDrawTextPtr newText(const FUserInfoPtr& author) {
    auto action = FActionAppGenerator::generateActionAs<FActionDrawText>(
        page, FActionType::action_recognize_text, author);
    auto text = FGraphicAppGenerator::generateGraphicAs<FGraphicText>(FGraphicType::typeText);
    text->userInfo = author;
    text->text = "hello";
    text->fontSize = 0.05;
    text->setNameLabelStartPointF(0.2, 0.3);
    text->setCanvasSize(3840, 2160);
    page->graphicManager->addGraphic(text);
    action->textGraphic = text;
    return action;
  }

  // The map must use the key "start"; a map without that key is ignored, as a later test shows.
  static FActionDrawText::StartData at(double x, double y) { return {{"start", QPointF(x, y)}}; }

  std::shared_ptr<RecordingDrawRequester> painter = std::make_shared<RecordingDrawRequester>();
  FPagePtr page;
  FUserInfoPtr user;
};

TEST_F(FActionDrawTextTest, FactoryBuildsItForItsCode) {
  // The literal 67 ties the number to the type, so renumbering the constant cannot go unnoticed.
  const auto a = FActionAppGenerator::generateActionWithUserInfo(page, 67, user);
  ASSERT_TRUE(std::dynamic_pointer_cast<FActionDrawText>(a));
  EXPECT_EQ(a->getType(), FActionType::action_recognize_text);
  EXPECT_EQ(page->actionManager->getActionById(*a->id), a);
}

TEST_F(FActionDrawTextTest, StartPlacesTheTextEndsAndThenShowsTheLabel) {
  const auto action = newText(user->clone());
  action->start(at(0.25, 0.5));
  // A text has no drag phase: the one start call places it, ends the action and posts the send
  // message last.
  EXPECT_EQ(action->state, FAction::kStateEnded);
  EXPECT_EQ(painter->types(),
            (std::vector<int>{T::drawtext, T::update_clear_item_status,
                              T::update_undo_redo_item_status, T::send_remote_action}));
  EXPECT_DOUBLE_EQ(action->textGraphic->x, 0.25);
  EXPECT_DOUBLE_EQ(action->textGraphic->transformedY, 0.5);
  EXPECT_FALSE(action->textGraphic->isDrawing);
  ASSERT_TRUE(action->nameLabel);
  EXPECT_TRUE(action->nameLabel->shown);
  EXPECT_EQ(action->nameLabel->ownerGid, action->textGraphic->gid);
  EXPECT_GT(action->nameLabel->ts, 0);
  // A later end changes nothing.
  painter->clear();
  // The action is already ended, so a second end must not post the text or send it again.
  action->end();
  EXPECT_TRUE(painter->messages.empty());
}

TEST_F(FActionDrawTextTest, StartWithoutAStartPointDoesNothing) {
  const auto action = newText(user->clone());
  // A map lacking "start" and a value of another type are both ignored without throwing, and
  // nothing reaches the painter.
  action->start(FActionDrawText::StartData{{"end", QPointF(0.1, 0.1)}});
  action->start(std::string("not a map"));
  EXPECT_EQ(action->state, FAction::kStateDoing);
  EXPECT_TRUE(painter->messages.empty());
}

TEST_F(FActionDrawTextTest, UndoAndRedoHideAndShowTheText) {
  const auto action = newText(user->clone());
  action->start(at(0.1, 0.1));
  painter->clear();
  action->undo();
  action->redo();
  EXPECT_EQ(painter->types(),
            (std::vector<int>{T::drawtextundo, T::update_clear_item_status,
                              T::update_undo_redo_item_status, T::drawtextredo,
                              T::update_clear_item_status, T::update_undo_redo_item_status}));
  // undo and redo above only posted messages, which the recorder does not act on. Calling the
  // hooks directly is what changes the shown flag here.
  ASSERT_TRUE(action->updateUndo());
  EXPECT_FALSE(action->textGraphic->shown);
  ASSERT_TRUE(action->updateRedo());
  EXPECT_TRUE(action->textGraphic->shown);
}

TEST_F(FActionDrawTextTest, HooksWithoutATextAnswerNothing) {
  // No textGraphic is assigned, so each hook must return an empty result instead of reaching into
  // a null graphic.
  auto action = FActionAppGenerator::generateActionAs<FActionDrawText>(
      page, FActionType::action_recognize_text, user);
  EXPECT_FALSE(action->updateEnd());
  EXPECT_FALSE(action->updateUndo());
  EXPECT_FALSE(action->updateRedo());
}

TEST_F(FActionDrawTextTest, AuthorsFromMessagesGetNoLabelAtStart) {
  auto remote = user->clone();
  remote->isRemoteMode = true;
  auto cached = user->clone();
  cached->isCacheMsg = true;
  // Each author carries just one of the two flags, which proves that either alone suppresses the
  // label.
  for (const auto& author : {remote, cached}) {
    const auto action = newText(author);
    action->start(at(0.1, 0.1));
    EXPECT_EQ(action->state, FAction::kStateEnded);
    EXPECT_FALSE(action->nameLabel);
  }
}

TEST_F(FActionDrawTextTest, AReplayedPeerTextGetsItsLabelShownAtOnce) {
  auto remote = std::make_shared<FUserInfo>("200", FRoleType::participant, "Bob");
  remote->isRemoteMode = true;
  const auto action = newText(remote);
  // Replay begins with the action already ended. async then posts the drawing and one status
  // message, but neither the undo/redo status nor a send, so a peer's text is not echoed back.
  action->state = FAction::kStateEnded;
  action->async();
  EXPECT_EQ(painter->types(), (std::vector<int>{T::drawtext, T::update_clear_item_status}));
  ASSERT_TRUE(action->nameLabel);
  EXPECT_TRUE(action->nameLabel->shown);
  EXPECT_EQ(action->nameLabel->ownerGid, action->textGraphic->gid);
}

}  // namespace
