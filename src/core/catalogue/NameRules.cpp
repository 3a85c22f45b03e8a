#include "catalogue/NameRules.h"

#include "catalogue/NamingModes.h"

#include "components/KelCommonUnit.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <cerrno>

namespace {

// Deleted from artist and title in Compact names.
const QString kRemovalSet = QStringLiteral(" .-'\u00B4\u2019,;:/\\?*\"<>|~");
// Turned into spaces in Expanded and Folded names.
const QString kReplacementSet = QStringLiteral(";:/\\?*\"<>|~");
// The same without "~": the folder test of Mixed mode keeps it.
const QString kMixedModeSet = QStringLiteral(";:/\\?*\"<>|");

QString RemoveChars(const QString& text, const QString& set) {
  QString result;
  result.reserve(text.size());
  for (const QChar ch : text) {
    if (!set.contains(ch)) result.append(ch);
  }
  return result;
}

QString CharsToSpaces(const QString& text, const QString& set) {
  // Most values hold none of these characters: no copy is made for them.
  qsizetype first = 0;
  while (first < text.size() && !set.contains(text[first])) ++first;
  if (first == text.size()) return text;
  QString result = text;
  for (qsizetype i = first; i < result.size(); ++i) {
    if (set.contains(result[i])) result[i] = u' ';
  }
  return result;
}

QString R(const QString& text) { return CharsToSpaces(text, kReplacementSet); }

bool IsControl(QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7F; }

// A control character in a tag (a stray terminator, a line break) has no business in a file
// name: shells, file managers and other systems show it badly or not at all.
QString DropControls(const QString& text) {
  qsizetype first = 0;
  while (first < text.size() && !IsControl(text[first])) ++first;
  if (first == text.size()) return text;
  QString result = text.left(first);
  for (qsizetype i = first + 1; i < text.size(); ++i) {
    if (!IsControl(text[i])) result.append(text[i]);
  }
  return result;
}

QString PadTrack(const QString& track) {
  return track.size() >= 2 ? track : QString(2 - track.size(), u'0') + track;
}

bool HasTrack(const QString& track) { return !track.isEmpty() && track != u"0"; }

QString StripTrailing(QString text, QChar ch) {
  while (text.endsWith(ch)) text.chop(1);
  return text;
}

QString StripLeading(const QString& text, QChar ch) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == ch) ++i;
  return text.mid(i);
}

bool IsAsciiDigits(const QString& text) {
  for (const QChar ch : text) {
    if (ch < u'0' || ch > u'9') return false;
  }
  return true;
}

struct TTitleFix {
  const char16_t* find;
  const char16_t* replace;
  enum { Always, WithoutAccents, WithoutEFlat } when;
};

// Small words of Romance languages stay lower-case inside a title, brand names keep their
// leading small "i". Applied in this order, each over the whole title.
constexpr TTitleFix kTitleFixes[] = {
    {u" Al ", u" al ", TTitleFix::Always},
    {u" A La ", u" a la ", TTitleFix::Always},
    {u" El ", u" el ", TTitleFix::Always},
    {u" Com ", u" com ", TTitleFix::WithoutAccents},
    {u" Da ", u" da ", TTitleFix::WithoutAccents},
    {u" De ", u" de ", TTitleFix::WithoutAccents},
    {u" De La ", u" de la ", TTitleFix::WithoutAccents},
    {u" Del ", u" del ", TTitleFix::Always},
    {u" De Las ", u" de las ", TTitleFix::Always},
    {u" De Los ", u" de los ", TTitleFix::Always},
    {u" De Un ", u" de un ", TTitleFix::Always},
    {u" E ", u" e ", TTitleFix::WithoutEFlat},
    {u" El La ", u" el la ", TTitleFix::Always},
    {u" Por El ", u" por el ", TTitleFix::Always},
    {u" X ", u" x ", TTitleFix::Always},
    {u" Y La ", u" y la ", TTitleFix::Always},
    {u" Y ", u" y ", TTitleFix::Always},
    {u"IMac", u"iMac", TTitleFix::Always},
    {u"IPad", u"iPad", TTitleFix::Always},
    {u"IPhone", u"iPhone", TTitleFix::Always},
    {u"IPod", u"iPod", TTitleFix::Always},
    {u"ITunes", u"iTunes", TTitleFix::Always},
    {u"'N'", u"'n'", TTitleFix::Always},
};

