#include "components/KelBreakApart.h"

void TKelBreakApart::BreakApart() {
  StringList = Split(BaseString, BreakString, AllowEmptyString, CaseSensitive);
}

void TKelBreakApart::ReverseBreakApart() {
  BaseString = Join(StringList, BreakString, AllowEmptyString);
}

QStringList TKelBreakApart::Split(const QString& text, const QString& separator,
                                  bool allowEmptyString, bool caseSensitive) {
  QStringList pieces;
  auto keep = [&](QString piece) {
    if (allowEmptyString || !piece.isEmpty()) pieces.append(std::move(piece));
  };
  if (separator.isEmpty()) {
    keep(text);
    return pieces;
  }
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  qsizetype start = 0;
  for (qsizetype hit = text.indexOf(separator, 0, cs); hit >= 0;
       hit = text.indexOf(separator, start, cs)) {
    keep(text.mid(start, hit - start));
    start = hit + separator.size();
  }
  keep(text.mid(start));
  return pieces;
}

QString TKelBreakApart::Join(const QStringList& pieces, const QString& separator,
                             bool allowEmptyString) {
  QString joined;
  bool first = true;
  for (const QString& piece : pieces) {
    if (piece.isEmpty() && !allowEmptyString) continue;
    if (!first) joined += separator;
    joined += piece;
    first = false;
  }
  return joined;
}
