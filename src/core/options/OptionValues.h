#pragma once

#include "catalogue/NamingModes.h"
#include "components/KelRegistryEnhanced.h"

#include <QString>

// Every option of the program with its first-start default. The Options dialog edits one
// instance; everything else reads the values from it when it needs them.
struct TOptionValues : ILibraryOptions {
  bool Recursive = true;
  bool PromptBeforeOverwritingFiles = true;
  bool CleanAttributesDuringReadingProcess_ = false;
  bool FormatTitleDuringFixingProcess_ = false;
  bool MoveFeaturingsFromTitleToComments = false;
  bool EmbedCoverArtDuringFixingProcess = false;
  bool ForceFixStateToEnabled = false;
  bool RememberColumnsSize = false;
  int RecentlyUsedFileList = 5;
  bool LimitSearchDepth = false;
  int MaxSearchDepth = 8;
  bool PreserveFileDateTime = false;
  bool UpdatePlaylistsThatNameRenamedFiles = true;
  bool ExportPlaylistUsingExtendedM3UFormat = true;
  bool ExportPlaylistUsingAbsolutePath = false;
  QString MusicLibraryHomePath;
  QString MP3valPath = QStringLiteral("/usr/bin");
  QString MP3GainPath = QStringLiteral("/usr/bin");
  int MP3GainDefaultVolume = 89;
  bool UseMP3GainUserInterface = false;
  QString MP3tagPath = QStringLiteral("/usr/bin");
  int MP3NameComputing = kDefaultNamingMode;
  bool UseProxyServer = false;
  QString ProxyAddress;
  QString ProxyPort = QStringLiteral("80");
  // The check lists: genres offered by the genre commands, title suffixes, data files to update.
  QList<TCheckItem> Genres;
  QList<TCheckItem> Suffixes;
  QList<TCheckItem> UpdateDataFiles;

  TOptionValues();

  int MP3NameComputingMode() const override { return MP3NameComputing; }
  bool CleanAttributesDuringReadingProcess() const override {
    return CleanAttributesDuringReadingProcess_;
  }
  bool FormatTitleDuringFixingProcess() const override { return FormatTitleDuringFixingProcess_; }
  bool MovesFeaturingsToComments() const override { return MoveFeaturingsFromTitleToComments; }
  bool FlagsEmbeddableCoverArt() const override { return EmbedCoverArtDuringFixingProcess; }
  bool SearchesSubfolders() const override { return Recursive; }
  int SearchDepthLimit() const override { return LimitSearchDepth ? MaxSearchDepth : -1; }

  // The values under "Options" of the settings store; missing ones keep their defaults. Returns
  // what was wrong with the stored values (each replaced by its default).
  QStringList Load(const TKelRegistryEnhanced& store);
  void Save(TKelRegistryEnhanced& store) const;
  // The three check lists; on a first start the genres are the lines of the genre file as they
  // stand and the data files are the keys of the updatable-files list, all checked.
  void LoadCheckLists(const TKelRegistryEnhanced& store, const QString& genresFileName,
                      const QStringList& updatableFiles);
  void SaveCheckLists(TKelRegistryEnhanced& store) const;
};
