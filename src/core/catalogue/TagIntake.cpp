#include "catalogue/TagIntake.h"

#include "audio/AudioFacts.h"
#include "catalogue/CoverArt.h"
#include "catalogue/NameFit.h"
#include "components/AnsiCodePage.h"
#include "components/KelCommonUnit.h"
#include "components/KelFlatFile.h"
#include "components/KelLogFile.h"
#include "id3/ID3FileBytes.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3TagReads.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"

#include <QFileInfo>

TTagComponents::TTagComponents()
    : ID3v1(std::make_unique<TID3v1>()), ID3v2(std::make_unique<TID3v2>()) {}

TTagComponents::~TTagComponents() = default;

// What one intake works on.
struct TTagIntake::TReading {
  const QString& FileName;
  TID3v1& V1;
  const TReadFacts& F;
  TMP3TagData& Tags;
  std::uint8_t Causes = 0;  // TMismatchCause bits
  QString SuggestedGenre;
  QString Featuring;  // "Feat. ..." moved out of the title, for the comment
  int TrackTotal = 0;
};

namespace {

// The ID3v2 header's size.
constexpr qint64 kTagHeaderSize = 10;

struct TFeaturingMarker {
  const char16_t* Text;
  bool Bracketed;
};

constexpr TFeaturingMarker kFeaturingMarkers[] = {
    {u" feat. ", false},     {u" (feat. ", true},     {u" feat ", false}, {u" (feat ", true},
    {u" ft. ", false},       {u" (ft. ", true},       {u" ft ", false},   {u" (ft ", true},
    {u" featuring ", false}, {u" (featuring ", true},
};

QString FirstOf(const QStringList& values) { return values.isEmpty() ? QString() : values.first(); }

QString V1Text(const QByteArray& bytes) { return ID3v1Text(bytes); }

// The text before the first of several separators that occurs, checked in order.
QString CutAtFirstOf(const QString& text, std::initializer_list<QChar> separators) {
  for (const QChar separator : separators) {
    const qsizetype at = text.indexOf(separator);
    if (at >= 0) return text.left(at);
  }
  return text;
}

// The reads take in the audio's start with the tag, so the scan needs no request of its own.
static_assert(kAudioAfterTag >= kAudioFactsBytes);

// What the audio is: it begins where the tag's area ends and reaches the file's end, less the
// ID3v1 tag there.
std::optional<TAudioFacts> AudioAfterTag(const TID3FileBytes& bytes, TID3ByteSource& source,
                                         const TID3v2& tag) {
  qint64 start = 0;
  if (tag.Header().HasTag())
    start = tag.TagAreaEnd() > 0 ? tag.TagAreaEnd() : kTagHeaderSize + qint64(tag.TagSize());
  const bool v1 = bytes.Tail.startsWith("TAG");
  const qint64 audioSize = bytes.Size - start - (v1 ? bytes.Tail.size() : 0);
  if (audioSize <= 0) return std::nullopt;
  const qint64 want = std::min<qint64>(kAudioFactsBytes, audioSize);
  if (start + want <= bytes.Head.size())
    return ReadAudioFacts(QByteArrayView(bytes.Head).sliced(start, want), audioSize);
  if (start >= bytes.LaterAt && start + want <= bytes.LaterAt + bytes.Later.size())
    return ReadAudioFacts(QByteArrayView(bytes.Later).sliced(start - bytes.LaterAt, want),
                          audioSize);
  // A tag too large for the first reads: its audio is read now.
  return ReadAudioFacts(source.ReadAt(start, want), audioSize);
}

}  // namespace

TID3ContentFrame* ShownPlainComment(const TID3Controller& tag) {
  QList<TID3ContentFrame*> comments;
  for (TID3Frame* f = tag.FindFirstFrame(fiComment); f; f = tag.FindNextFrame(fiComment, f)) {
    auto* frame = static_cast<TID3ContentFrame*>(f);
    if (frame->Description().isEmpty()) comments << frame;
  }
  TID3ContentFrame* first = comments.value(0);
  if (comments.size() <= 1 || !first->Text().isEmpty()) return first;
  // The first one says nothing: the last one that does speaks for them.
  TID3ContentFrame* shown = first;
  for (TID3ContentFrame* f : comments) {
    if (!f->Text().isEmpty()) shown = f;
  }
  return shown;
}

bool IsPlayerComment(const TID3ContentFrame& frame) {
  return frame.Description().startsWith(QStringLiteral("iTun"));
}

