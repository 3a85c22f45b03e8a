/*
 * Turns transfer figures into the text the dialogs show: byte counts in a fixed or automatic unit,
 * rounded percentages, hh:nn:ss durations and the "done of total" line. SetTransferTimes writes
 * the two times into a TTransferFields; the other functions only compute text from their
 * arguments. PrintableText prepares network text for display by dropping characters that would
 * disturb it.
 */
#include "update/TransferText.h"

#include "update/TransferFields.h"

#include <QLocale>

namespace {

// A default QLocale follows the user's settings, so 1234567 shows with that locale's thousands
// separator.
QString Amount(qint64 count, const char* suffix) {
  return QLocale().toString(count) + QLatin1Char(' ') + QLatin1String(suffix);
}

// Whole units, but never "0" for a count that is not zero.
QString InUnit(qint64 bytes, qint64 unitSize, const char* suffix) {
  if (bytes == 0) return Amount(0, suffix);
  // In KB, 500 bytes gives "1 KB", 1536 gives "1 KB" (remainder dropped), 0 gives "0 KB".
  return Amount(bytes < unitSize ? 1 : bytes / unitSize, suffix);
}

constexpr qint64 kKilo = 1024;
constexpr qint64 kMega = kKilo * 1024;
constexpr qint64 kGiga = kMega * 1024;

}  // namespace

QString FormatFileSize(qint64 bytes, TKelAppUpdateFileSizeUnit unit) {
  switch (unit) {
    case fsuBytes:
      return Amount(bytes, "B");
    case fsuKiloBytes:
      return InUnit(bytes, kKilo, "KB");
    case fsuMegaBytes:
      return InUnit(bytes, kMega, "MB");
    case fsuGigaBytes:
      return InUnit(bytes, kGiga, "GB");
    case fsuAuto:
      break;
  }
  // The strict comparisons keep exactly 1024 bytes in bytes; 1536 bytes gives "1 KB".
  if (bytes > kGiga) return Amount(bytes / kGiga, "GB");
  if (bytes > kMega) return Amount(bytes / kMega, "MB");
  if (bytes > kKilo) return Amount(bytes / kKilo, "KB");
  return Amount(bytes, "B");
}

// A maximum of zero or below gives 0, so an unknown total never divides by zero.
qint64 PercentOf(qint64 position, qint64 maximum) {
  if (maximum <= 0) return 0;
  // Exact in integers: 100 * position / maximum with the remainder deciding the rounding.
  const qint64 scaled = position * 100;
  qint64 whole = scaled / maximum;
  const qint64 twice = 2 * (scaled % maximum);
  // 3 of 8: scaled 300, whole 37, remainder 4, twice 8 equals the maximum and 37 is odd, so 38; 1
  // of 8 gives 12, already even.
  if (twice > maximum || (twice == maximum && whole % 2 != 0)) ++whole;
  return whole;
}

QString LongTimeText(qint64 seconds) {
  if (seconds < 0) seconds = 0;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TransferText(qint64 done, qint64 total, TKelAppUpdateFileSizeUnit unit) {
  QString text = FormatFileSize(done, unit) + QStringLiteral(" of ") + FormatFileSize(total, unit);
  if (total > 0) text += QStringLiteral(" (%1%)").arg(PercentOf(done, total));
  return text;
}

void SetTransferTimes(TTransferFields& fields, qint64 seconds, qint64 done, qint64 total) {
  fields.ElapsedTime = LongTimeText(seconds);
  // Remaining is elapsed times bytes left over bytes done: 10 s for 250 of 1000 bytes gives 30 s;
  // done above total clamps to zero.
  if (done > 0) fields.RemainingTime = LongTimeText(seconds * qMax<qint64>(0, total - done) / done);
}

QString PrintableText(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    // Bidirectional embeddings, overrides and isolates would turn what follows around.
    const bool bidi =
        (c >= QChar(0x202A) && c <= QChar(0x202E)) || (c >= QChar(0x2066) && c <= QChar(0x2069));
    if (bidi) continue;
    // Other_Control covers C0, DEL and C1, so a carriage return is dropped while newline and tab
    // stay.
    if (c.category() != QChar::Other_Control || c == u'\n' || c == u'\t') shown += c;
  }
  return shown;
}
