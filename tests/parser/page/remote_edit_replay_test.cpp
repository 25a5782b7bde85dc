// A peer's live edits replayed through the painter of the page on screen.
#include <gtest/gtest.h>

#include "action/f_action_clear_all.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_text.h"
#include "painter/f_cache_renderer.h"
#include "parser/page/f_simple_loader4_remote.h"
#include "tests/action/edit_test_support.h"

namespace {

// Three rectangles with known probe points: a covers 40 to 120 both ways and b 80 to 160, so
// (100,100) lies in both, (60,60) in a alone and (150,150) in b alone. The user's own rectangle
// stands apart and is probed at (280,70). Moving a rectangle means choosing the probes anew.
class RemoteEditReplayTest : public EditBoardTest {
 protected:
  void SetUp() override {
    EditBoardTest::SetUp();
    bob = std::make_shared<FUserInfo>("200", FRoleType::participant, "Bob");
    a = addEdit(QRectF(40, 40, 80, 80), Qt::red, bob);
    b = addEdit(QRectF(80, 80, 80, 80), Qt::blue, bob);
    mine = addEdit(QRectF(250, 40, 60, 60), Qt::black, user);
    settled();
    painter->rebuildCache(page);
  }

  // Builds a finished action by Bob on the page on screen. The fields of the action's type are
  // merged in last, so a key such as "id" in typed would replace the common one.
  Json message(int type, const std::string& id, const Json& typed) const {
    Json action = {{"id", id}, {"type", type}, {"state", 2}, {"a_u_info", bob->toMap()}};
    for (const auto& [k, v] : typed.items()) action[k] = v;
    return Json{{"a", action}, {"ts", 1}, {"a_cp_id", page->id}};
  }

  // Takes the live route and does not touch the cache: the tests then check that settled() shows
  // the change without a rebuild, which receiveIncrement does for itself.
  void receive(int type, const std::string& id, const Json& typed) {
    loader.loadDataForAsync(message(type, id, typed), *host.manager,
                            FSimpleLoader4Remote::Delivery::live);
  }

  // What a board that was offline is handed when its link is back; the board then redraws.
  void receiveIncrement(const std::vector<Json>& messages) {
    loader.loadIncrementDataFromServer(Json::object(), messages, *host.manager);
    painter->rebuildCache(page);
  }

  // A marker is an action of its own: "g_undo_id" repeats its own id, while "g_undo_action_id"
  // names the action to take back.
  Json undoOf(const std::string& id, const std::string& target) const {
    return message(61, id, {{"g_undo_id", id}, {"g_undo_action_id", target}});
  }

  FSimpleLoader4Remote loader;
  FUserInfoPtr bob;
  EditRectPtr a, b, mine;
};

// The steps share one board, so each check builds on the messages before it, and reordering them
// changes the expected colours.
TEST_F(RemoteEditReplayTest, RaiseRecolourClearAndCopyReplayAndUndoByMarker) {
  // b lies over a where they overlap.
  EXPECT_EQ(settled().pixelColor(100, 100), QColor(Qt::blue));

  // "g_o_map" carries the old values, which an undo needs, and "g_m_map" the new ones. With the
  // order a, b, mine, taking a from index 0 to 2 gives b, mine, a, so red covers blue at
  // (100,100).
  receive(26, "m1",
          {{"g_modify", {a->gid}},
           {"g_o_map", {{a->gid, {{"index", 0}}}}},
           {"g_m_map", {{a->gid, {{"index", 2}}}}}});
  EXPECT_EQ(settled().pixelColor(100, 100), QColor(Qt::red)) << "raise not replayed";
  EXPECT_EQ(page->graphicManager->mainList.back(), a);

  // No index is sent this time, so the stacking must stay as the raise left it. The probe moves to
  // (150,150) because a now covers b at (100,100).
  receive(26, "m2",
          {{"g_modify", {b->gid}},
           {"g_o_map", {{b->gid, {{"color", "#0000FF"}}}}},
           {"g_m_map", {{b->gid, {{"color", "#00FF00"}}}}}});
  QImage img = settled();
  EXPECT_EQ(img.pixelColor(150, 150), QColor(Qt::green));
  EXPECT_EQ(page->graphicManager->mainList.back(), a) << "a recolour moved a graphic";

  receive(2, "c1", {{"g_del", {a->gid, b->gid}}, {"g_clear_type", 1}});
  img = settled();
  EXPECT_EQ(img.pixelColor(60, 60), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(150, 150), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(280, 70), QColor(Qt::black)) << "Bob's clear of his own took mine";

  // Taking back the clear must not take back what came before it: b returns in green, its changed
  // colour, not in its first blue.
  receive(61, "u1", {{"g_undo_id", "u1"}, {"g_undo_action_id", "c1"}});
  img = settled();
  EXPECT_EQ(img.pixelColor(60, 60), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(150, 150), QColor(Qt::green));

  // A copy half a drawer off: drawn there, gone again with its undo.
  receive(9, "k1",
          {{"offset_ratio_x", 0.5}, {"offset_ratio_y", 0.5}, {"g_cp", {a->gid + "_c_k1"}}});
  // The drawer is 400 by 300, so half of it is 200 by 150 pixels: the middle of a, (80,80), lands
  // on (280,230), which was bare until now.
  EXPECT_EQ(settled().pixelColor(280, 230), QColor(Qt::red));
  receive(61, "u2", {{"g_undo_id", "u2"}, {"g_undo_action_id", "k1"}});
  EXPECT_EQ(settled().pixelColor(280, 230), QColor(Qt::white));
}

// An undo inside an increment is applied once, where it stands: what followed it in the
// increment is not undone again by the painter afterwards.
TEST_F(RemoteEditReplayTest, AnIncrementUndoesOnceAndInItsPlace) {
  // The first clear arrives live and is settled, so the painter has already dealt with it when the
  // increment brings its undo.
  receive(2, "c1", {{"g_del", {a->gid, b->gid}}, {"g_clear_type", 1}});
  settled();
  // Traced: c1 has hidden a and b, u1 shows both, c2 hides a again, so b alone must remain. A
  // second run of u1 after c2 would bring a back.
  receiveIncrement(
      {undoOf("u1", "c1"), message(2, "c2", {{"g_del", {a->gid}}, {"g_clear_type", 1}})});
  QImage img = settled();
  EXPECT_FALSE(a->shown) << "the undo of the first clear showed what the second one hid";
  EXPECT_TRUE(b->shown);
  EXPECT_EQ(img.pixelColor(60, 60), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(150, 150), QColor(Qt::blue));

  // Raised, undone, then b lowered: a ends above b.
  receiveIncrement({undoOf("u2", "c2"),
                    message(26, "m1",
                            {{"g_modify", {a->gid}},
                             {"g_o_map", {{a->gid, {{"index", 0}}}}},
                             {"g_m_map", {{a->gid, {{"index", 2}}}}}}),
                    undoOf("u3", "m1"),
                    message(26, "m2",
                            {{"g_modify", {b->gid}},
                             {"g_o_map", {{b->gid, {{"index", 1}}}}},
                             {"g_m_map", {{b->gid, {{"index", 0}}}}}})});
  // Traced from a, b, mine: u2 shows a again, m1 gives b, mine, a, u3 returns to a, b, mine, and
  // m2 takes b to index 0, giving b, a, mine. Undoing m1 once more at the end would put a back at
  // index 0, under b.
  img = settled();
  std::vector<std::string> order;
  for (const auto& g : page->graphicManager->mainList) order.push_back(g->gid);
  EXPECT_EQ(order, (std::vector<std::string>{b->gid, a->gid, mine->gid}));
  EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::red));
}

