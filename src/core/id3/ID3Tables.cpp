/*
 * Turns the fixed tag vocabularies (genres, frame IDs, language codes and names) into
 * case-insensitive look-up lists and answers TID3TermFinder and the free helper functions from
 * them. Each list is a function-local static, built on its first call and then only read. Genre
 * texts are tried first against genres 0..147, then against the "psychadelic" alias (67), then
 * against genres 148..191, and the result passes through ApplyGenreBounds. Frame IDs are looked up
 * in hashes keyed by a packed number, and ExpandGenreText turns "(n)"-style genre references into
 * names.
 */
#include "id3/ID3Tables.h"

#include "components/GeneralError.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

// 0..79 the published ID3v1 list, 80..147 the Winamp extension and 148..191 its later one,
// with the spellings tags use.
constexpr std::array<const char16_t*, kMaxWinampGenre + 1> kGenres = {
    u"Blues", u"Classic Rock", u"Country", u"Dance", u"Disco", u"Funk", u"Grunge", u"Hip-Hop",
    u"Jazz", u"Metal", u"New Age", u"Oldies", u"Other", u"Pop", u"R&B", u"Rap", u"Reggae", u"Rock",
    u"Techno", u"Industrial", u"Alternative", u"Ska", u"Death Metal", u"Pranks", u"Soundtrack",
    u"Euro-Techno", u"Ambient", u"Trip-Hop", u"Vocal", u"Jazz+Funk", u"Fusion", u"Trance",
    u"Classical", u"Instrumental", u"Acid", u"House", u"Game", u"Sound Clip", u"Gospel", u"Noise",
    u"AlternRock", u"Bass", u"Soul", u"Punk", u"Space", u"Meditative", u"Instrumental Pop",
    u"Instrumental Rock", u"Ethnic", u"Gothic", u"Darkwave", u"Techno-Industrial", u"Electronic",
    u"Pop-Folk", u"Eurodance", u"Dream", u"Southern Rock", u"Comedy", u"Cult", u"Gangsta",
    u"Top 40", u"Christian Rap", u"Pop/Funk", u"Jungle", u"Native American", u"Cabaret",
    u"New Wave", u"Psychedelic", u"Rave", u"Showtunes", u"Trailer", u"Lo-Fi", u"Tribal",
    u"Acid Punk", u"Acid Jazz", u"Polka", u"Retro", u"Musical", u"Rock & Roll", u"Hard Rock",
    // Winamp
    u"Folk", u"Folk-Rock", u"National Folk", u"Swing", u"Fast Fusion", u"Bebob", u"Latin",
    u"Revival", u"Celtic", u"Bluegrass", u"Avantgarde", u"Gothic Rock", u"Progressive Rock",
    u"Psychedelic Rock", u"Symphonic Rock", u"Slow Rock", u"Big Band", u"Chorus", u"Easy Listening",
    u"Acoustic", u"Humour", u"Speech", u"Chanson", u"Opera", u"Chamber Music", u"Sonata",
    u"Symphony", u"Booty Bass", u"Primus", u"Porn Groove", u"Satire", u"Slow Jam", u"Club",
    u"Tango", u"Samba", u"Folklore", u"Ballad", u"Power Ballad", u"Rhythmic Soul", u"Freestyle",
    u"Duet", u"Punk Rock", u"Drum Solo", u"A capella", u"Euro-House", u"Dance Hall", u"Goa",
    u"Drum & Bass", u"Club-House", u"Hardcore", u"Terror", u"Indie", u"BritPop", u"Negerpunk",
    u"Polsk Punk", u"Beat", u"Christian Gangsta Rap", u"Heavy Metal", u"Black Metal", u"Crossover",
    u"Contemporary Christian", u"Christian Rock", u"Merengue", u"Salsa", u"Trash Metal", u"Anime",
    u"JPop", u"SynthPop",
    // Winamp's later extension, which other readers name too
    u"Abstract", u"Art Rock", u"Baroque", u"Bhangra", u"Big Beat", u"Breakbeat", u"Chillout",
    u"Downtempo", u"Dub", u"EBM", u"Eclectic", u"Electro", u"Electroclash", u"Emo", u"Experimental",
    u"Garage", u"Global", u"IDM", u"Illbient", u"Industro-Goth", u"Jam Band", u"Krautrock",
    u"Leftfield", u"Lounge", u"Math Rock", u"New Romantic", u"Nu-Breakz", u"Post-Punk",
    u"Post-Rock", u"Psytrance", u"Shoegaze", u"Space Rock", u"Trop Rock", u"World Music",
    u"Neoclassical", u"Audiobook", u"Audio Theatre", u"Neue Deutsche Welle", u"Podcast",
    u"Indie Rock", u"G-Funk", u"Dubstep", u"Garage Rock", u"Psybient"};

