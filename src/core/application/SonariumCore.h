#pragma once

#include "catalogue/ApplicationState.h"
#include "catalogue/CatalogueCache.h"
#include "catalogue/DataFiles.h"
#include "catalogue/LibraryLoader.h"
#include "catalogue/TagIntake.h"
#include "components/KelFileFind.h"
#include "components/KelLogFile.h"
#include "components/KelRegistryEnhanced.h"
#include "editing/BulkEdit.h"
#include "editing/Fix.h"
#include "editing/Properties.h"
#include "editing/Undo.h"
#include "options/OptionValues.h"

#include <memory>

// Everything the program holds for a whole run, created in start-up order; the window and the
// command line each make one and work through it.
class TSonariumCore {
 public:
  struct TSetup {
    QString StoreFile = TKelRegistryEnhanced::DefaultStoreFile();
    QString LogFile;  // empty: DefaultLogFile()
    bool LoadStoredOptions = true;
    // Where a browse keeps what it read; empty: no cache, every browse reads every file.
    QString CacheFolder = TCatalogueCache::DefaultFolder();
  };

  explicit TSonariumCore(const TSetup& setup);
  explicit TSonariumCore() : TSonariumCore(TSetup{}) {}

  TApplicationState State;
  TKelRegistryEnhanced Store;
  TOptionValues Options;
  TDataFiles DataFiles;
  TKelLogFile Log;
  TCatalogueCache Cache;
  TTagComponents Tags;
  TKelFileFind FileFind;
  TTagIntake Intake;
  TLibraryLoader Loader;
  TFixer Fixer;
  TBulkEditor BulkEditor;
  TPropertiesEditor Properties;
  TUndoCommand Undo;
  // The proxy the update commands go through, as the options last applied it.
  struct TUpdateProxy {
    QString Address;
    QString Port = QStringLiteral("80");
  } UpdateProxy;
  QString DefFilesPath() const { return State.DefFilesPath; }
  // What was wrong with the stored options at start (written to the log too); the programs
  // tell the user.
  QStringList OptionProblems;

  // Reads the row's file again into its entry and shows the row from it; false when the file
  // cannot be read.
  bool ReReadRow(TListRow& row);
  // Reads again those of the rows (every row without a list) whose files changed since they
  // were read, by an outside tool or another program, so that the list shows what the files
  // hold and a write takes them as they are now. A long loop: false when it was stopped or
  // another one runs.
  bool ReReadChangedRows(ICommandProgress* progress, const QList<TListRow*>* rows = nullptr);
  // From now on a command that finds a file changed since its row was read reads it again and
  // acts on what it holds, instead of leaving it.
  void ActOnChangedFiles();

  // Where the log goes: beside the program file when that folder is writable and not the "bin"
  // of an installed prefix, else $XDG_STATE_HOME/Corvane/Sonarium/.
  static QString DefaultLogFile();
  static QString DefaultLogFile(const QString& program);
};
