#pragma once

#include "application/SonariumCore.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

// A core with a private home and a music folder, for tests that fix files.
class TFixFixture : public testing::Test {
 protected:
  TFixFixture() {
    qputenv("XDG_DATA_HOME", FHome.Path("data").toUtf8());
    FSetup.StoreFile = FHome.Path("settings");
    FSetup.LogFile = FHome.Path("fix.log");
    FCore = std::make_unique<TSonariumCore>(FSetup);
    FCore->Options.MP3NameComputing = nmExpanded;
    FCore->Loader.EventPump = nullptr;
    FCore->Fixer.EventPump = nullptr;
    FCore->Fixer.WriteLockFile = FHome.Path("write.lock");
  }
  // A file with the given tag frames (2.3 unless v24) and audio.
  QString File(const QString& relative, const QByteArray& frames, bool v24 = false,
               bool v1 = false) {
    QDir().mkpath(QFileInfo(FMusic.Path(relative)).absolutePath());
    QByteArray bytes = frames.isEmpty() ? QByteArray() : Tag(v24 ? 4 : 3, frames, 256);
    bytes += FAudio;
    if (v1) bytes += QByteArray("TAG", 3) + QByteArray(125, '\0');
    return FMusic.Write(relative, bytes);
  }
  static QByteArray Text(int major, const char* id, const QByteArray& text) {
    return Frame(major, id, QByteArray(1, '\0') + text);
  }
  TListRow* Browse() {
    FCore->Loader.BrowseMP3Folder(QDir::cleanPath(FMusic.Path(".")));
    return FCore->State.Rows.Count() ? FCore->State.Rows.At(0) : nullptr;
  }
  TID3v2& Reopen(const QString& path) {
    FReaderFile.Open(path);
    return FReader;
  }
  TTestFolder FHome, FMusic;
  TSonariumCore::TSetup FSetup;
  std::unique_ptr<TSonariumCore> FCore;
  TMP3File FReaderFile;
  TID3v2& FReader = FReaderFile.ID3v2();
  const QByteArray FAudio = MpegFrames(6);
};
