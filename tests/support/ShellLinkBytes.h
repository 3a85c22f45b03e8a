#pragma once

#include <QByteArray>
#include <QtEndian>

inline QByteArray LinkU32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// A link with an item-ID list and a LinkInfo block holding a local base path and a suffix.
inline QByteArray MakeLink(const QByteArray& base, const QByteArray& suffix) {
  QByteArray header = LinkU32(0x4C) + QByteArray(16, '\x01') + LinkU32(0x1 | 0x2);
  header += QByteArray(0x4C - header.size(), '\0');
  const QByteArray idList = QByteArray("\x04\x00", 2) + QByteArray(4, '\x07');
  const quint32 headerSize = 28;
  const QByteArray volume = LinkU32(16) + QByteArray(12, '\0');
  const quint32 baseOffset = headerSize + volume.size();
  const quint32 suffixOffset = baseOffset + base.size() + 1;
  QByteArray info = LinkU32(0) + LinkU32(headerSize) + LinkU32(1) + LinkU32(headerSize) +
                    LinkU32(baseOffset) + LinkU32(0) + LinkU32(suffixOffset) + volume + base + '\0' +
                    suffix + '\0';
  info.replace(0, 4, LinkU32(info.size()));
  return header + idList + info;
}