// One row of the included language table; a row's position is the index that the language
// functions take and return.
struct TLanguageRow {
  const char16_t* Code;
  const char16_t* Name;
};

constexpr TLanguageRow kLanguages[] = {
#include "id3/ID3LanguageTable.inc"
};
// ISO_639_2Code and ISO_639_2Name index kLanguages by row without a check, so the table and
// kLanguageCount must agree.
static_assert(std::size(kLanguages) == kLanguageCount);

const QString kPsychedelicAlias = QStringLiteral("psychadelic");
// Row of "Psychedelic" in kGenres; the alias above, matched without regard to case, maps to it.
constexpr int kPsychedelic = 67;

int CompareCI(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive); }

// A list of terms sorted without regard to case; duplicates either rejected or ignored.
class TTermList {
 public:
  enum TDuplicates { Reject, Ignore };

  // After the stable sort, equal texts sit next to each other, so comparing with the last kept
  // term is enough to find every duplicate. Reject throws EGeneralError when a list is first
  // built, and Ignore keeps the first term of a run in input order.
  TTermList(QList<TID3Term> terms, TDuplicates duplicates) {
    std::stable_sort(terms.begin(), terms.end(), [](const TID3Term& a, const TID3Term& b) {
      return CompareCI(a.Text, b.Text) < 0;
    });
    for (TID3Term& term : terms) {
      if (!FTerms.isEmpty() && CompareCI(FTerms.last().Text, term.Text) == 0) {
        if (duplicates == Reject)
          throw EGeneralError(QStringLiteral("Duplicate term ") + term.Text);
        continue;
      }
      FTerms.append(std::move(term));
    }
  }

  const QList<TID3Term>& Terms() const { return FTerms; }

  // Number of the term equal to text (letter case aside), or -1.
  int Find(const QString& text) const {
    // The binary search relies on FTerms being sorted by the same CompareCI order. It returns the
    // term's Number, not its position: Find("rock") on the genre list gives 17.
    const auto it = std::lower_bound(
        FTerms.cbegin(), FTerms.cend(), text,
        [](const TID3Term& term, const QString& t) { return CompareCI(term.Text, t) < 0; });
    return it != FTerms.cend() && CompareCI(it->Text, text) == 0 ? it->Number : -1;
  }

 private:
  QList<TID3Term> FTerms;
};

// Where Winamp's first extension ends. The search for the genre a long text begins with knows
// the genres up to here; the later ones are found by their whole names, so that the genres of
// texts found before stay the same.
constexpr int kMaxFirstWinampGenre = 147;

// Takes the genres from..to inclusive. Reject makes a repeated name throw on the first look-up.
TTermList GenreTerms(int from, int to) {
  QList<TID3Term> terms;
  for (int i = from; i <= to; ++i) terms.append({QString::fromUtf16(kGenres[i]), i});
  return TTermList(terms, TTermList::Reject);
}

const TTermList& Genres() {
  static const TTermList list = GenreTerms(0, kMaxFirstWinampGenre);
  return list;
}

// Names 148..191 in their own list, so adding them never changes what the prefix search over
// Genres() finds. Returns -1 when the name is missing.
int LaterGenre(const QString& name) {
  static const TTermList list = GenreTerms(kMaxFirstWinampGenre + 1, kMaxWinampGenre);
  return list.Find(name);
}

const TTermList& FrameIDs(int length) {
  auto build = [](int len) {
    QList<TID3Term> terms;
    for (int id = 0; id < kID3FrameIDCount; ++id) {
      const QString text = FrameIDText(static_cast<TID3FrameID>(id), len);
      // A kind whose ID text starts with a zero character has no ID of this length and is left
      // out.
      if (text.at(0) != QChar(0)) terms.append({text, id});
    }
    return TTermList(terms, TTermList::Reject);
  };
  static const TTermList longIDs = build(4);
  static const TTermList shortIDs = build(3);
  // Any length other than 4 gets the 3-character list.
  return length == 4 ? longIDs : shortIDs;
}

