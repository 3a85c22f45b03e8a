#pragma once

#include "application/SonariumCore.h"
#include "prompts/UserPrompt.h"

#include "support/SongFiles.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

// A window test's private store, log and music folder, and a scripted prompt.
class TWindowTestBase : public testing::Test {
 protected:
  TSonariumCore::TSetup Setup() const {
    TSonariumCore::TSetup setup;
    setup.StoreFile = FHome.Path("settings");
    setup.LogFile = FHome.Path("sonarium.log");
    return setup;
  }
  QString Song(const QString& relative, const QString& artist, const QString& title) {
    return WriteSong(FMusic, relative, artist, title);
  }
  TTestFolder FHome;
  TTestFolder FMusic;
  TRecordingPrompt FPrompt;
};
