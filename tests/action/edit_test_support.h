#pragma once

#include <QColor>

#include "action/f_action_app_generator.h"
#include "action/f_action_manager.h"
#include "action/f_action_type.h"
#include "model/utils.h"
#include "tests/action/select_test_support.h"

// A picked rectangle with a colour property and a clone, as the content graphics have.
class EditRect : public PickRect {
 public:
  using PickRect::PickRect;
  FGraphicPtr clone() override {
    auto copy = std::make_shared<EditRect>(rect, color, type);
    copy->gid = makeCloneGid();
    copy->layerKind = kLayerCommitted;
    copy->transformMatrix = transformMatrix;
    return copy;
  }
  Json getProps() override {
    Json props = FGraphic::getProps();
    props["color"] = Utils::colorToHex(color);
    return props;
  }
  bool modify(const Json& props) override {
    std::optional<QColor> c;
    if (const auto it = props.find("color"); it != props.end()) {
      c = it->is_string() ? Utils::hexToColor(it->get<std::string>()) : std::nullopt;
      if (!c) return false;
    }
    if (!FGraphic::modify(props)) return false;
    if (c) color = *c;
    return true;
  }
};

using EditRectPtr = std::shared_ptr<EditRect>;

// The select board with graphics that can be recoloured and copied, and a history per page.
class EditBoardTest : public SelectBoardTest {
 protected:
  void SetUp() override {
    SelectBoardTest::SetUp();
    FActionAppGenerator::resetForTests();
  }

  EditRectPtr addEdit(QRectF r, QColor c, const FUserInfoPtr& author) {
    auto g = std::make_shared<EditRect>(r, c);
    g->layerKind = FGraphic::kLayerCommitted;
    g->userInfo = author;
    page->graphicManager->addGraphic(g);
    return g;
  }

  template <typename A>
  std::shared_ptr<A> make(int type, const FUserInfoPtr& author) {
    return FActionAppGenerator::generateActionAs<A>(page, type, author);
  }

  size_t undoCount(const FUserInfoPtr& u) const {
    const auto* q = page->actionManager->queueOf(u->qxNumber);
    return q ? q->undoList.size() : 0;
  }
  size_t redoCount(const FUserInfoPtr& u) const {
    const auto* q = page->actionManager->queueOf(u->qxNumber);
    return q ? q->redoList.size() : 0;
  }

  // The image after the queue has drawn everything posted so far.
  QImage settled() {
    settle();
    return paint();
  }
};