const TTermList& LanguageCodes() {
  static const TTermList list = [] {
    QList<TID3Term> terms;
    for (int i = 0; i < kLanguageCount; ++i)
      terms.append({QString::fromUtf16(kLanguages[i].Code), i});
    return TTermList(terms, TTermList::Reject);
  }();
  return list;
}

// Maps a language name to its row, so several codes that share a name resolve to one row.
const TTermList& LanguageNames() {
  static const TTermList list = [] {
    QList<TID3Term> terms;
    for (int i = 0; i < kLanguageCount; ++i)
      terms.append({QString::fromUtf16(kLanguages[i].Name), i});
    // Stable sort keeps code order, so a shared name stays with its first code's row.
    return TTermList(terms, TTermList::Ignore);
  }();
  return list;
}

// Example: ID3GenreToID("Folk", false) finds 80, which is above 79, so the result is 12. A failed
// look-up gives 255 with the Winamp genres and 12 without them.
int ApplyGenreBounds(int number, bool inclWinamp) {
  const int notFound = inclWinamp ? kGenreNone : kGenreNotFound;
  if (number < 0) return notFound;
  if (!inclWinamp && number > kMaxID3v1Genre) return notFound;
  return number;
}

// Only digits and capital letters pass, and each of them fits in 8 bits, which PackID needs. An
// empty text also passes.
bool IsFrameIDText(const QString& s) {
  return std::all_of(s.cbegin(), s.cend(),
                     [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); });
}

// An ID of digits and capitals packed into one number, for the look-up of every frame read.
quint32 PackID(const QString& s) {
  // Each character is shifted in 8 bits at a time, so four characters fill 32 bits: "TIT2" packs
  // to 0x54495432.
  quint32 packed = 0;
  for (const QChar c : s) packed = (packed << 8) | c.unicode();
  return packed;
}

const QHash<quint32, TID3FrameID>& PackedIDs(int length) {
  auto build = [](int len) {
    QHash<quint32, TID3FrameID> ids;
    for (const TID3Term& term : FrameIDs(len).Terms())
      ids.insert(PackID(term.Text), static_cast<TID3FrameID>(term.Number));
    return ids;
  };
  static const QHash<quint32, TID3FrameID> longIDs = build(4);
  static const QHash<quint32, TID3FrameID> shortIDs = build(3);
  return length == 4 ? longIDs : shortIDs;
}

// Text with other characters gives fiErrorFrame. Well-formed text that is not in the table gives
// fiUnknownFrame. The length picks the table and is not checked against the text's size.
TID3FrameID FrameIDFromText(const QString& s, int length) {
  if (!IsFrameIDText(s)) return fiErrorFrame;
  return PackedIDs(length).value(PackID(s), fiUnknownFrame);
}

// Name at i is a beginning of text.
bool IsBeginningOf(const QString& name, const QString& text) {
  return name.size() <= text.size() && CompareCI(QStringView(text).left(name.size()), name) == 0;
}

// The row of the genre name that a long genre text begins with, or -1.
int FindLongGenreRow(const QList<TID3Term>& names, const QString& text) {
  // The binary search compares only the shared leading part of name and text, so it stops on any
  // name that either begins the text or is begun by it.
  qsizetype lo = 0;
  qsizetype hi = names.size() - 1;
  qsizetype p = -1;
  while (lo <= hi) {
    const qsizetype mid = (lo + hi) / 2;
    const QString& name = names[mid].Text;
    const qsizetype k = std::min(name.size(), text.size());
    const int c = CompareCI(QStringView(name).left(k), QStringView(text).left(k));
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      p = mid;
      break;
    }
  }
  if (p < 0) return -1;

  // Moves forward to a longer name that still begins the text. For "Rock & Roll Band" it moves
  // from "Rock" to "Rock & Roll".
  if (names[p].Text.size() < text.size()) {
    while (p + 1 < names.size() && IsBeginningOf(names[p + 1].Text, text)) ++p;
  } else if (names[p].Text.size() > text.size()) {
    // The name runs past the text, so it steps back to a shorter one. Every name it passes must
    // still agree with the text over the text's length, or there is no match.
    while (p >= 0 && names[p].Text.size() > text.size()) {
      if (CompareCI(QStringView(names[p].Text).left(text.size()), text) != 0) return -1;
      --p;
    }
    if (p < 0 || !IsBeginningOf(names[p].Text, text)) return -1;
  }

  // The name must end where a word of the text ends.
  while (names[p].Text.size() != text.size() && text[names[p].Text.size()] != u' ') {
    // Example: for "Rockabilly" it lands on "Rock", but text[4] is 'a'. The earlier name "Rhythmic
    // Soul" does not begin the text, so the result is -1. "Rock Mix" passes the check because
    // text[4] is a space.
    --p;
    if (p < 0 || !IsBeginningOf(names[p].Text, text)) return -1;
  }
  return static_cast<int>(p);
}

}  // namespace

