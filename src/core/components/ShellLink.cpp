#include "components/ShellLink.h"

#include "components/AnsiCodePage.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr quint32 kHeaderSize = 0x4C;
constexpr quint32 kHasLinkTargetIDList = 0x1;
constexpr quint32 kHasLinkInfo = 0x2;
constexpr quint32 kVolumeIDAndLocalBasePath = 0x1;

quint32 U32(const QByteArray& data, qsizetype at) {
  return at + 4 <= data.size() ? qFromLittleEndian<quint32>(data.constData() + at) : 0;
}

quint16 U16(const QByteArray& data, qsizetype at) {
  return at + 2 <= data.size() ? qFromLittleEndian<quint16>(data.constData() + at) : 0;
}

// A zero-terminated ANSI string at an offset inside data, or nothing.
QString AnsiAt(const QByteArray& data, qsizetype at) {
  if (at <= 0 || at >= data.size()) return QString();
  const qsizetype end = data.indexOf('\0', at);
  return AnsiToUnicode(data.mid(at, (end < 0 ? data.size() : end) - at));
}

}  // namespace

QString ReadShellLinkTarget(const QString& linkFileName) {
  QFile file(linkFileName);
  if (!file.open(QIODevice::ReadOnly)) return linkFileName;
  const QByteArray data = file.read(1 << 20);
  if (U32(data, 0) != kHeaderSize) return linkFileName;
  const quint32 flags = U32(data, 20);
  qsizetype at = kHeaderSize;
  if (flags & kHasLinkTargetIDList) at += 2 + U16(data, at);
  if (!(flags & kHasLinkInfo) || at + 28 > data.size()) return linkFileName;
  const QByteArray info = data.mid(at, U32(data, at));
  if (!(U32(info, 8) & kVolumeIDAndLocalBasePath)) return linkFileName;
  const QString base = AnsiAt(info, U32(info, 16));
  if (base.isEmpty()) return linkFileName;
  QString target = base + AnsiAt(info, U32(info, 24));
  target.replace(u'\\', u'/');
  return target;
}
