#pragma once

#include "catalogue/MP3FileData.h"
#include "catalogue/NamingModes.h"
#include "fileio/NameLimit.h"

#include <QString>

// Spaces: leading and trailing ones go, every inner run becomes one space.
QString CleanMP3Name(const QString& MP3Name);
// Spaces removed, at most four characters, digits only; otherwise empty.
QString FormatYear(const QString& AString);
QString FormatCaption(const QString& AString);
// Whether a computed name may be given to a file: something before ".mp3" that is not blank,
// and no leading "." that would hide the file (".", ".." and ".mp3" included).
bool IsUsableMP3Name(const QString& name);
QString ExtractTrackNumberFromFileName(const QString& FileName);
QString ExtractTitleFromFileName(const QString& FileName);

// The rules that depend on the naming options. They hold no state of their own: the options
// are read on every call, so a change in the Options dialog applies at once.
class TNameRules {
 public:
  explicit TNameRules(const INamingOptions& options) : FOptions(options) {}

  QString BuildMP3Name(const TMP3TagData& MP3TagData, int MP3NameComputingMode) const;
  // The same name made short enough for the limit, the title cut first; suffix (" (2)") goes
  // before the extension, where a shortened name needs one to stay unique.
  QString FitMP3Name(const TMP3TagData& MP3TagData, int MP3NameComputingMode,
                     const TNameLimit& limit, const QString& suffix = QString()) const;
  // The configured mode, with Mixed resolved to Expanded or Folded by the file's folder.
  int GetMP3NameComputingMode(const TMP3TagData& MP3TagData, const QString& FileName) const;
  QString CleanMP3Attribute(const QString& AString) const;
  QString FormatTitle(const QString& AString) const;
  // Whether the digits that begin the file's name are the start of a name this program gives
  // (the name the values call for without a track, or an artist, album or title that begins
  // with digits, as "1999", "50 Cent" or "10cc" do) rather than a track number.
  bool NameDigitsAreOwnName(const TMP3TagData& MP3TagData, const QString& FileName,
                            const QString& digits) const;

 private:
  TNameParts Parts(const TMP3TagData& MP3TagData) const;
  QString Compose(const TNameParts& parts, int mode, const QString& suffix) const;

  const INamingOptions& FOptions;
};

// The title-casing step of FormatTitle, regardless of the option.
QString TitleCase(const QString& AString);
