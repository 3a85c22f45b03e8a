#include "components/KelTextFile.h"

#include "components/AnsiCodePage.h"

#include <QStringDecoder>

QString DecodeTextFile(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringConverter::Utf16LE);
    return decoder(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(QStringConverter::Utf16BE);
    return decoder(bytes.mid(2));
  }
  return AnsiToUnicode(bytes);
}

namespace {

// The length of the valid UTF-8 sequence at p (1 to 4 bytes), or 0 when none starts there:
// no overlong forms, no surrogates, nothing above U+10FFFF.
int Utf8SequenceLength(const uchar* p, qsizetype left) {
  const uchar lead = p[0];
  if (lead < 0x80) return 1;
  int length = 0;
  uchar low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < length || p[1] < low || p[1] > high) return 0;
  for (int i = 2; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

QString DecodePlaylistText(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return DecodeTextFile(bytes);
  const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  QString text;
  text.reserve(bytes.size() - start);
  qsizetype run = start;  // where the current stretch of valid UTF-8 began
  qsizetype i = start;
  while (i < bytes.size()) {
    const int length = Utf8SequenceLength(data + i, bytes.size() - i);
    if (length > 0) {
      i += length;
      continue;
    }
    text += QString::fromUtf8(bytes.constData() + run, i - run);
    text += AnsiToUnicode(QByteArrayView(bytes.constData() + i, 1));
    run = ++i;
  }
  text += QString::fromUtf8(bytes.constData() + run, i - run);
  return text;
}

QStringList SplitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines << text.mid(start, i - start);
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines << text.mid(start);
  return lines;
}
