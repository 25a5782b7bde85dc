/*
 * Puts the process-wide tables, counters and settings back to known values before a test, so that
 * results do not depend on which tests ran earlier in the same process.
 */
#pragma once

#include <gtest/gtest.h>

#include "action/f_action_app_generator.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "message/trn_drawer_message_type.h"
#include "model/f_image_constants.h"
#include "model/global_data_manager.h"
#include "model/wb_bg_type.h"
#include "page/name_label_checker.h"

// Every test starts from fresh process-wide state: sizes, user, id counters, code tables.
inline void resetBoardState() {
  GlobalDataManager::resetForTests();
  FGraphicAppGenerator::resetForTests();
  FGraphicType::initialize();
  FActionAppGenerator::resetForTests();
  FActionType::initialize();
  TRNDrawerMessageType::initialize();
  WBBgType::reset();
  // Set after reset(), which could otherwise overwrite them.
  WBBgType::baseIndex = 2;
  WBBgType::bitmap = 99;
  WBBgType::initialized();
  FImageConstants::reset();
  NameLabelChecker::setClock(nullptr);
  FGraphicManager::labelColorIndex = 0;
}

class WbTest : public ::testing::Test {
 protected:
  // A fixture that overrides SetUp() must call this one first, or it inherits the previous test's
  // state.
  void SetUp() override { resetBoardState(); }
};