// The names come from Genres(), so this list holds rows 0..147 (only 0..79 without Winamp), sorted
// without regard to case.
QList<TID3Term> TID3TermFinder::ID3Genres(bool InclWinampGenres) {
  QList<TID3Term> result;
  if (InclWinampGenres) result.append({QString(), kGenreNone});
  for (const TID3Term& term : Genres().Terms()) {
    if (InclWinampGenres || term.Number <= kMaxID3v1Genre) result.append(term);
  }
  return result;
}

int TID3TermFinder::ID3GenreToID(const QString& AGenre, bool InclWinampGenres) {
  int number = -1;
  if (!AGenre.isEmpty()) {
    number = Genres().Find(AGenre);
    // The alias is tried only after the main list misses, and before genres 148..191.
    if (number < 0 && CompareCI(AGenre, kPsychedelicAlias) == 0) number = kPsychedelic;
    if (number < 0) number = LaterGenre(AGenre);
  }
  return ApplyGenreBounds(number, InclWinampGenres);
}

// Example: "Rock Mix" gives 17. When no name fits, the alias matches if the text is a leading part
// of "psychadelic". Last of all, the whole text is looked up among the later genres.
int TID3TermFinder::ID3LongGenreToID(const QString& ALongGenre, bool InclWinampGenres) {
  int number = -1;
  if (!ALongGenre.isEmpty()) {
    const QList<TID3Term>& names = Genres().Terms();
    const int row = FindLongGenreRow(names, ALongGenre);
    if (row >= 0)
      number = names[row].Number;
    else if (IsBeginningOf(ALongGenre, kPsychedelicAlias))
      number = kPsychedelic;
    else
      number = LaterGenre(ALongGenre);
  }
  return ApplyGenreBounds(number, InclWinampGenres);
}

TID3FrameID TID3TermFinder::ID3LongTextToFrameID(const QString& S) { return FrameIDFromText(S, 4); }

TID3FrameID TID3TermFinder::ID3ShortTextToFrameID(const QString& S) {
  return FrameIDFromText(S, 3);
}

int TID3TermFinder::ISO_639_2CodeToIndex(const QString& ACode) {
  // Returns the row index, because LanguageCodes stores each row's index as its Number.
  return LanguageCodes().Find(ACode.toLower());
}

int TID3TermFinder::ISO_639_2NameToIndex(const QString& AName) {
  return LanguageNames().Find(AName);
}

QStringList TID3TermFinder::ISO_639_2Names() {
  QStringList names;
  for (const TID3Term& term : LanguageNames().Terms()) names.append(term.Text);
  return names;
}

// The index must be 0..kLanguageCount-1; it is used unchecked.
QString TID3TermFinder::ISO_639_2Code(int index) {
  return QString::fromUtf16(kLanguages[index].Code);
}

QString TID3TermFinder::ISO_639_2Name(int index) {
  return QString::fromUtf16(kLanguages[index].Name);
}

// Gives the empty text outside the range: 80 without Winamp gives "", and so does 192 with it.
QString GenreName(int Index, bool InclWinampGenres) {
  const int bound = InclWinampGenres ? kMaxWinampGenre : kMaxID3v1Genre;
  if (Index < 0 || Index > bound) return QString();
  return QString::fromUtf16(kGenres[Index]);
}

// Always counts the Winamp genres, so an unknown text gives 255.
int GenreNumber(const QString& AGenre) { return TID3TermFinder::ID3GenreToID(AGenre, true); }

int LongGenreNumber(const QString& ALongGenre, bool InclWinampGenres) {
  return TID3TermFinder::ID3LongGenreToID(ALongGenre, InclWinampGenres);
}

