/*
 * Turns board state into JSON for the peers. The action and status builders ask the saver
 * registries for an encoder by type and put that encoder's output under short keys. An
 * unregistered type loses its own keys only, and the rest of the message is still built.
 */
#include "parser/page/f_simple_saver4_remote.h"

#include <QDebug>

#include "graphic/f_graphic.h"
#include "model/utils.h"
#include "page/f_page.h"

Json FSimpleSaver4Remote::saveAction4Remote(FAction& action, int64_t ts) const {
  Json message = Json::object();
  if (const auto saver = getActionSaver(action.getType())) {
    const auto a = saver->save4Remote(action);
    // A registered saver that returns nothing gives an explicit null, whereas a type without a
    // saver leaves the key out altogether.
    message["a"] = a ? *a : Json();
  }
  if (const auto graphic = action.getGraphic()) {
    if (const auto saver = getGraphicSaver(graphic->getType())) {
      const auto g = saver->save4Remote(*graphic);
      message["g"] = g ? *g : Json();
    }
  } else {
    qDebug().noquote() << QStringLiteral("FSimpleSaver4Remote: action -> ") +
                              QString::fromStdString(action.id.value_or("null")) +
                              QStringLiteral(" 里获取的graphic是空");
  }
  message["ts"] = ts;
  const auto page = action.getPage();
  // An action without a page sends an empty text here, so the key is present either way.
  message["a_cp_id"] = page ? page->id : std::string();
  return message;
}

Json FSimpleSaver4Remote::saveWBStatus4Remote(const FPageManager* pageManager) const {
  Json status = Json::object();
  status["cp"] = pageManager ? Json(pageManager->cp) : Json();
  Json pages = Json::array();
  if (pageManager) {
    for (const auto& page : pageManager->pages) {
      if (!page) continue;
      Json p = Json::object();
      p["id"] = page->id;
      p["bmmem"] = page->bmmem;
      p["bcmem"] = page->bcmem;
      if (page->background) {
        const int type = page->background->getType();
        if (const auto saver = getBgSaver(type)) {
          // Type and content are written together or not at all, so "bgt" never appears without
          // its "bg".
          p["bgt"] = type;
          p["bg"] = saver->save(page->background);
        }
      }
      pages.push_back(std::move(p));
    }
  }
  status["pd"] = std::move(pages);
  status["ts"] = Utils::getCurrentTS();
  return status;
}

Json FSimpleSaver4Remote::saveWBCanvasSize4Remote(int width, int height, int type) const {
  return Json{{"ws_w", width}, {"ws_h", height}, {"type", type}};
}
