/*
 * Exercises the store that holds a page's graphics: the drawing order in mainList, the side lists
 * for strokes in progress, insertions and name labels, and the lookup by id. Adding sorts a
 * graphic by its layerKind and gives committed ones an index; later moves change the list but not
 * that index, which is why an order can be restored from it. Raising a selection is temporary and
 * remembers places, and restoring, marking and placing must act as if nothing were raised. The set
 * of black and white graphics that follow the background is checked apart from the order.
 */
#include "graphic/f_graphic_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "page/f_page.h"
#include "painter/custom_painter/dot_drawable.h"
#include "painter/custom_painter/grid_drawable.h"
#include "tests/log_capture.h"
#include "tests/test_support.h"

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;

// The colour interface is what makes this graphic eligible to follow the background; drawing and
// bound are empty because the store needs neither.
class ContentGraphic : public FGraphic, public FAutoUpdateColorInterface {
 public:
  ContentGraphic(std::string id, QRgb c) : color(c) { gid = std::move(id); }
  int getType() const override { return FGraphicType::typeLine; }
  void onDraw(QPainter&) override {}
  QRectF getBound() override { return {}; }
  QRgb getGraphicColor() override { return color; }
  void setGraphicColor(QRgb c) override { color = c; }
  QRgb color;
};

// A graphic without a colour to follow the background, such as a frame or a label.
class PlainGraphic : public FGraphic {
 public:
  PlainGraphic(std::string id, int type, int kind) : type_(type) {
    gid = std::move(id);
    layerKind = kind;
  }
  int getType() const override { return type_; }
  void onDraw(QPainter&) override {}
  QRectF getBound() override { return {}; }

 private:
  int type_;
};

std::shared_ptr<ContentGraphic> content(const std::string& id, QRgb c = kRed) {
  return std::make_shared<ContentGraphic>(id, c);
}
FGraphicPtr label(const std::string& id, const std::string& owner) {
  auto g =
      std::make_shared<PlainGraphic>(id, FGraphicType::typeNameLabel, FGraphic::kLayerNameLabel);
  // The owner's id is the only link from a label to its stroke, and getNameLableGraphicById
  // searches by it.
  g->ownerGid = owner;
  return g;
}

class FGraphicManagerTest : public WbTest {
 protected:
  // Read through page on every call, because table tests replace the page between cases.
  FGraphicManager& store() { return *page->graphicManager; }
  // Ids from bottom to top, since the end of mainList is drawn last.
  std::vector<std::string> order() const {
    std::vector<std::string> ids;
    for (const auto& g : page->graphicManager->mainList) ids.push_back(g->gid);
    return ids;
  }
  // g0 g1 g2 g3 at indices 0 to 3.
  std::vector<FGraphicPtr> fourGraphics() {
    std::vector<FGraphicPtr> gs;
    for (int i = 0; i < 4; ++i) {
      gs.push_back(content("g" + std::to_string(i)));
      store().addGraphic(gs.back());
    }
    return gs;
  }

  // A fresh page per test brings its own empty graphicManager.
  FPagePtr page = std::make_shared<FPage>();
};

TEST_F(FGraphicManagerTest, AddingNumbersAndRemovingDoesNotRenumber) {
  const auto gs = fourGraphics();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gs[i]->index, i);
  store().removeGraphic(gs[1]);
  EXPECT_EQ(order(), (std::vector<std::string>{"g0", "g2", "g3"}));
  EXPECT_EQ(gs[2]->index, 2);
  EXPECT_EQ(gs[3]->index, 3);
  EXPECT_EQ(store().insertionList.size(), 3u);
  EXPECT_FALSE(store().idSet.count("g1"));
  auto g4 = content("g4");
  EXPECT_EQ(store().addGraphic(g4), 4);
  // The new index is the list's length before the insertion. After one removal that is 3, the same
  // as g3's, so indices are not unique.
  EXPECT_EQ(g4->index, 3);
}

TEST_F(FGraphicManagerTest, ExistingIdIsSkipped) {
  fourGraphics();
  LogCapture log;
  auto twin = content("g2");
  EXPECT_EQ(store().addGraphic(twin), 4);
  EXPECT_EQ(order(), (std::vector<std::string>{"g0", "g1", "g2", "g3"}));
  // A skipped graphic is left untouched and keeps the index of one that was never placed.
  EXPECT_EQ(twin->index, -1);
  EXPECT_TRUE(log.contains("graph with ID g2 already exists, skipping."));
}

