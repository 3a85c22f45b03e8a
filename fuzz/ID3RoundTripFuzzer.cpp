// Round trip of a tag through its rendering: whatever the reader makes of arbitrary bytes, once
// the tag is tidied the way a commit tidies it (empty frames removed, invalid values corrected,
// duplicates dropped), rendering it and reading the rendering back must give the same frames
// and the same common values. Then the values a fix sets must read back the same way.
#include "components/GeneralError.h"
#include "editing/FixFrames.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v2.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

[[noreturn]] void Fail(const char* what, const QStringList& expected = {},
                       const QStringList& actual = {}) {
  std::fprintf(stderr, "round trip: %s\n", what);
  if (!expected.isEmpty() || !actual.isEmpty()) {
    std::fprintf(stderr, "before (- not read back):\n");
    for (const QString& line : expected)
      std::fprintf(stderr, "%s %s\n", actual.contains(line) ? " " : "-", qPrintable(line));
    std::fprintf(stderr, "read back (+ not there before):\n");
    for (const QString& line : actual)
      std::fprintf(stderr, "%s %s\n", expected.contains(line) ? " " : "+", qPrintable(line));
  }
  __builtin_trap();
}

void Require(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// Shows control characters and non-ASCII units as escapes, so a failure report can be read.
QString Shown(const QString& text) {
  QString shown;
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
      shown += c;
    else
      shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
  }
  return u'"' + shown + u'"';
}

QString Shown(const QStringList& list) {
  QStringList items;
  for (const QString& item : list) items << Shown(item);
  return u'[' + items.join(u',') + u']';
}

// Only frames the written version holds are rendered, and the others are dropped on purpose,
// unless they are written back as they were read (a 2.3 year frame in a 2.4 tag, say).
bool Written(const TID3Frame& frame, TID3Version version) {
  const qsizetype nameLength = version == ive2_2 ? 3 : 4;
  return frame.SupportsVersion(version) ||
         (frame.Pristine() && !frame.Undecoded() && frame.FrameName().size() == nameLength);
}

template <class T>
T* FirstWritten(const TID3v2& tag, TID3FrameID id, bool onlyWritten) {
  const TID3Version version = tag.WriteVersion();
  for (int i = 0; i < tag.Frames().Count(); ++i) {
    TID3Frame* frame = tag.Frames().Frames(i);
    if (frame->FrameID() != id || (onlyWritten && !Written(*frame, version))) continue;
    return dynamic_cast<T*>(frame);
  }
  return nullptr;
}

// The values of a text frame as the version keeps them: 2.4 keeps each value, the older
// versions one text with the values joined by "/".
QStringList TextValues(const TID3TextFrame* frame, TID3Version version) {
  if (!frame) return {QStringLiteral("<none>")};
  const QStringList values = QStringList(frame->Text()) + frame->MoreValues();
  return version == ive2_4 ? values : QStringList(values.join(u'/'));
}

// An empty item of a list carries no name; where it sits between separators is not kept.
QStringList Names(const TID3SimpleListFrame* frame) {
  if (!frame) return {QStringLiteral("<none>")};
  QStringList names;
  for (const QString& item : frame->List())
    if (!item.isEmpty()) names << item;
  return names;
}

// What the round trip has to keep, one line per item so that a failure shows the difference.
QStringList Snapshot(const TID3v2& tag, bool onlyWritten) {
  const TID3Version version = tag.WriteVersion();
  QStringList lines;
  lines << QStringLiteral("version %1").arg(int(version));
  for (int i = 0; i < tag.Frames().Count(); ++i) {
    const TID3Frame* frame = tag.Frames().Frames(i);
    if (onlyWritten && !Written(*frame, version)) continue;
    lines
        << QStringLiteral("frame %1 %2").arg(int(frame->FrameID())).arg(Shown(frame->FrameName()));
  }
  for (TID3FrameID id : {fiTitle, fiAlbum, fiTrackNum}) {
    lines << QStringLiteral("text %1 %2")
                 .arg(
                     FrameIDText(id, 4),
                     Shown(TextValues(FirstWritten<TID3TextFrame>(tag, id, onlyWritten), version)));
  }
  for (TID3FrameID id : {fiLeadArtist, fiContentType}) {
    lines << QStringLiteral("list %1 %2")
                 .arg(FrameIDText(id, 4),
                      Shown(Names(FirstWritten<TID3SimpleListFrame>(tag, id, onlyWritten))));
  }
  if (auto* year = FirstWritten<TID3NumberFrame>(tag, fiYear, onlyWritten))
    lines << QStringLiteral("year %1").arg(year->Value());
  // An invalid time is written as the zero date and reads back as that date: compare the text.
  if (auto* time = FirstWritten<TID3TimestampFrame>(tag, fiRecordingTime, onlyWritten))
    lines << QStringLiteral("recording time %1").arg(Shown(time->Text()));
  for (int i = 0; i < tag.Frames().Count(); ++i) {
    const TID3Frame* frame = tag.Frames().Frames(i);
    if (onlyWritten && !Written(*frame, version)) continue;
    if (auto* comment = dynamic_cast<const TID3ContentFrame*>(frame);
        comment && frame->FrameID() == fiComment) {
      lines << QStringLiteral("comment %1 %2 %3")
                   .arg(Shown(QString::fromLatin1(comment->Language())),
                        Shown(comment->Description()), Shown(comment->Text()));
    } else if (auto* user = dynamic_cast<const TID3UserFrame*>(frame);
               user && frame->FrameID() == fiUserText) {
      const QStringList values =
          version == ive2_4 ? user->Values() : QStringList(user->Values().join(u'/'));
      lines << QStringLiteral("user text %1 %2").arg(Shown(user->Description()), Shown(values));
    }
  }
  return lines;
}