QString FrameIDText(TID3FrameID AFrameID, int Length) {
  if (Length != 3 && Length != 4)
    throw EGeneralError(QStringLiteral("Frame ID size can only be 3 or 4"));
  // Takes exactly Length Latin-1 characters from the table entry, zero characters included.
  const TID3FrameIDInfo& info = kID3FrameIDTable[AFrameID];
  return QString::fromLatin1(Length == 3 ? info.ShortID : info.LongID, Length);
}

TID3FrameID TextToFrameID(const QString& Text) {
  // An empty text, or three or four zero characters, reads as padding. Any size other than 3 or 4
  // gives fiErrorFrame.
  if (Text.isEmpty() || Text == QString(3, QChar(0)) || Text == QString(4, QChar(0)))
    return fiPaddingFrame;
  if (Text.size() == 3) return TID3TermFinder::ID3ShortTextToFrameID(Text);
  if (Text.size() == 4) return TID3TermFinder::ID3LongTextToFrameID(Text);
  return fiErrorFrame;
}

bool IsValidLanguageCode(const QString& Code) {
  // The look-up ignores letter case, so "ENG" and "eng" are judged alike.
  return Code.size() == 3 && TID3TermFinder::ISO_639_2CodeToIndex(Code) >= 0;
}

namespace {

// Reads the genre number of "(17)" style references starting at text[i] (just after the
// "("). Returns the index after the ")" and the name, or -1 when it is no genre reference.
qsizetype ReadGenreReference(const QString& text, qsizetype i, QString& name) {
  // Example: in "(17)", i is 1 and end stops at 3, so the name is "Rock" and the result is 4. A
  // number above 191 gives an empty name and therefore -1.
  qsizetype end = i;
  while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
  if (end >= text.size() || text[end] != u')') return -1;
  // Longer than any genre number: no name, and no overflow either.
  if (end - i > 3) return -1;
  name = GenreName(QStringView(text).mid(i, end - i).toInt(), true);
  return name.isEmpty() ? -1 : end + 1;
}

void AppendGenrePart(QString& result, const QString& part) {
  // Example: "Disco" followed by "Rock" gives "Disco Rock". A part that already starts with a
  // space is appended unchanged.
  if (!result.isEmpty() && !part.startsWith(u' ')) result += u' ';
  result += part;
}

}  // namespace

QString ExpandGenreText(const QString& Text) {
  // A bare number is how 2.4 (and many 2.3 taggers) name a genre of the table.
  if (!Text.isEmpty() && Text.size() <= 3 &&
      std::all_of(Text.cbegin(), Text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    // "200" is outside the table, so it is returned as it is.
    const QString name = GenreName(Text.toInt(), true);
    return name.isEmpty() ? Text : name;
  }
  QString result;
  qsizetype rest = 0;
  qsizetype i = 0;
  // Example: "(4)(17)" reads "Disco" and then "Rock", and ends with rest at 7, the text's size.
  // The result is "Disco Rock".
  while (i < Text.size() && Text[i] == u'(') {
    ++i;
    if (i >= Text.size()) break;
    const QChar c = Text[i];
    qsizetype next = -1;
    QString name;
    if (c == u'(') {
      // Example: "((Live)" returns "(Live)", from rest 1.
      rest = i;  // an escaped parenthesis: the text goes on as it is
      break;
    } else if (c == u')') {
      // "()" is skipped without adding a name.
      next = i + 1;
    } else if (c >= u'0' && c <= u'9') {
      next = ReadGenreReference(Text, i, name);
    } else if (c == u'R' && QStringView(Text).mid(i + 1, 2) == u"X)") {
      name = QStringLiteral("Remix");
      next = i + 3;
    } else if (c == u'C' && QStringView(Text).mid(i + 1, 2) == u"R)") {
      name = QStringLiteral("Cover");
      next = i + 3;
    }
    // An unreadable reference ends the walk. Whatever follows rest is then returned as text:
    // "(abc)" comes back whole, and "(17)(abc)" gives "(abc)".
    if (next < 0) break;
    if (!name.isEmpty()) AppendGenrePart(result, name);
    i = next;
    rest = next;
  }
  // Text after the references refines them ("(17)Rock & Roll"): that is the genre shown.
  qsizetype firstNonSpace = rest;
  while (firstNonSpace < Text.size() && Text[firstNonSpace] == u' ') ++firstNonSpace;
  // When text follows the references, the names gathered so far are dropped. Example: "(17)Rock &
  // Roll" gives "Rock & Roll".
  return firstNonSpace < Text.size() ? Text.mid(firstNonSpace) : result;
}