TEST_F(FGraphicManagerTest, AGraphicStillDrawnIsNotInsertedTwice) {
  const auto gs = fourGraphics();
  // Dropping the id gets past the first check, so the second one, on the graphic itself in
  // mainList, has to stop it.
  store().idSet.erase("g1");
  LogCapture log;
  EXPECT_EQ(store().addGraphic(gs[1]), 4);
  EXPECT_EQ(order(), (std::vector<std::string>{"g0", "g1", "g2", "g3"}));
  // The insertion list does take the graphic a second time; only the drawing order is protected.
  EXPECT_EQ(store().insertionList.size(), 5u);
  EXPECT_TRUE(log.contains("FGraphicManager 已经添加过了,trace类型"));
}

TEST_F(FGraphicManagerTest, ListsByLayerKind) {
  auto committed = content("t1");
  committed->layerKind = FGraphic::kLayerCommitted;
  auto drawing = content("t2");
  drawing->layerKind = FGraphic::kLayerDrawing;
  auto tag = label("l1", "t1");
  store().addGraphic(committed);
  // addGraphic returns the length of mainList, which a stroke still being drawn does not join, so
  // the answer stays 1.
  EXPECT_EQ(store().addGraphic(drawing), 1);
  EXPECT_EQ(store().addGraphic(tag), 2);

  EXPECT_EQ(store().drawingList, (std::vector<FGraphicPtr>{drawing}));
  EXPECT_EQ(store().insertionList, (std::vector<FGraphicPtr>{committed}));
  EXPECT_EQ(store().nameLabelList, (std::vector<FGraphicPtr>{tag}));
  EXPECT_EQ(order(), (std::vector<std::string>{"t1", "l1"}));
  EXPECT_EQ(tag->index, -1);  // a label keeps its index
  // The checker runs while there are labels and stops with the last one.
  EXPECT_TRUE(store().nameLabelChecker.isRunning());

  EXPECT_EQ(store().getGraphicById("t2"), drawing);
  EXPECT_EQ(store().getGraphicById("l1"), tag);
  EXPECT_EQ(store().getGraphicById("nope"), nullptr);
  EXPECT_EQ(store().getNameLableGraphicById("t1"), tag);
  EXPECT_EQ(store().getNameLableGraphicById("t2"), nullptr);

  // The stroke ends: out as being drawn, in again as committed.
  store().removeGraphic(drawing);
  EXPECT_TRUE(store().drawingList.empty());
  drawing->layerKind = FGraphic::kLayerCommitted;
  store().addGraphic(drawing);
  EXPECT_EQ(order(), (std::vector<std::string>{"t1", "l1", "t2"}));
  // The label occupies a place in mainList and is counted, so the index is 2 although this is just
  // the second stroke.
  EXPECT_EQ(drawing->index, 2);

  store().removeGraphic(tag);
  // Removal also hides the label, which clearAllNameLabel does not do.
  EXPECT_FALSE(tag->shown);
  EXPECT_TRUE(store().nameLabelList.empty());
  EXPECT_FALSE(store().nameLabelChecker.isRunning());
  // A null graphic is accepted and changes nothing.
  store().removeGraphic(nullptr);
}

TEST_F(FGraphicManagerTest, GetGraphicByIdPrefersTheDrawingOrder) {
  auto drawn = content("same");
  drawn->layerKind = FGraphic::kLayerDrawing;
  store().addGraphic(drawn);
  // Both graphics share an id, and the second would be skipped if the set still knew it.
  store().idSet.clear();
  auto committed = content("same");
  store().addGraphic(committed);
  EXPECT_EQ(store().getGraphicById("same"), committed);
}