// A peer's move of texts: the window shows them as the page's export draws them, to the last
// anti-aliased pixel of each glyph.
TEST_F(RemoteEditReplayTest, MovedTextsLookAsTheExportDrawsThem) {
  struct Case {
    const char* name;
    double dx, dy;  // in fractions of the drawer
  };
  // The names tell the vertical part at a height of 300. Sideways, the first case moves 40 whole
  // pixels, while -0.0906 and 0.0371 of 400 give 36.24 and 14.84 pixels, so the other cases have a
  // fraction in both directions.
  const Case cases[] = {
      {"by whole pixels", -0.1, 0.2},
      {"a tenth of a pixel lower", -0.0906, 0.2 + 0.1 / 300},
      {"three tenths lower", -0.0906, 0.2 + 0.3 / 300},
      {"half a pixel lower", -0.0906, 0.2 + 0.5 / 300},
      {"seven tenths lower", 0.0371, -0.1 + 0.7 / 300},
      {"nine tenths lower", 0.0371, -0.1 + 0.9 / 300},
  };
  const auto addText = [&](const std::string& text, QColor colour, double x, double y) {
    auto t = std::make_shared<FGraphicText>();
    t->text = text;
    t->color = colour;
    t->fontSize = 22.0 / 300;
    t->setPosition(x, y);
    t->layerKind = FGraphic::kLayerCommitted;
    t->userInfo = bob;
    page->graphicManager->addGraphic(t);
    return t;
  };
  // Counts pixels that differ at all, with no tolerance. It walks the size of the first image and
  // reads the second at the same places, so both must have the same size; the ASSERT before the
  // call sees to that.
  const auto differing = [](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto first = addText("note 2", Qt::red, 0.45, 0.3);
    const auto second = addText("note 479", Qt::darkGreen, 0.5, 0.45);
    settled();
    // The texts went straight into the graphic manager, not through an action, so the cache is
    // rebuilt to hold them at their old place before the move arrives.
    painter->rebuildCache(page);
    settled();
    // The page and the loader serve all the cases, so each move gets an id of its own, t1 to t6.
    const std::string action = "t" + std::to_string(++id);
    receive(FActionType::action_transformgraphic, action,
            {{"g_id_list", {first->gid, second->gid}},
             {"g_trans_type", 0},
             {"m_list", {1.0, 0.0, 0.0, 1.0, c.dx, c.dy}},
             {"curWidth", 400},
             {"curHeight", 300}});
    QImage shown = settled();
    QImage exported = FPage::drawSnapShot(*page->copyForSnapShot(400, 300));
    ASSERT_EQ(exported.size(), shown.size());
    // The window shows Bob's name by what he moved, the export does not.
    for (QImage* image : {&shown, &exported}) {
      QPainter p(image);
      // toAlignedRect rounds outwards, so pixels that a label covers in part are blacked out too.
      // The same areas are filled in both images, so they add no difference.
      for (const auto& label : page->graphicManager->nameLabelList)
        p.fillRect(FCacheRenderer::drawnBound(*label).toAlignedRect(), Qt::black);
    }
    EXPECT_EQ(differing(shown, exported), 0);
    // The next case adds its own pair at the same starting places, so leftovers would overlap it.
    page->graphicManager->removeGraphic(first);
    page->graphicManager->removeGraphic(second);
  }
}

}  // namespace
