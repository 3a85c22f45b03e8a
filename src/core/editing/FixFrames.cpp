#include "editing/FixFrames.h"

#include "catalogue/MP3FileData.h"
#include "catalogue/TagIntake.h"
#include "components/AnsiCodePage.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3Tables.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QDateTime kZeroDate = TagDateTime(QDate(1899, 12, 30));

}  // namespace

QDateTime ChangeYear(const QDateTime& ADateTime, int NewYear) {
  const QDate date = (ADateTime.isValid() ? ADateTime : kZeroDate).date();
  if (NewYear >= 1 && NewYear <= 9999) {
    QDate changed(NewYear, date.month(), date.day());
    if (!changed.isValid()) changed = QDate(NewYear, date.month(), 28);
    return TagDateTime(changed);
  }
  // Outside the calendar the year is approximated on the day-number scale.
  const double r = std::round(std::trunc(NewYear * 365.2422454 - 693593) +
                              (date.month() - 1) * 30.436853783333333);
  return TagDateTime(kZeroDate.date().addDays(qint64(date.day() + r - 1)));
}

void RemoveAllFramesByID(TID3Controller& AController, TID3FrameID FrameID) {
  const int count = AController.GetFrameCountFor(FrameID);
  for (int i = 0; i < count; ++i) {
    if (TID3Frame* frame = AController.FindFirstFrame(FrameID)) AController.Frames().Delete(frame);
  }
}

void SetFirstOfList(QStringList& Strings, const QString& S) {
  // An empty value starts no list: a frame holding only an empty value is no frame.
  if (Strings.isEmpty()) {
    if (!S.isEmpty()) Strings << S;
  } else {
    Strings[0] = S;
  }
}

void ConvertFramesToWriteVersion(TID3v2& tag) { tag.Frames().ChangeToVersion(tag.WriteVersion()); }

void SetRecordingYear(TID3v2& tag, const QString& year) {
  const int number = year.toInt();
  if (number <= 0) {
    RemoveAllFramesByID(tag, fiRecordingTime);
    return;
  }
  if (tag.WriteVersion() != ive2_4) {
    tag.Texts().SetYear(quint32(number));
    return;
  }
  auto* frame = FindFrameOf<TID3TimestampFrame>(&tag, fiRecordingTime);
  if (!frame) frame = dynamic_cast<TID3TimestampFrame*>(tag.AddFrame(fiRecordingTime));
  if (!frame) return;
  const QDateTime old = frame->Value();
  if (!old.isValid()) {
    frame->SetValue(TagDateTime(QDate(number, 1, 1)), TID3TimestampFrame::tpYear);
  } else if (old.date().year() != number) {
    frame->SetValue(TagDateTime(ChangeYear(old, number).date(), old.time()), frame->Precision());
  }
}

QString TrackWithTotal(const QString& oldTrack, const QString& number) {
  const qsizetype slash = oldTrack.indexOf(u'/');
  if (number.isEmpty() || number == u"0" || slash < 0) return number;
  const QString total = oldTrack.mid(slash + 1).trimmed();
  return total.isEmpty() ? number : number + u'/' + total;
}

void SetPlainComment(TID3v2& tag, const QString& text) {
  // Only the comment the list shows is the one the command sets; comments in other languages
  // and another program's empty ones stay as they are.
  TID3ContentFrame* plain = ShownPlainComment(tag);
  if (plain && plain->Text() == text) return;
  // No comment is written empty; the described ones stay.
  if (text.isEmpty()) {
    if (plain) tag.Frames().Delete(plain);
    return;
  }
  TID3Frame* firstComment = tag.FindFirstFrame(fiComment);
  const int position = firstComment ? firstComment->Index() : -1;
  if (!plain) plain = dynamic_cast<TID3ContentFrame*>(tag.AddFrame(fiComment));
  if (!plain) return;
  plain->SetText(text);
  if (position >= 0) plain->SetIndex(position);
}

void WriteTitle(TID3v1& v1, TID3v2& v2, const QString& title) {
  v1.SongName = UnicodeToAnsi(title);
  v2.Texts().SetTitle(title);
}

