/*
 * Sorts update sources into web addresses, absolute local paths and refused text, and derives from
 * a source the bare name its file may be stored under. A source without a query gives the text
 * after its last slash; a web address with a query gives a name only on the registry host, where
 * the registry name becomes a .txt or .csv file, and any other query is refused. A name that is
 * empty of meaning (".", ".."), holds a NUL or still holds a slash is refused, so the result can
 * be joined to a folder without leaving it.
 */
#include "update/SourceName.h"

#include <QUrl>

// StrictMode makes a malformed address invalid instead of repaired, and the host test turns away
// forms that parse but name no server.
bool IsWebUrl(const QString& source) {
  const QUrl url(source, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

TSourceKind SourceKind(const QString& source) {
  // Only an absolute path counts as a file; a relative path is no URL either and so ends as
  // skInvalid.
  if (source.startsWith(u'/')) return skLocalFile;
  if (IsWebUrl(source)) return skWeb;
  return skInvalid;
}

namespace {

// With no slash lastIndexOf gives -1 and the whole text comes back; a trailing slash gives an
// empty name.
QString AfterLastSlash(const QString& source) { return source.mid(source.lastIndexOf(u'/') + 1); }

bool IsSafeName(const QString& name) {
  return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QChar(0));
}

// "?registry=ports&format=txt" gives "ports.txt"; "?registry=ports" gives "ports.csv"; no marker
// gives an empty name.
QString RegistryFileName(const QString& source) {
  const QString marker = QStringLiteral("?registry=");
  const qsizetype at = source.indexOf(marker);
  if (at < 0) return QString();
  const QString rest = source.mid(at + marker.size());
  if (source.contains(QStringLiteral("&format=txt")))
    return rest.left(rest.indexOf(u'&')) + QStringLiteral(".txt");
  return rest + QStringLiteral(".csv");
}

}  // namespace

QString FileNameFromSource(const QString& source, bool* invalid) {
  if (invalid) *invalid = false;
  QString name;
  bool refused = false;
  switch (SourceKind(source)) {
    case skLocalFile:
      name = AfterLastSlash(source);
      break;
    case skWeb:
      if (!source.contains(u'?'))
        name = AfterLastSlash(source);
      else if (QUrl(source).host().compare(QLatin1String(kStandardsRegistryHost),
                                           Qt::CaseInsensitive) == 0)
        name = RegistryFileName(source);
      else
        refused = true;
      break;
    case skInvalid:
      refused = true;
      break;
  }
  // A name that would leave the data folder is no name at all.
  if (!refused && !name.isEmpty() && (!IsSafeName(name) || name.contains(u'/'))) refused = true;
  // An empty name from an accepted source leaves invalid false, so a caller can tell "no name"
  // from "refused".
  if (invalid) *invalid = refused;
  return refused ? QString() : name;
}

// Unlike FileNameFromSource, a query is not refused: whatever follows the last slash is kept if it
// passes IsSafeName.
QString InstallerNameFromSource(const QString& source) {
  if (SourceKind(source) == skInvalid) return QString();
  const QString name = AfterLastSlash(source);
  return IsSafeName(name) ? name : QString();
}

QString InvalidSourceText(const QString& source) {
  return u'"' + source + QStringLiteral("\" is an invalid source.");
}
