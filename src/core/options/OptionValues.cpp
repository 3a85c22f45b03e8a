#include "options/OptionValues.h"

#include "components/KelRegistryEnhanced.h"
#include "components/KelTextFile.h"
#include "options/CheckLists.h"
#include "options/Proxy.h"

#include <QFile>

#include <QStandardPaths>

namespace {

// One option: its store name and where it lives in the values.
struct TBoolOption {
  const char* Name;
  bool TOptionValues::*Field;
};
struct TIntOption {
  const char* Name;
  int TOptionValues::*Field;
};
struct TTextOption {
  const char* Name;
  QString TOptionValues::*Field;
};

constexpr TBoolOption kBools[] = {
    {"Recursive", &TOptionValues::Recursive},
    {"PromptBeforeOverwritingFiles", &TOptionValues::PromptBeforeOverwritingFiles},
    {"CleanAttributesDuringReadingProcess", &TOptionValues::CleanAttributesDuringReadingProcess_},
    {"FormatTitleDuringFixingProcess", &TOptionValues::FormatTitleDuringFixingProcess_},
    {"MoveFeaturingsFromTitleToComments", &TOptionValues::MoveFeaturingsFromTitleToComments},
    {"EmbedCoverArtDuringFixingProcess", &TOptionValues::EmbedCoverArtDuringFixingProcess},
    {"ForceFixStateToEnabled", &TOptionValues::ForceFixStateToEnabled},
    {"RememberColumnsSize", &TOptionValues::RememberColumnsSize},
    {"LimitSearchDepth", &TOptionValues::LimitSearchDepth},
    {"PreserveFileDateTime", &TOptionValues::PreserveFileDateTime},
    {"UpdatePlaylistsThatNameRenamedFiles", &TOptionValues::UpdatePlaylistsThatNameRenamedFiles},
    {"ExportPlaylistUsingExtendedM3UFormat", &TOptionValues::ExportPlaylistUsingExtendedM3UFormat},
    {"ExportPlaylistUsingAbsolutePath", &TOptionValues::ExportPlaylistUsingAbsolutePath},
    {"UseMP3GainUserInterface", &TOptionValues::UseMP3GainUserInterface},
    {"UseProxyServer", &TOptionValues::UseProxyServer},
};
constexpr TIntOption kInts[] = {
    {"RecentlyUsedFileList", &TOptionValues::RecentlyUsedFileList},
    {"MaxSearchDepth", &TOptionValues::MaxSearchDepth},
    {"MP3GainDefaultVolume", &TOptionValues::MP3GainDefaultVolume},
    {"MP3NameComputing", &TOptionValues::MP3NameComputing},
};
constexpr TTextOption kTexts[] = {
    {"MusicLibraryHomePath", &TOptionValues::MusicLibraryHomePath},
    {"MP3valPath", &TOptionValues::MP3valPath},
    {"MP3GainPath", &TOptionValues::MP3GainPath},
    {"MP3tagPath", &TOptionValues::MP3tagPath},
    {"ProxyAddress", &TOptionValues::ProxyAddress},
    {"ProxyPort", &TOptionValues::ProxyPort},
};

QString OptionPath(const char* name) { return QStringLiteral("Options\\") + QLatin1String(name); }

}  // namespace

TOptionValues::TOptionValues()
    : MusicLibraryHomePath(QStandardPaths::writableLocation(QStandardPaths::MusicLocation)),
      Suffixes(FirstStartSuffixes()) {
  const TSystemProxy proxy = SystemProxy();
  UseProxyServer = proxy.UseProxy;
  ProxyAddress = proxy.Address;
  ProxyPort = QString::number(proxy.Port);
}

QStringList TOptionValues::Load(const TKelRegistryEnhanced& store) {
  for (const TBoolOption& o : kBools)
    this->*o.Field = store.GetValueDefault(OptionPath(o.Name), this->*o.Field).toInt() != 0;
  for (const TIntOption& o : kInts) {
    bool ok = false;
    const int value = store.GetValueDefault(OptionPath(o.Name), this->*o.Field).toInt(&ok);
    if (ok) this->*o.Field = value;
  }
  for (const TTextOption& o : kTexts)
    this->*o.Field = store.GetValueDefault(OptionPath(o.Name), this->*o.Field).toString();
  QStringList problems;
  if (!FindNamingMode(MP3NameComputing)) {
    const TNamingMode& fallback = *FindNamingMode(kDefaultNamingMode);
    problems << QStringLiteral(
                    "The stored naming mode %1 is not one this version knows; the %2 "
                    "mode is used.")
                    .arg(MP3NameComputing)
                    .arg(QLatin1String(fallback.Name));
    MP3NameComputing = fallback.Number;
  }
  return problems;
}

void TOptionValues::Save(TKelRegistryEnhanced& store) const {
  for (const TBoolOption& o : kBools) store.SetValue(OptionPath(o.Name), this->*o.Field);
  for (const TIntOption& o : kInts) store.SetValue(OptionPath(o.Name), this->*o.Field);
  for (const TTextOption& o : kTexts) store.SetValue(OptionPath(o.Name), this->*o.Field);
}

void TOptionValues::LoadCheckLists(const TKelRegistryEnhanced& store, const QString& genresFileName,
                                   const QStringList& updatableFiles) {
  if (store.KeyExists(QStringLiteral("Genres"))) {
    Genres = store.GetCheckListBox(QStringLiteral("Genres"), {}, true);
  } else {
    QStringList lines;
    QFile file(genresFileName);
    if (file.open(QIODevice::ReadOnly)) lines = SplitLines(DecodeTextFile(file.readAll()));
    Genres = AllChecked(lines);
  }
  Suffixes = store.GetCheckListBox(QStringLiteral("Suffixes"), FirstStartSuffixes(), true);
  UpdateDataFiles = store.KeyExists(QStringLiteral("Update Data Files"))
                        ? store.GetCheckListBox(QStringLiteral("Update Data Files"), {}, true)
                        : AllChecked(updatableFiles);
  SortCheckItems(Genres);
  SortCheckItems(Suffixes);
  SortCheckItems(UpdateDataFiles);
}

void TOptionValues::SaveCheckLists(TKelRegistryEnhanced& store) const {
  store.SetCheckListBox(QStringLiteral("Genres"), Genres);
  store.SetCheckListBox(QStringLiteral("Suffixes"), Suffixes);
  store.SetCheckListBox(QStringLiteral("Update Data Files"), UpdateDataFiles);
}