// Only these small accented letters mark a title as French-like, where "De" and "La" keep
// their capitals.
const QString kAccentLetters = QStringLiteral("\u00E9\u00E8\u00EA\u00E0\u00E2\u00EF");

bool StartsNextWord(QChar c, QChar before, QChar after, bool afterIsEnd) {
  if (c == u' ' || c == u'-') return true;
  if (c == u'\'') {
    const bool elision = before == u'n' || before == u'u' || before == u'e';
    const bool suffix = !afterIsEnd && QStringLiteral("dlsmrv").contains(after);
    return !elision && !suffix && !afterIsEnd;
  }
  return (c == u'(' || c == u'[' || c == u'{' || c == u'"') && before == u' ';
}

// A part that comes to nothing is left out with its separator, so that no name begins with
// one; the title always stays.
QString Joined(const QStringList& parts, const QString& title) {
  const QString sep = QStringLiteral(" - ");
  QString joined;
  for (const QString& part : parts)
    if (!CleanMP3Name(part).isEmpty()) joined += part + sep;
  return CleanMP3Name(joined + title);
}

QString BuildCompact(const TNameParts& parts) {
  const QString artist = RemoveChars(parts.Artist, kRemovalSet);
  return (artist.isEmpty() ? QString() : artist + u'-') + RemoveChars(parts.Title, kRemovalSet);
}

QString BuildExpanded(const TNameParts& parts) {
  if (parts.Album.isEmpty()) return Joined({R(parts.Artist)}, R(parts.Title));
  if (HasTrack(parts.Track))
    return Joined({R(parts.Artist), R(parts.Album), PadTrack(parts.Track)}, R(parts.Title));
  return Joined({R(parts.Artist), R(parts.Album)}, R(parts.Title));
}

QString BuildFolded(const TNameParts& parts) {
  if (HasTrack(parts.Track))
    return CleanMP3Name(PadTrack(parts.Track) + QStringLiteral(" - ") + R(parts.Title));
  return CleanMP3Name(R(parts.Title));
}

// Adding a mode is adding its entry here, with its tests.
constexpr TNamingMode kNamingModes[] = {
    {nmCompact, "compact", "Compact (\"Artist-Title\")", BuildCompact},
    {nmExpanded, "expanded", "Expanded (\"Artist - Album Title - Track Number - Title\")",
     BuildExpanded},
    {nmFolded, "folded", "Folded (\"Track Number - Title\")", BuildFolded},
    {nmMixed, "mixed", "Mixed (Expanded/Folded)", nullptr},
};

}  // namespace

QString CleanMP3Name(const QString& MP3Name) {
  if (MP3Name.isEmpty()) return QString();
  QString result(MP3Name.size(), Qt::Uninitialized);
  QChar* out = result.data();
  QChar* const begin = out;
  const QChar* in = MP3Name.constData();
  const qsizetype last = MP3Name.size() - 1;
  for (qsizetype i = 0; i < last; ++i) {
    const QChar ch = in[i];
    if (ch != u' ' || (in[i + 1] != u' ' && out != begin)) *out++ = ch;
  }
  if (in[last] != u' ') *out++ = in[last];
  result.truncate(out - begin);
  return result;
}

QString FormatYear(const QString& AString) {
  QString year = AString;
  year.remove(u' ');
  year.truncate(4);
  if (year.isEmpty()) return QString();
  for (const QChar ch : year) {
    if (!ch.isDigit()) return QString();
  }
  return year;
}

bool IsUsableMP3Name(const QString& name) {
  QStringView stem(name);
  if (stem.endsWith(QLatin1String(".mp3"))) stem.chop(4);
  return !stem.trimmed().isEmpty() && !name.startsWith(u'.');
}

QString FormatCaption(const QString& AString) {
  return AString.isEmpty() ? QStringLiteral("<Undefined>") : AString;
}

QString ExtractTrackNumberFromFileName(const QString& FileName) {
  const QString name = ExtractFileName(FileName);
  if (name.size() <= 2) return QStringLiteral("0");
  QString head = name.left(2);
  for (const QChar stop : {QChar(u' '), QChar(u'-'), QChar(u'.')}) {
    const qsizetype pos = head.indexOf(stop);
    if (pos >= 0) {
      head.truncate(pos);
      break;
    }
  }
  return !head.isEmpty() && IsAsciiDigits(head) ? head : QStringLiteral("0");
}