TTagIntake::TTagIntake(TApplicationState& state, TTagComponents& tags,
                       const TKelFlatFile& artistExceptions, TKelLogFile* log,
                       const ILibraryOptions& options)
    : FState(state),
      FTags(tags),
      FArtistExceptions(artistExceptions),
      FLog(log),
      FOptions(options),
      FRules(options),
      FBytes(std::make_unique<TID3FileBytes>()) {}

TTagIntake::~TTagIntake() = default;

bool TTagIntake::IsArtistException(const QString& artist) const {
  return FArtistExceptions.IndexOfKey(artist) >= 0;
}

namespace {

// The lead artists as the tag keeps them apart. Version 2.4 parts them with zeros, so a "/" in
// one of its values is part of a name ("Bob/Alice Band"); the older versions part them with "/".
QStringList LeadArtists(TID3v2& tag) {
  if (tag.ReadVersion() == ive2_4) {
    if (const auto* frame = FindFrameOf<TID3SimpleListFrame>(&tag, fiLeadArtist))
      return frame->Values();
    return {};
  }
  return tag.Texts().LeadArtist();
}

// Taggers put the year frame of the other version into a tag too; the tag's own comes first.
int TagYear(TID3v2& tag) {
  const QDateTime time = tag.Texts().RecordingTime();
  const int recorded = time.isValid() ? time.date().year() : 0;
  const int tyer = int(tag.Texts().Year());
  return tag.Version() == ive2_4 ? (recorded ? recorded : tyer) : (tyer ? tyer : recorded);
}

}  // namespace

TReadFacts CollectReadFacts(TID3v2& v2, QByteArrayView lastBytes) {
  TReadFacts facts;
  facts.LeadArtists = LeadArtists(v2);
  facts.OrigArtist = FirstOf(v2.Texts().OrigArtist());
  facts.Title = v2.Texts().Title();
  facts.Album = v2.Texts().Album();
  facts.TrackNum = v2.Texts().TrackNum();
  facts.Year = TagYear(v2);
  facts.ContentType = FirstOf(v2.Texts().ContentType());
  const TID3ContentFrame* comment = ShownPlainComment(v2);
  if (comment) facts.PlainComment = comment->Text();
  const TID3PictureFrame* cover = FrontCover(v2);
  if (cover) facts.CoverMime = QString::fromLatin1(cover->MIMEType());
  // The tag as far as its first page, or the first bytes of a file without one.
  facts.TagBytes = kTagHeaderSize + (v2.Header().HasTag() ? qint64(v2.TagSize()) : 0);
  if (lastBytes.size() == 128 && lastBytes.startsWith("TAG"))
    facts.ID3v1Tag = lastBytes.toByteArray();
  return facts;
}

void TTagIntake::ReadArtist(TReading& r) {
  const QStringList& lead = r.F.LeadArtists;
  QString artist = FirstOf(lead);
  if (artist.isEmpty()) artist = r.F.OrigArtist;
  if (artist.isEmpty()) {
    const QString v1 = V1Text(r.V1.Artist);
    if (!v1.isEmpty()) {
      artist = v1;
      r.Causes |= mcFallback;
    }
  } else {
    QStringList values;
    for (const QString& value : lead) {
      if (!value.isEmpty()) values << value;
    }
    const QString single = values.join(u'/');
    const QString doubled = values.join(QStringLiteral("//"));
    if (IsArtistException(single))
      artist = single;
    else if (IsArtistException(doubled))
      artist = doubled;
  }
  r.Tags.Artist = artist;
}

void TTagIntake::ReadTitle(TReading& r) {
  QString title = r.F.Title;
  if (title.isEmpty()) {
    const QString v1 = V1Text(r.V1.SongName);
    if (!v1.isEmpty()) {
      title = v1;
      r.Causes |= mcFallback;
    }
    if (title.isEmpty()) {
      title = ExtractTitleFromFileName(r.FileName);
      r.Causes |= mcFallback;
    }
  }
  r.Tags.Title = title;
}

