#include "components/AnsiCodePage.h"

#include <iconv.h>

#include <array>
#include <stdexcept>

namespace {

constexpr unsigned char kReplacementByte = '?';

struct TAnsiTables {
  std::array<char16_t, 256> toUnicode{};
  // Indexed by UTF-16 unit; 0 means "not in the code page" (byte 0 is handled separately).
  std::array<unsigned char, 0x10000> fromUnicode{};
};

char16_t DecodeByteWithIconv(iconv_t cd, unsigned char byte) {
  char in = static_cast<char>(byte);
  char16_t out = 0;
  char* inPtr = &in;
  size_t inLeft = 1;
  char* outPtr = reinterpret_cast<char*>(&out);
  size_t outLeft = sizeof(out);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != 0)
    return byte;  // undefined in Windows-1252: Windows passes the value through
  return out;
}

TAnsiTables BuildTables() {
  iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("The Windows-1252 conversion is not available");
  TAnsiTables tables;
  for (int byte = 0; byte < 256; ++byte) {
    const char16_t unit = DecodeByteWithIconv(cd, static_cast<unsigned char>(byte));
    tables.toUnicode[byte] = unit;
    if (byte != 0) tables.fromUnicode[unit] = static_cast<unsigned char>(byte);
  }
  iconv_close(cd);
  return tables;
}

const TAnsiTables& Tables() {
  static const TAnsiTables tables = BuildTables();
  return tables;
}

}  // namespace

QString AnsiToUnicode(QByteArrayView bytes) {
  const TAnsiTables& tables = Tables();
  QString text(bytes.size(), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (qsizetype i = 0; i < bytes.size(); ++i)
    out[i] = tables.toUnicode[static_cast<unsigned char>(bytes[i])];
  return text;
}

QByteArray UnicodeToAnsi(const QString& text) {
  const TAnsiTables& tables = Tables();
  QByteArray bytes(text.size(), Qt::Uninitialized);
  char* out = bytes.data();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    const unsigned char byte = tables.fromUnicode[unit];
    out[i] = static_cast<char>(unit == 0 ? 0 : (byte != 0 ? byte : kReplacementByte));
  }
  return bytes;
}

bool IsAnsiRepresentable(const QString& text) {
  const TAnsiTables& tables = Tables();
  for (const QChar ch : text) {
    if (ch.unicode() != 0 && tables.fromUnicode[ch.unicode()] == 0) return false;
  }
  return true;
}
