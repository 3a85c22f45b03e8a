#include "editing/FixFrames.h"

#include "catalogue/MP3FileData.h"
#include "components/AnsiCodePage.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3Tables.h"
#include "id3/ID3v1.h"
#include "id3/ID3v2.h"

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
  TID3Frame* firstComment = tag.FindFirstFrame(fiComment);
  const int position = firstComment ? firstComment->Index() : -1;
  TID3ContentFrame* plain = nullptr;
  for (TID3Frame* f = firstComment; f;) {
    TID3Frame* next = tag.FindNextFrame(fiComment, f);
    auto* comment = dynamic_cast<TID3ContentFrame*>(f);
    if (comment && comment->Description().isEmpty()) {
      if (plain)
        tag.Frames().Delete(comment);
      else
        plain = comment;
    }
    f = next;
  }
  // No comment is written empty; the described ones stay.
  if (text.isEmpty()) {
    if (plain) tag.Frames().Delete(plain);
    return;
  }
  if (!plain) plain = dynamic_cast<TID3ContentFrame*>(tag.AddFrame(fiComment));
  if (!plain) return;
  plain->SetText(text);
  if (position >= 0) plain->SetIndex(position);
}

void WriteCommonValues(TID3v1& v1, TID3v2& v2, const QString& title, const QString& track,
                       const QString& album, const QString& year, const QString& genre) {
  v1.SongName = UnicodeToAnsi(title);
  v2.Texts().SetTitle(title);
  bool trackOk = false;
  const int number = QString(track).remove(u' ').toInt(&trackOk);
  v1.AlbumTrack = static_cast<quint8>(trackOk ? number & 0xFF : 0);
  // No track is no frame: a written "0" shows as track 0 in every player.
  if (QString(track).remove(u' ').isEmpty() || (trackOk && number == 0))
    RemoveAllFramesByID(v2, fiTrackNum);
  else
    v2.Texts().SetTrackNum(TrackWithTotal(v2.Texts().TrackNum(), track));
  v1.Album = UnicodeToAnsi(album);
  v2.Texts().SetAlbum(album);
  v1.Year = UnicodeToAnsi(year);
  SetRecordingYear(v2, year);
  v1.SetGenreAsString(genre);
  SetFirstGenre(v2, genre);
}

void SetFirstGenre(TID3v2& tag, const QString& genre) {
  QStringList genres = tag.Texts().ContentType();
  // A value that already shows as the genre ("17", "(17)Rock") stays as it is written: other
  // readers see more in it than the name alone.
  if (!genres.isEmpty() && ExpandGenreText(genres.first()) == genre) return;
  SetFirstOfList(genres, genre);
  tag.Texts().SetContentType(genres);
}

void SetLeadArtists(TID3v2& tag, const QString& artist, const QStringList& pieces) {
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
