#pragma once

#include <QByteArray>
#include <QString>

// Small builders of tag bytes, so tests can state exactly what a file holds.

inline QByteArray SyncSafe(quint32 value) {
  QByteArray bytes(4, '\0');
  for (int i = 3; i >= 0; --i) {
    bytes[i] = static_cast<char>(value & 0x7F);
    value >>= 7;
  }
  return bytes;
}

inline QByteArray BigEndian(quint32 value, int width) {
  QByteArray bytes(width, '\0');
  for (int i = width - 1; i >= 0; --i) {
    bytes[i] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return bytes;
}

// A frame of a 2.2 (3-character ID), 2.3 or 2.4 tag.
inline QByteArray Frame(int major, const QByteArray& id, const QByteArray& body,
                        const QByteArray& flags = QByteArray(2, '\0')) {
  if (major == 2) return id + BigEndian(body.size(), 3) + body;
  const QByteArray size = major == 4 ? SyncSafe(body.size()) : BigEndian(body.size(), 4);
  return id + size + flags + body;
}

// A whole tag: header, the frames, then padding zeros.
inline QByteArray Tag(int major, const QByteArray& frames, int padding = 0, char flags = 0) {
  const QByteArray body = frames + QByteArray(padding, '\0');
  return QByteArray("ID3") + char(major) + char(0) + flags + SyncSafe(body.size()) + body;
}

// MPEG 1 layer III frames at 128 kbit/s and 44.1 kHz: 417 bytes each, silent.
inline QByteArray MpegFrames(int count) {
  QByteArray frame(417, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);
  frame[2] = char(0x90);
  frame[3] = char(0x00);
  QByteArray audio;
  for (int i = 0; i < count; ++i) audio += frame;
  return audio;
}

// An ID3v1.1 block: the fields padded with zeros, then the track and the genre.
inline QByteArray V1Block(const QByteArray& title, const QByteArray& artist,
                          const QByteArray& album, const QByteArray& year,
                          const QByteArray& comment = {}, int track = 0, int genre = 255) {
  auto field = [](const QByteArray& text, int width) {
    return (text + QByteArray(width, '\0')).left(width);
  };
  return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) +
         field(comment, 28) + '\0' + char(track) + char(genre);
}