QString ExtractTitleFromFileName(const QString& FileName) {
  QString title = ExtractFileName(FileName);
  const QString ext = ExtractFileExt(title);
  if (!ext.isEmpty()) title.truncate(title.indexOf(ext, 0, Qt::CaseInsensitive));
  const QString track = ExtractTrackNumberFromFileName(FileName);
  if (track != u"0") {
    const qsizetype pos = title.indexOf(track);
    if (pos >= 0) title = title.mid(pos + track.size());
  }
  for (const QChar lead : {QChar(u' '), QChar(u'-'), QChar(u'.'), QChar(u' ')})
    title = StripLeading(title, lead);
  return title;
}

QString TitleCase(const QString& AString) {
  const QString lowered = LowerCaseAZ(AString);
  bool hasAccents = false;
  for (const QChar ch : lowered) {
    if (kAccentLetters.contains(ch)) {
      hasAccents = true;
      break;
    }
  }
  const bool hasEFlat = lowered.contains(u" e flat ");

  QString result = AString;
  bool capitalise = true;
  QChar previous = u'*';
  for (qsizetype i = 0; i < result.size(); ++i) {
    if (capitalise) result[i] = result[i].toUpper();
    const QChar c = result[i];
    const bool isLast = i + 1 >= result.size();
    const QChar after = isLast ? QChar(u'*') : AString[i + 1];
    capitalise = StartsNextWord(c, previous, after, isLast);
    previous = c;
  }

  for (const TTitleFix& fix : kTitleFixes) {
    if (fix.when == TTitleFix::WithoutAccents && hasAccents) continue;
    if (fix.when == TTitleFix::WithoutEFlat && hasEFlat) continue;
    result.replace(QString::fromUtf16(fix.find), QString::fromUtf16(fix.replace),
                   Qt::CaseInsensitive);
  }
  return result;
}

QString TNameRules::CleanMP3Attribute(const QString& AString) const {
  if (!FOptions.CleanAttributesDuringReadingProcess()) return AString;
  QString value = AString;
  for (QChar& ch : value) {
    if (ch == u'\u2018' || ch == u'\u2019') ch = u'\'';
    else if (ch == u'\u2013') ch = u'-';
    else if (ch == u'\t' || ch == u'\u00A0') ch = u' ';
  }
  value = StripLeading(value, u' ');
  value = StripTrailing(value, u' ');
  // Every run of spaces: one pass would leave two of three, and the next fix would change
  // the value again.
  while (value.contains(QStringLiteral("  "))) value.replace(QStringLiteral("  "), QStringLiteral(" "));
  return value;
}

QString TNameRules::FormatTitle(const QString& AString) const {
  if (!FOptions.FormatTitleDuringFixingProcess()) return AString;
  QString title = AString;
  title.replace(u'\u2026', QStringLiteral("..."));
  for (QChar& ch : title) {
    switch (ch.unicode()) {
      case u'`': case u'\u00B4': case u'\u2018': case u'\u2019': case u'\u201A':
        ch = u'\'';
        break;
      case u'\u00AB': case u'\u00BB': case u'\u201C': case u'\u201D': case u'\u201E':
        ch = u'"';
        break;
      default:
        break;
    }
  }
  return TitleCase(title);
}

QString TNameRules::BuildMP3Name(const TMP3TagData& MP3TagData, int MP3NameComputingMode) const {
  return Compose(Parts(MP3TagData), MP3NameComputingMode, QString());
}

TNameParts TNameRules::Parts(const TMP3TagData& MP3TagData) const {
  return {DropControls(MP3TagData.Artist), DropControls(MP3TagData.AlbumTitle),
          DropControls(MP3TagData.TrackNumber),
          FormatTitle(DropControls(CleanMP3Attribute(MP3TagData.Title)))};
}

QString TNameRules::Compose(const TNameParts& parts, int mode, const QString& suffix) const {
  const TNamingMode* naming = FindNamingMode(mode);
  // A mode that builds no name itself names as Mixed does a file whose folder tells nothing.
  if (!naming || !naming->Build) naming = FindNamingMode(nmExpanded);
  return naming->Build(parts) + suffix + QStringLiteral(".mp3");
}

