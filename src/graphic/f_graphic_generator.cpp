/*
 * Runs the creator registered for a type and stamps its graphic with an id; a creator that throws
 * a standard exception gives null, as an unknown type does. Registering a type again replaces its
 * creator.
 */
#include "graphic/f_graphic_generator.h"

#include <QDebug>
#include <QRandomGenerator>
#include <exception>

#include "model/utils.h"

void FGraphicGenerator::addCreator(int type, Creator creator) {
  creators_[type] = std::move(creator);
}

FGraphicPtr FGraphicGenerator::createGraphic(int type) {
  ++counter_;
  std::string letters;
  for (int i = 0; i < 3; ++i) letters += char('A' + QRandomGenerator::global()->bounded(26));
  const auto it = creators_.find(type);
  if (it == creators_.end()) return nullptr;
  try {
    FGraphicPtr g = it->second();
    if (!g) return nullptr;
    g->gid = "g_" + std::to_string(counter_) + "_" + letters + "_" +
             std::to_string(Utils::getCurrentTS() % 1000);
    return g;
  } catch (const std::exception& e) {
    qDebug().noquote() << e.what();
    return nullptr;
  }
}