// Tidies the tag as a commit does before it writes.
void Tidy(TID3v2& tag) {
  tag.Frames().RemoveEmptyFrames();
  tag.Frames().CheckFrames(heAutoCorrect);
}

// The tag as a file would hold it: the header's size is the size of what is rendered.
QByteArray Render(TID3v2& tag) {
  const QByteArray first = tag.RenderTag();
  tag.Header().SetSize(static_cast<quint32>(first.size() - 10));
  const QByteArray rendered = tag.RenderTag();
  Require(rendered.size() == first.size(), "rendering the same tag twice gave different sizes");
  return rendered;
}

// Renders a tidied tag and reads it back; the reading must keep what the tag held.
void RoundTrip(TID3v2& tag, TID3v2& reread, const char* what) {
  QByteArray rendered;
  try {
    rendered = Render(tag);
  } catch (const EGeneralError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    Fail("a tidied tag could not be rendered");
  }
  try {
    reread.ReadTagFromBytes(rendered);
  } catch (const EGeneralError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    Fail("the rendered tag could not be read");
  }
  const QStringList expected = Snapshot(tag, true);
  const QStringList actual = Snapshot(reread, false);
  if (!reread.TagReadCompletely() || expected != actual) {
    std::fprintf(stderr, "rendered: %s\n", rendered.toHex(' ').constData());
    Fail(reread.TagReadCompletely() ? what : "the rendered tag was not read completely", expected,
         actual);
  }
}

const QByteArray kPicture("\x89PNG\r\n\x1a\n\xFF\x00\xFF\xE0 picture \xFF", 23);

// Sets the values a fix sets, the way the fix sets them, and checks that they read back.
void FixAndCheck(TID3v2& tag, bool unicode) {
  const QString title = unicode ? QStringLiteral("Tītle \u2603") : QStringLiteral("Title");
  const QStringList artists = {
      QStringLiteral("First Artist"),
      unicode ? QStringLiteral("Zweite K\u00fcnstlerin \u0100") : QStringLiteral("Second Artist")};
  const QString album = QStringLiteral("Album");
  const QString comment = unicode ? QStringLiteral("Comment \u20ac") : QStringLiteral("Comment");
  try {
    ConvertFramesToWriteVersion(tag);
    tag.Texts().SetTitle(title);
    tag.Texts().SetLeadArtist(artists);
    tag.Texts().SetTrackNum(QStringLiteral("3/10"));
    tag.Texts().SetAlbum(album);
    QStringList genres = tag.Texts().ContentType();
    if (genres.isEmpty())
      genres << QStringLiteral("Rock");
    else
      genres[0] = QStringLiteral("Rock");
    tag.Texts().SetContentType(genres);
    SetRecordingYear(tag, QStringLiteral("1999"));
    SetPlainComment(tag, comment);
    tag.Images().SetPicture(ptCoverFront, kPicture, QStringLiteral("image/png"));
    Tidy(tag);
  } catch (const EGeneralError&) {
    // Refusing a value (a frame the tag may not hold twice) is fine.
    return;
  }

  TID3v2 reread;
  RoundTrip(tag, reread, "the fixed tag did not read back as it was");

  const TID3Version version = reread.WriteVersion();
  Require(reread.Texts().Title().startsWith(title), "title");
  Require(reread.Texts().Album().startsWith(album), "album");
  Require(reread.Texts().TrackNum().startsWith(QStringLiteral("3/10")), "track");
  if (version == ive2_4) {
    Require(reread.Texts().Title() == title, "title");
    Require(reread.Texts().Album() == album, "album");
  }
  Require(Names(FindFrameOf<TID3SimpleListFrame>(&reread, fiLeadArtist)) == artists,
          "lead artists");
  Require(Names(FindFrameOf<TID3SimpleListFrame>(&reread, fiContentType)).value(0) == u"Rock",
          "content type");
  if (version == ive2_4) {
    auto* time = FindFrameOf<TID3TimestampFrame>(&reread, fiRecordingTime);
    Require(time && time->Value().date().year() == 1999, "recording time");
  } else {
    Require(reread.Texts().Year() == 1999, "year");
  }
  const TID3ContentFrame* plain = nullptr;
  for (const TID3Frame* f = reread.FindNextFrame(fiComment, nullptr); f && !plain;
       f = reread.FindNextFrame(fiComment, f)) {
    auto* c = dynamic_cast<const TID3ContentFrame*>(f);
    if (c && c->Description().isEmpty()) plain = c;
  }
  Require(plain && plain->Text() == comment, "comment");
  Require(reread.Images().Picture(ptCoverFront) == kPicture, "picture");
  Require(reread.Images().PictureMIMEType(ptCoverFront) == u"image/png", "picture type");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The last byte picks a version to convert to first, if any; it usually lies in the audio
  // or the padding, where it changes nothing else.
  const int choice = size > 0 ? data[size - 1] % 4 : 0;
  TID3v2 tag;
  try {
    tag.ReadTagFromBytes(bytes);
    if (choice > 0) tag.SetVersion(static_cast<TID3Version>(choice));
    Tidy(tag);
  } catch (const EGeneralError&) {
    // A tag the reader or the conversion refuses has nothing to round-trip.
    return 0;
  }
  TID3v2 reread;
  RoundTrip(tag, reread, "the tag did not read back as it was");
  FixAndCheck(tag, size % 2 == 1);
  return 0;
}
