#pragma once

#include "components/KelFlatFile.h"

#include <QString>

class TKelRegistryEnhanced;

// The reference data files the program reads: the updatable-files list, the artist names that
// contain "/", and the registered genres.
struct TDataFiles {
  TKelFlatFile UpdateDataFilesKelFlatFile;
  TKelFlatFile MP3ArtistExceptionsKelFlatFile;
  TKelFlatFile MP3GenresKelFlatFile;
};

// $XDG_DATA_HOME/Corvane/Sonarium/, where the data files live unless the settings say otherwise.
QString DefaultDataFolder();
// The folder holding the ".def" files that come with the program, or empty.
QString ShippedDataFolder();
// Puts a copy of every shipped ".def" file that the data folder lacks into it (first start).
void InstallShippedDataFiles(const QString& dataFolder, const QString& shippedFolder);

// "My<name>" in the folder when it exists there, else "<name>" in the folder.
QString DataFileChoice(const QString& folder, const QString& name);

// Reads "DefFilesPath" (with a trailing "/"), points the three data files at their files and
// loads them. Returns the data folder. A data file that cannot be read stays empty.
QString LoadDataFiles(const TKelRegistryEnhanced& store, TDataFiles& files);
