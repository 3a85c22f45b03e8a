#pragma once

#include "audio/AudioBytes.h"

#include <QByteArrayView>

// Where a file's audio lies between the tags in front of it and those behind it.
struct TAudioSpan {
  qint64 Start = 0;
  qint64 End = 0;
  // The ID3v1 tags at the end, and where the frontmost of them begins.
  int ID3v1Tags = 0;
  qint64 FirstID3v1At = -1;
};

// The bytes an ID3v2 tag takes (header, frames, padding and footer) when bytes open with one,
// else 0. bytes holds at least its first 10 bytes.
qint64 ID3v2TagSize(QByteArrayView bytes);

// The ID3v2 tags in front are skipped, and behind the audio the ID3v1 tags, an extended TAG+
// block, APE tags, Lyrics3 blocks and an appended ID3v2 tag, in whatever order they come.
TAudioSpan FindAudioSpan(TAudioWindow& window);