void TTagIntake::MoveFeaturing(TReading& r) {
  if (!FOptions.MovesFeaturingsToComments()) return;
  const QString& title = r.Tags.Title;
  const QString lowered = LowerCaseAZ(title);
  for (const TFeaturingMarker& marker : kFeaturingMarkers) {
    const QString text = QString::fromUtf16(marker.Text);
    const qsizetype at = lowered.indexOf(text);
    if (at < 0) continue;
    QString names = title.mid(at + text.size());
    if (marker.Bracketed && names.endsWith(u')')) names.chop(1);
    r.Featuring = QStringLiteral("Feat. ") + names;
    r.Tags.Title = title.left(at);
    r.Causes |= mcNormalised;
    return;
  }
}

void TTagIntake::ReadTrackNumber(TReading& r) {
  const QString& trackText = r.F.TrackNum;
  const qsizetype slash = trackText.indexOf(u'/');
  if (slash >= 0) r.TrackTotal = std::max(0, trackText.mid(slash + 1).trimmed().toInt());
  QString track = CutAtFirstOf(trackText, {u'\\', u'/', u'.'});
  const bool none = track.isEmpty() || track == u"0";
  if (none && r.V1.AlbumTrack != 0) {
    track = QString::number(r.V1.AlbumTrack);
    r.Causes |= mcFallback;
  }
  if (track.isEmpty() || track == u"0") {
    const QString fromName = ExtractTrackNumberFromFileName(r.FileName);
    if (fromName != u"0" && !FRules.NameDigitsAreOwnName(r.Tags, r.FileName, fromName)) {
      track = fromName;
      r.Causes |= mcFallback;
    }
  }
  if (track.contains(u'/')) {
    track = track.left(track.indexOf(u'/'));
    r.Causes |= mcNormalised;
  }
  if (track.startsWith(u'0') && track.size() > 1) {
    track.remove(0, 1);
    r.Causes |= mcNormalised;
  }
  if (track == u"0") track.clear();
  r.Tags.TrackNumber = track;
}

void TTagIntake::ReadYear(TReading& r) {
  const int y = r.F.Year;
  QString year = y > 0 ? QString::number(y) : QString();
  const QString v1 = V1Text(r.V1.Year);
  // 1899 is what a zero date shows as: a year the ID3v1 tag gives is the better one.
  if ((year.isEmpty() || year == u"1899") && !v1.isEmpty() && v1 != u"0") {
    year = v1;
    r.Causes |= mcFallback;
  }
  if (year == u"0") year.clear();
  r.Tags.Year = year;
}

void TTagIntake::ReadGenre(TReading& r) {
  QString genre = ExpandGenreText(r.F.ContentType);
  const QString suggested = FState.ArtistGenreList.GetGenreByArtist(r.Tags.Artist);
  r.SuggestedGenre = suggested;
  const QString v1 = r.V1.GenreAsString();
  if (genre.isEmpty() && !v1.isEmpty()) {
    genre = v1;
    r.Causes |= mcFallback;
  }
  if (!suggested.isEmpty() && suggested != genre) {
    r.Causes |= mcGenre;
    if (FLog)
      FLog->SetLogText(QStringLiteral("Genre mismatch for ") + r.Tags.Artist +
                       QStringLiteral(" // OLD=") + genre + QStringLiteral(" NEW=") + suggested);
  }
  r.Tags.Genre = genre;
}

void TTagIntake::ReadComment(TReading& r) {
  QString& comment = r.Tags.Comment;
  if (comment.isEmpty()) {
    // Players show the comment without a description; a described one is another program's
    // note, and taking it for the comment would make the fix overwrite the plain one with it.
    comment = r.F.PlainComment;
    const QString v1 = V1Text(r.V1.Comment);
    if (comment.isEmpty() && !v1.isEmpty()) {
      comment = v1;
      r.Causes |= mcFallback;
    }
  }
  // A comment of spaces alone (as some taggers fill the field) is none, and the file needs a fix.
  if (comment.startsWith(QString(28, u' ')) ||
      (comment.isEmpty() && r.V1.Comment.startsWith(QByteArray(28, ' ')))) {
    comment.clear();
    r.Causes |= mcNormalised;
  }
  // A moved featuring joins the comment the file has instead of replacing it; a comment that
  // already ends with it (read again before the title was fixed) takes it once.
  if (!r.Featuring.isEmpty() && !comment.endsWith(r.Featuring))
    comment = comment.isEmpty() ? r.Featuring : comment + QStringLiteral("; ") + r.Featuring;
}

bool TTagIntake::ChangedByCleaning(const TMP3TagData& tags) const {
  for (const QString* value :
       {&tags.Artist, &tags.Title, &tags.AlbumTitle, &tags.Genre, &tags.Comment}) {
    if (FRules.CleanMP3Attribute(*value) != *value) return true;
  }
  return false;
}

