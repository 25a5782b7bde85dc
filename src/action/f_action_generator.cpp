/*
 * Makes actions from creators registered by type code and stamps them with an id built from page,
 * counter, random letters and clock. A type needs its creator before createAction is called for
 * it; an unknown type, a null result or a std::exception from the creator yields null.
 */
#include "action/f_action_generator.h"

#include <QDebug>
#include <QRandomGenerator>
#include <exception>
#include <stdexcept>

#include "model/utils.h"
#include "page/f_page.h"

FActionGenerator::FActionGenerator() : clock_([] { return Utils::getCurrentTS(); }) {}

void FActionGenerator::addCreator(int type, Creator creator) {
  creators_[type] = std::move(creator);
}

std::string FActionGenerator::generateActionMapId() {
  std::string letters;
  for (int i = 0; i < 3; ++i) letters += char('A' + QRandomGenerator::global()->bounded(25));
  return letters;
}

std::string FActionGenerator::secondsText(int64_t epochMs) {
  return Utils::doubleToString(static_cast<double>(epochMs) / 1000.0);
}

FActionPtr FActionGenerator::createAction(int type, const std::shared_ptr<FPage>& page) {
  ++counter_;
  const std::string letters = generateActionMapId();
  const int64_t now = clock_();
  if (!creators_.count(type)) return nullptr;
  try {
    FActionPtr action = _createInstance(type, page);
    // The third call for page "p1" could give "p1_a_3_QXB_1700000000.25"; without a page the id
    // starts with "_a_".
    action->id = (page ? page->id : std::string()) + "_a_" + std::to_string(counter_) + "_" +
                 letters + "_" + secondsText(now);
    return action;
  } catch (const std::exception& e) {
    qDebug().noquote() << QString::fromStdString(std::string("Error during action creation: ") +
                                                 e.what());
    return nullptr;
  }
}

FActionPtr FActionGenerator::_createInstance(int type, const std::shared_ptr<FPage>& page) {
  const auto it = creators_.find(type);
  FActionPtr action = it == creators_.end() ? nullptr : it->second(page);
  // Also reached when a creator returns null; createAction catches this and logs it.
  if (!action)
    throw std::runtime_error("No constructor available for type: " + std::to_string(type));
  action->page = page;
  // Set after the creator ran, so it overrides whatever the creator chose.
  action->isSend2Remote = true;
  return action;
}
