#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "action/f_action_type.h"
#include "graphic/f_graphic_type.h"
#include "message/trn_drawer_message_type.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"

// The board's own debug lines would drown the figures; warnings still show.
inline void quietDebugLines(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg) return;
  std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The code tables and drawer size a benchmark needs, set as the board's start-up sets them.
inline void setUpBenchBoard(int width, int height) {
  qInstallMessageHandler(quietDebugLines);
  FGraphicType::initialize();
  FActionType::initialize();
  TRNDrawerMessageType::initialize();
  WBBgType::baseIndex = 2;
  WBBgType::bitmap = 99;
  WBBgType::initialized();
  GlobalDataManager::instance().setDrawerWidth(width);
  GlobalDataManager::instance().setDrawerHeight(height);
}