// The lookup by id follows every way a graphic joins or leaves the lists.
TEST_F(FGraphicManagerTest, GetGraphicByIdFollowsTheLists) {
  const auto gs = fourGraphics();
  auto tag = label("l0", "g0");
  store().addGraphic(tag);
  // A plain search through the lists serves as the yardstick: whatever shortcut the store keeps
  // must give the same answer, drawing order first.
  const auto scan = [&](const std::string& id) -> FGraphicPtr {
    for (const auto* list : {&store().mainList, &store().drawingList})
      for (const auto& g : *list)
        if (g->gid == id) return g;
    return nullptr;
  };
  const auto agrees = [&] {
    for (const char* id : {"g0", "g1", "g2", "g3", "l0", "g9"})
      if (store().getGraphicById(id) != scan(id)) return ::testing::AssertionFailure() << id;
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(agrees());
  store().removeGraphic(gs[1]);
  EXPECT_EQ(store().getGraphicById("g1"), nullptr);
  // The graphic comes back by a way other than addGraphic, so this path has to register the id
  // itself.
  store().restoreOrder({gs[1]});  // inserted again, outside addGraphic
  EXPECT_EQ(store().getGraphicById("g1"), gs[1]);
  store().bringToFrontTemporary({gs[0], gs[2]});
  store().restoreFromFront({gs[0], gs[2]});
  store().sendToBack({gs[3]});
  EXPECT_TRUE(agrees());
  store().clearAllNameLabel();
  EXPECT_EQ(store().getGraphicById("l0"), nullptr);
  // The lookup must lose both names: neither the old g2 nor the new g9 may still lead to the
  // removed graphic.
  gs[2]->gid = "g9";  // renamed while stored, then removed: its entry goes too
  store().removeGraphic(gs[2]);
  EXPECT_TRUE(agrees());
  store().clearAll();
  EXPECT_EQ(store().getGraphicById("g0"), nullptr);
  EXPECT_TRUE(agrees());
}

struct ZCase {
  const char* name;
  // Runs on a new store holding g0 to g3; order is what must stand afterwards, bottom first.
  std::function<void(FGraphicManager&, const std::vector<FGraphicPtr>&)> ops;
  std::vector<std::string> order;
};

TEST_F(FGraphicManagerTest, ZOrder) {
  using G = const std::vector<FGraphicPtr>&;
  const ZCase cases[] = {
      {"send to back",
       [](FGraphicManager& s, G g) {
         // The moved graphics keep their order in the stack, not that of the argument: g1 stays
         // below g3.
         s.sendToBack({g[3], g[1]});
       },
       {"g1", "g3", "g0", "g2"}},
      {"bring to front",
       [](FGraphicManager& s, G g) {
         s.bringToFront({g[2], g[0]});
       },
       {"g1", "g3", "g0", "g2"}},
      {"empty arguments",
       [](FGraphicManager& s, G) {
         s.sendToBack({});
         s.bringToFront({});
         s.bringToFrontTemporary({});
         s.restoreFromFront({});
         s.restoreOrder({});
       },
       {"g0", "g1", "g2", "g3"}},
      {"graphics outside the order are skipped",
       [](FGraphicManager& s, G g) {
         // The unknown graphic is neither moved nor inserted, and it does not stop g2 from moving.
         s.sendToBack({g[2], content("stranger")});
         s.bringToFront({content("other")});
       },
       {"g2", "g0", "g1", "g3"}},
      {"raise while selected",
       [](FGraphicManager& s, G g) {
         s.bringToFrontTemporary({g[2], g[0]});
       },
       {"g1", "g3", "g0", "g2"}},
      {"raise and put back",
       [](FGraphicManager& s, G g) {
         s.bringToFrontTemporary({g[0], g[2]});
         s.restoreFromFront({g[0], g[2]});
       },
       {"g0", "g1", "g2", "g3"}},
      {"a second raise leaves raised graphics",
       [](FGraphicManager& s, G g) {
         // After the first raise the order is g1 g2 g3 g0. The second leaves g0 where it is and
         // adds just g1 on top.
         s.bringToFrontTemporary({g[0]});
         s.bringToFrontTemporary({g[0], g[1]});
       },
       {"g2", "g3", "g0", "g1"}},
      {"a second raise then put back",
       [](FGraphicManager& s, G g) {
         // When g1 is raised it stands lowest, so it returns to the very bottom and ends up under
         // g0.
         s.bringToFrontTemporary({g[0]});
         s.bringToFrontTemporary({g[0], g[1]});
         s.restoreFromFront({g[0], g[1]});
       },
       // g1's place was taken after g0 had left the bottom.
       {"g1", "g0", "g2", "g3"}},
      {"put back into a shorter list",
       [](FGraphicManager& s, G g) {
         s.bringToFrontTemporary({g[3]});
         s.removeGraphic(g[0]);
         s.removeGraphic(g[1]);
         s.restoreFromFront({g[3]});
       },
       {"g2", "g3"}},
      {"put back above its neighbour when a graphic below left meanwhile",
       [](FGraphicManager& s, G g) {
         // The remembered neighbour g1 decides: g2 goes right above it. Its old index 2 alone
         // would put it above g3, because the list has become shorter.
         s.bringToFrontTemporary({g[2]});
         s.removeGraphic(g[0]);
         s.restoreFromFront({g[2]});
       },
       {"g1", "g2", "g3"}},
      {"put back at the bottom when nothing stood under it",
       [](FGraphicManager& s, G g) {
         // g0 had nothing under it and returns to the bottom; g1 then follows its neighbour g0,
         // although g2 is gone.
         s.bringToFrontTemporary({g[0], g[1]});
         s.removeGraphic(g[2]);
         s.restoreFromFront({g[0], g[1]});
       },
       {"g0", "g1", "g3"}},
      {"put back at its index when its neighbour left too",
       [](FGraphicManager& s, G g) {
         // With the neighbour g1 gone, the old index 2 is all that is left, and in the remaining
         // g0 g3 that is the top.
         s.bringToFrontTemporary({g[2]});
         s.removeGraphic(g[1]);
         s.restoreFromFront({g[2]});
       },
       {"g0", "g3", "g2"}},
      {"restore the order by index",
       [](FGraphicManager& s, G g) {
         // Graphics must be placed by ascending index and not in the order given: g1 first at 1
         // and then g0 at 0 would end as g0 g2 g1 g3.
         s.bringToFront({g[0], g[1]});
         s.restoreOrder({g[1], g[0]});
       },
       {"g0", "g1", "g2", "g3"}},
      {"restore inserts a missing graphic at its clamped index",
       [](FGraphicManager& s, G g) {
         // Three graphics are left, so 99 is cut to 3, the end of the list.
         s.removeGraphic(g[2]);
         g[2]->index = 99;
         s.restoreOrder({g[2]});
       },
       {"g0", "g1", "g3", "g2"}},
      {"restore the order while a selection is raised",
       [](FGraphicManager& s, G g) {
         // Without the raise the order is g0 g1 g2 g3, and index 2 puts g3 under g2. Counted in
         // the raised order g0 g2 g3 g1, it would stay above g2 once g1 is back.
         s.bringToFrontTemporary({g[1]});
         g[3]->index = 2;
         s.restoreOrder({g[3]});
         s.restoreFromFront({g[1]});
       },
       // Placed in the order without the raise, as a board without the selection places it.
       {"g0", "g1", "g3", "g2"}},
      {"a selection stays raised over a restored order",
       [](FGraphicManager& s, G g) {
         // g3 goes to 1 in the order without the raise, giving g0 g3 g1 g2, and g0 is then lifted
         // to the top again.
         s.bringToFrontTemporary({g[0]});
         g[3]->index = 1;
         s.restoreOrder({g[3]});
       },
       {"g3", "g1", "g2", "g0"}},
      {"a raised graphic placed again stays raised",
       [](FGraphicManager& s, G g) {
         // The new index replaces the place remembered for g2: it stays on top while selected and
         // drops to the bottom when put back.
         s.bringToFrontTemporary({g[1], g[2]});
         g[2]->index = 0;
         s.restoreOrder({g[2]});
         s.restoreFromFront({g[1], g[2]});
       },
       {"g2", "g0", "g1", "g3"}},
      {"a permanent move forgets the raise",
       [](FGraphicManager& s, G g) {
         s.bringToFrontTemporary({g[1]});
         // With the remembered place gone, restoreFromFront has nothing to act on and g1 stays on
         // top.
         s.clearRestoreFlags({g[1]});
         s.restoreFromFront({g[1]});
       },
       {"g0", "g2", "g3", "g1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new page per case keeps raises and removals from leaking into the next one.
    page = std::make_shared<FPage>();
    const auto gs = fourGraphics();
    const auto argumentBefore = gs;
    c.ops(store(), gs);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(gs, argumentBefore);
  }
}

// A name label that expires under a raised selection leaves the stroke's place as it was.
// What the log brings while this board's own graphics wait for their place in it goes under the
// lowest of them; once they have their place, it goes on top again.
TEST_F(FGraphicManagerTest, WhatTheLogBringsGoesUnderTheGraphicsItHasNotGivenBack) {
  using G = const std::vector<FGraphicPtr>&;
  // g0 g1 g2 g3 stand; each case adds "p" (and "q") as the log brings them.
  const ZCase cases[] = {
      {"nothing waits",
       [](FGraphicManager& s, G) {
         auto p = content("p");
         s.addGraphic(p);
         s.placeUnderUnlogged({p});
       },
       {"g0", "g1", "g2", "g3", "p"}},
      {"under the lowest that waits, in the order they came",
       [](FGraphicManager& s, G g) {
         // The lowest is found in the stack, not in the argument: g1 lies below g3, so p and q go
         // under g1.
         s.markUnlogged({g[3], g[1]});
         auto p = content("p"), q = content("q");
         s.addGraphic(p);
         s.addGraphic(q);
         s.placeUnderUnlogged({p, q});
       },
       {"g0", "p", "q", "g1", "g2", "g3"}},
      {"given back, no longer waited for",
       [](FGraphicManager& s, G g) {
         s.markUnlogged({g[2], g[3]});
         // g2 has its place now, so g3 is the lowest that still waits, and p goes between the two.
         s.markLogged({g[2]});
         auto p = content("p");
         s.addGraphic(p);
         s.placeUnderUnlogged({p});
       },
       {"g0", "g1", "g2", "p", "g3"}},
      {"a removed graphic waits no more",
       [](FGraphicManager& s, G g) {
         s.markUnlogged({g[1]});
         // Removal must also drop the mark, or later arrivals would be placed by a graphic that is
         // no longer there.
         s.removeGraphic(g[1]);
         auto p = content("p");
         s.addGraphic(p);
         s.placeUnderUnlogged({p});
       },
       {"g0", "g2", "g3", "p"}},
      {"a name label in between stays where it is",
       [](FGraphicManager& s, G g) {
         s.markUnlogged({g[3]});
         // The label stands above g3 when p arrives on top of both; p moves down past it and the
         // label does not shift.
         s.addGraphic(label("l", "g3"));
         auto p = content("p");
         s.addGraphic(p);
         s.placeUnderUnlogged({p});
       },
       {"g0", "g1", "g2", "p", "g3", "l"}},
      {"under the lowest that waits as every board holds it, not as a selection raised it",
       [](FGraphicManager& s, G g) {
         s.markUnlogged({g[1], g[2]});
         // The screen shows g0 g2 g3 g1, where g2 is the lowest that waits. Other boards have g1
         // below g2, so p must go under g1 to match them once the raise ends.
         s.bringToFrontTemporary({g[1]});
         auto p = content("p");
         s.addGraphic(p);
         s.placeUnderUnlogged({p});
         s.restoreFromFront({g[1]});
       },
       {"g0", "p", "g1", "g2", "g3"}},
  };
  for (const auto& c : cases) {
    page = std::make_shared<FPage>();
    const auto gs = fourGraphics();
    c.ops(store(), gs);
    EXPECT_EQ(order(), c.order) << c.name;
  }
}

TEST_F(FGraphicManagerTest, AnExpiredLabelBelowDoesNotLiftTheRestoredGraphic) {
  const auto l0 = label("l0", "g0");
  store().addGraphic(l0);
  const auto gs = fourGraphics();
  store().bringToFrontTemporary({gs[1]});
  // The label was at the very bottom, so all places above it drop by one. Going by the old index
  // 2, g1 would come back above g2 instead of above g0.
  store().removeGraphic(l0);
  store().restoreFromFront({gs[1]});
  EXPECT_EQ(order(), (std::vector<std::string>{"g0", "g1", "g2", "g3"}));
}

TEST_F(FGraphicManagerTest, ClearRestoreFlagsMatchesByIndex) {
  const auto gs = fourGraphics();
  store().bringToFrontTemporary({gs[1]});
  auto lookalike = content("x");
  // A different graphic with the same index is enough to drop the remembered place, as matching
  // ignores id and identity.
  lookalike->index = gs[1]->index;
  store().clearRestoreFlags({lookalike});
  EXPECT_TRUE(store().restorePositions.empty());
}

// Membership is decided when the graphic is added, so the colour at that moment and the colour at
// the update are given separately.
struct AutoColorCase {
  const char* name;
  QRgb added;
  QRgb later;  // the colour set after adding
  std::function<FPageBgDrawablePtr()> background;
  bool infinity;
  QRgb expected;
};

TEST_F(FGraphicManagerTest, AutoColour) {
  auto dark = [] { return std::make_shared<DotDrawable>(); };
  auto light = [] { return std::make_shared<GridDrawable>(); };
  auto none = [] { return FPageBgDrawablePtr(); };
  const AutoColorCase cases[] = {
      {"black on dark turns white", kBlack, kBlack, dark, false, kWhite},
      {"white on light turns black", kWhite, kWhite, light, false, kBlack},
      {"black on light stays black", kBlack, kBlack, light, false, kBlack},
      {"infinite canvas keeps colours", kBlack, kBlack, dark, true, kBlack},
      {"no background keeps colours", kBlack, kBlack, none, false, kBlack},
      {"red never joins", kRed, kRed, dark, false, kRed},
      {"made black later does not join", kRed, kBlack, dark, false, kBlack},
      {"a member recoloured follows again", kBlack, kRed, dark, false, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page = std::make_shared<FPage>();
    page->background = c.background();
    GlobalDataManager::instance().isInfinity = c.infinity;
    auto g = content("g", c.added);
    store().addGraphic(g);
    // Set behind the store's back: a red graphic made black stays out, and a black one made red is
    // still a member and turns white.
    g->color = c.later;
    store().updateAutoColorGraphics();
    EXPECT_EQ(g->color, c.expected);
  }
}

// A peer's graphic is passed through updateAutoColorGraphic when it arrives: only a black or
// white one may change, or the author's colour would be lost.
TEST_F(FGraphicManagerTest, ArrivingGraphicKeepsItsOwnColour) {
  page->background = std::make_shared<DotDrawable>();
  auto red = content("r", kRed);
  auto black = content("b", kBlack);
  store().addGraphic(red);
  store().addGraphic(black);
  // This call takes one graphic and does not rely on membership alone, so it has to look at the
  // colour itself and leave red as it is.
  store().updateAutoColorGraphic(red, page.get());
  store().updateAutoColorGraphic(black, page.get());
  EXPECT_EQ(red->color, kRed);
  EXPECT_EQ(black->color, kWhite);
}

TEST_F(FGraphicManagerTest, OnlyContentGraphicsJoinTheAutoColourSet) {
  EXPECT_TRUE(FGraphicManager::canBeAdd2AutoUpdateColorSet(content("a", kBlack)));
  EXPECT_TRUE(FGraphicManager::canBeAdd2AutoUpdateColorSet(content("b", kWhite)));
  // An alpha one step below opaque is no longer the exact black that qualifies.
  EXPECT_FALSE(FGraphicManager::canBeAdd2AutoUpdateColorSet(content("c", 0xFE000000)));
  // A label lacks the colour interface, so its type rules it out before any colour is compared.
  EXPECT_FALSE(FGraphicManager::canBeAdd2AutoUpdateColorSet(label("l", "a")));
  auto g = content("d", kBlack);
  store().addGraphic(g);
  store().removeGraphic(g);
  // Removal has to clear this set too, or a later update would recolour a graphic that has left
  // the page.
  EXPECT_TRUE(store().autoColorSet.empty());
}

TEST_F(FGraphicManagerTest, BulkOperations) {
  const auto gs = fourGraphics();
  auto tag = label("l1", "g0");
  store().addGraphic(tag);
  store().labelColors["100"] = "#24B353";

  store().clearAllNameLabel();
  EXPECT_EQ(order(), (std::vector<std::string>{"g0", "g1", "g2", "g3"}));
  EXPECT_TRUE(store().nameLabelList.empty());
  // Clearing labels in bulk differs from removing one: the id stays known, so a label with the
  // same id would be skipped, and the label is not hidden.
  EXPECT_TRUE(store().idSet.count("l1"));
  EXPECT_TRUE(tag->shown);
  EXPECT_FALSE(store().nameLabelChecker.isRunning());

  store().clearAll();
  EXPECT_TRUE(store().mainList.empty());
  EXPECT_TRUE(store().insertionList.empty());
  // Here the ids do go, so the same graphics could be added again.
  EXPECT_TRUE(store().idSet.empty());
  // The label colours outlive the clearing, so a name keeps its colour on the emptied page.
  EXPECT_EQ(store().labelColors.at("100"), "#24B353");
  EXPECT_EQ(store().addGraphic(content("n")), 1);
}

TEST_F(FGraphicManagerTest, LabelColoursInOrder) {
  // Compared as a whole list, so a change of order fails as well as a change of value.
  EXPECT_EQ(FGraphicManager::colors, (std::vector<std::string>{"#077DFF", "#24B353", "#FF4F47"}));
}

}  // namespace
