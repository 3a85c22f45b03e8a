#pragma once

#include <QByteArrayView>

// Most tags fit; a cover of a few hundred kilobytes takes a second read by the tag reader.
inline constexpr qint64 kFirstTagRead = 262144;
// The bytes of an MPEG frame header, looked at right after a tag's claimed end.
inline constexpr qint64 kAudioLook = 10;
// The bytes after a tag that the reads take in with it: where the audio begins, and enough of
// the audio's start for a scan to tell what it is, without a request of its own.
inline constexpr qint64 kAudioAfterTag = 4096;

// Which bytes of a file reading its ID3v2 tag takes, told from the file's first bytes: the
// header and the tag, bounded by the file and by kFirstTagRead, with kAudioAfterTag bytes after it.
// A scan needs of a picture only its MIME type and picture type, which its first bytes hold,
// so the data of one large picture that the first bytes show to lie ahead is left out: the
// reads then stop a little way into its body and go on where its body ends.
struct TID3TagReads {
  // The bytes from the start of the file on.
  qint64 StartLength = 0;
  // Bytes further on; none when the start takes in the tag.
  qint64 LaterAt = 0;
  qint64 LaterLength = 0;
};

TID3TagReads ID3TagReads(QByteArrayView start, qint64 fileSize);