void TTagIntake::ReadCoverArt(TReading& r) {
  r.Tags.CoverMime = r.F.CoverMime;
  if (!r.F.CoverMime && FOptions.FlagsEmbeddableCoverArt() &&
      !GetPictureFileName(r.FileName, FLog).isEmpty())
    r.Causes |= mcCoverArt;
}

TMP3FileData* TTagIntake::AddMP3FileToMP3FileDataList(const QString& FileName, bool EnableFind) {
  ReadID3FileBytes(FileName, *FBytes);
  return AddMP3FileFromBytes(*FBytes, EnableFind);
}

TMP3FileData* TTagIntake::AddMP3FileFromBytes(const TID3FileBytes& bytes, bool EnableFind) {
  const QString& FileName = bytes.FileName;
  // A file that exists but cannot be read is an error to report; anything else is no file.
  if (!bytes.Regular && !(bytes.Error && QFileInfo(FileName).isFile())) return nullptr;
  TID3v2& v2 = *FTags.ID3v2;
  if (bytes.Error) throw EGeneralError(CannotOpenText(FileName, bytes.Error));
  // Clears the tag however the intake ends.
  struct TClearer {
    TID3v2& V2;
    ~TClearer() { V2.Clear(); }
  } clearer{v2};
  TID3ByteSource source = bytes.Source();
  v2.Parse(source);
  FLastFacts = CollectReadFacts(v2, bytes.Tail);
  FLastFacts.Audio = AudioAfterTag(bytes, source, v2);
  TFileStamp stamp = bytes.Stamp;
  stamp.DigestLength = std::min(kStampDigestLength, FLastFacts.TagBytes);
  SetStampDigest(stamp, bytes.Head, bytes.Tail);
  return AddMP3FileFromFacts(FileName, stamp, FLastFacts, EnableFind);
}

TMP3FileData* TTagIntake::AddMP3FileFromFacts(const QString& FileName, const TFileStamp& stamp,
                                              const TReadFacts& facts, bool EnableFind) {
  TID3v1& v1 = *FTags.ID3v1;
  v1.Parse(facts.ID3v1Tag);
  struct TClearer {
    TID3v1& V1;
    ~TClearer() { V1.Clear(); }
  } clearer{v1};
  TMP3FileData* entry =
      EnableFind ? FState.MP3FileDataList.GetMP3FileDataFromFileName(FileName) : nullptr;
  std::unique_ptr<TMP3FileData> created;
  if (!entry) {
    created = std::make_unique<TMP3FileData>();
    created->FileName = FileName;
    entry = created.get();
  }
  entry->ReadStamp = stamp;
  entry->Audio = facts.Audio;
  entry->Integrity = {};
  TMP3TagData& tags = entry->MP3TagData;
  TReading r{FileName, v1, facts, tags, 0, QString(), QString()};
  ReadArtist(r);
  ReadTitle(r);
  MoveFeaturing(r);
  // The album before the track: digits that begin it in the file's name are no track number.
  tags.AlbumTitle = facts.Album;
  if (tags.AlbumTitle.isEmpty() && !v1.Album.isEmpty()) {
    tags.AlbumTitle = V1Text(v1.Album);
    r.Causes |= mcFallback;
  }
  ReadTrackNumber(r);
  ReadYear(r);
  ReadGenre(r);
  entry->MyMP3Genre = r.SuggestedGenre;
  entry->TrackTotal = r.TrackTotal;
  ReadComment(r);
  ReadCoverArt(r);
  // What the cleaning rules would change, the fix writes: the row must say it needs one.
  if (ChangedByCleaning(tags)) r.Causes |= mcNormalised;
  ShareTagTexts(tags, FState.SharedTexts);
  FState.SharedTexts.Share(entry->MyMP3Genre);

  entry->ComputedMP3Name = FittedMP3Name(FRules, tags, FileName);
  entry->MismatchCauses = r.Causes;
  if (ExtractFileName(FileName) != entry->ComputedMP3Name) entry->MismatchCauses |= mcName;
  if (created) FState.MP3FileDataList.Add(std::move(created));
  if (FState.AdvancedLibraryEnabled)
    FState.CurrentArtistsAlbumsGenresList.Add(
        ArtistAlbumGenreLine(tags.Artist, tags.AlbumTitle, tags.Genre));
  return entry;
}