void WriteTrack(TID3v1& v1, TID3v2& v2, const QString& track) {
  bool trackOk = false;
  const int number = QString(track).remove(u' ').toInt(&trackOk);
  v1.AlbumTrack = static_cast<quint8>(trackOk ? number & 0xFF : 0);
  // No track is no frame: a written "0" shows as track 0 in every player.
  if (QString(track).remove(u' ').isEmpty() || (trackOk && number == 0))
    RemoveAllFramesByID(v2, fiTrackNum);
  else
    v2.Texts().SetTrackNum(TrackWithTotal(v2.Texts().TrackNum(), track));
}

void WriteAlbum(TID3v1& v1, TID3v2& v2, const QString& album) {
  v1.Album = UnicodeToAnsi(album);
  v2.Texts().SetAlbum(album);
}

void WriteYear(TID3v1& v1, TID3v2& v2, const QString& year) {
  v1.Year = UnicodeToAnsi(year);
  SetRecordingYear(v2, year);
}

void WriteGenre(TID3v1& v1, TID3v2& v2, const QString& genre) {
  v1.SetGenreAsString(genre);
  SetFirstGenre(v2, genre);
}

void WriteCommonValues(TID3v1& v1, TID3v2& v2, const QString& title, const QString& track,
                       const QString& album, const QString& year, const QString& genre) {
  WriteTitle(v1, v2, title);
  WriteTrack(v1, v2, track);
  WriteAlbum(v1, v2, album);
  WriteYear(v1, v2, year);
  WriteGenre(v1, v2, genre);
}

namespace {

// "(4)(9)", the older versions' way of giving several genres, as one value per reference.
QStringList SplitGenreReferences(const QString& value) {
  static const QRegularExpression references(QStringLiteral("^(\\(\\d{1,3}\\)){2,}$"));
  if (!references.match(value).hasMatch()) return {value};
  QStringList parts;
  for (qsizetype at = 0; at < value.size();) {
    const qsizetype close = value.indexOf(u')', at);
    parts << value.mid(at, close + 1 - at);
    at = close + 1;
  }
  return parts;
}

}  // namespace

void SetFirstGenre(TID3v2& tag, const QString& genre) {
  QStringList genres = tag.Texts().ContentType();
  // A value that already shows as the genre ("17", "(17)Rock") stays as it is written: other
  // readers see more in it than the name alone.
  if (!genres.isEmpty() && ExpandGenreText(genres.first()) == genre) return;
  // Of several references another genre replaces the first; the others stay.
  if (!genres.isEmpty()) genres = SplitGenreReferences(genres.takeFirst()) + genres;
  SetFirstOfList(genres, genre);
  tag.Texts().SetContentType(genres);
}

void SetLeadArtists(TID3v2& tag, const QString& artist, const QStringList& pieces) {
  // Version 2.4 keeps the artists apart with zeros: the lead artist is the first value whole,
  // whatever "/" it holds.
  if (pieces.isEmpty() && tag.WriteVersion() == ive2_4) {
    auto* frame = FindFrameOf<TID3SimpleListFrame>(&tag, fiLeadArtist);
    QStringList values = frame ? frame->Values() : QStringList();
    SetFirstOfList(values, artist);
    if (frame)
      frame->SetValues(values);
    else if (!values.isEmpty())
      tag.Texts().SetLeadArtist(values);
    return;
  }
  QStringList lead = tag.Texts().LeadArtist();
  if (pieces.isEmpty()) {
    SetFirstOfList(lead, artist);
  } else {
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i < lead.size())
        lead[i] = pieces[i];
      else
        lead << pieces[i];
    }
  }
  tag.Texts().SetLeadArtist(lead);
}

void SeedNewID3v2(TID3v2& tag, const TMP3TagData& shown) {
  if (tag.Header().HasTag() || tag.FrameCount() > 0) return;
  if (!shown.Artist.isEmpty()) SetLeadArtists(tag, shown.Artist, {});
  if (!shown.Title.isEmpty()) tag.Texts().SetTitle(shown.Title);
  if (!shown.AlbumTitle.isEmpty()) tag.Texts().SetAlbum(shown.AlbumTitle);
  if (!shown.TrackNumber.isEmpty() && shown.TrackNumber != u"0")
    tag.Texts().SetTrackNum(shown.TrackNumber);
  SetRecordingYear(tag, shown.Year);
  if (!shown.Genre.isEmpty()) tag.Texts().SetContentType({shown.Genre});
  SetPlainComment(tag, shown.Comment);
}