QString TNameRules::FitMP3Name(const TMP3TagData& MP3TagData, int MP3NameComputingMode,
                               const TNameLimit& limit, const QString& suffix) const {
  TNameParts parts = Parts(MP3TagData);
  QString name = Compose(parts, MP3NameComputingMode, suffix);
  if (NameRefusal(name, limit) != ENAMETOOLONG) return name;
  // The title gives way first, then the album, then the artist; each keeps its first
  // character, and is cut only where a character ends, never inside one.
  for (QString* part : {&parts.Title, &parts.Album, &parts.Artist}) {
    const QString whole = *part;
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) ends << at;
    if (ends.isEmpty()) continue;
    const auto fits = [&](qsizetype count) {
      *part = StripTrailing(whole.left(ends[count - 1]), u' ');
      name = Compose(parts, MP3NameComputingMode, suffix);
      return NameRefusal(name, limit) != ENAMETOOLONG;
    };
    // The most characters that fit, by halving: names grow with every character kept.
    qsizetype low = 1, high = ends.size();
    if (!fits(low)) continue;
    while (low < high) {
      const qsizetype middle = (low + high + 1) / 2;
      if (fits(middle))
        low = middle;
      else
        high = middle - 1;
    }
    fits(low);
    return name;
  }
  return name;
}

bool TNameRules::NameDigitsAreOwnName(const TMP3TagData& MP3TagData, const QString& FileName,
                                      const QString& digits) const {
  TMP3TagData untracked = MP3TagData;
  untracked.TrackNumber.clear();
  const QString name = ExtractFileName(FileName);
  if (name == BuildMP3Name(untracked, GetMP3NameComputingMode(untracked, FileName))) return true;
  const QString title = FormatTitle(CleanMP3Attribute(MP3TagData.Title));
  // A name shortened to fit the file system holds only the start of its last value.
  const QString stem = name.endsWith(QStringLiteral(".mp3")) ? name.chopped(4) : name;
  // Each value as the tag holds it and as each mode puts it into a name.
  for (const QString* value :
       {&MP3TagData.Artist, &MP3TagData.AlbumTitle, &MP3TagData.Title, &title}) {
    const QString clean = DropControls(*value);
    for (const QString& form : {clean, CleanMP3Name(R(clean)), RemoveChars(clean, kRemovalSet)}) {
      if (!form.startsWith(digits)) continue;
      if (name.startsWith(form) || (stem.size() > digits.size() && form.startsWith(stem)))
        return true;
    }
  }
  return false;
}

int TNameRules::GetMP3NameComputingMode(const TMP3TagData& MP3TagData,
                                        const QString& FileName) const {
  const TNamingMode* configured = FindNamingMode(FOptions.MP3NameComputingMode());
  if (!configured) configured = FindNamingMode(kDefaultNamingMode);
  if (configured->Build) return configured->Number;

  // The last non-empty piece of the folder path: the name of the folder holding the file.
  QStringView folder(FileName);
  folder = folder.left(std::max<qsizetype>(folder.lastIndexOf(u'/'), 0));
  while (folder.endsWith(u'/')) folder.chop(1);
  const QString folderName = folder.mid(folder.lastIndexOf(u'/') + 1).toString();

  // Compared as names are built, so a control character in a tag does not stop the match.
  QString expected = CleanMP3Name(
      CharsToSpaces(DropControls(MP3TagData.Artist), kMixedModeSet) + QStringLiteral(" - ") +
      CharsToSpaces(DropControls(MP3TagData.AlbumTitle), kMixedModeSet));
  expected = StripTrailing(expected, u'.');
  expected = StripTrailing(expected, u' ');
  expected = StripTrailing(expected, u'.');
  return folderName == expected ? nmFolded : nmExpanded;
}

std::span<const TNamingMode> NamingModes() { return kNamingModes; }

const TNamingMode* FindNamingMode(int number) {
  for (const TNamingMode& mode : kNamingModes)
    if (mode.Number == number) return &mode;
  return nullptr;
}

const TNamingMode* FindNamingMode(const QString& name) {
  for (const TNamingMode& mode : kNamingModes)
    if (name.compare(QLatin1String(mode.Name), Qt::CaseInsensitive) == 0) return &mode;
  return nullptr;
}
