#include "options/Proxy.h"

#include "components/KelCommonUnit.h"

TSystemProxy ProxyFromServerText(const QString& serverText, const QString& protocol) {
  QString name = protocol.toLower();
  if (name != u"http" && name != u"https" && name != u"ftp" && name != u"socks") name = QStringLiteral("http");
  TSystemProxy proxy;
  QString text = serverText;
  const QString key = name + u'=';
  if (PosOfMarker(text, key) >= 0) {
    text = TextAfterMarker(text, key);
    text = text.contains(u' ') ? TextBeforeMarker(text, QStringLiteral(" ")) : TextBeforeMarker(text, QStringLiteral(";"));
  }
  const qsizetype colon = text.indexOf(u':');
  if (colon < 0) return proxy;
  proxy.Address = text.left(colon);
  bool ok = false;
  const int port = text.mid(colon + 1).toInt(&ok);
  proxy.Port = ok ? port : 0;
  return proxy;
}

TSystemProxy SystemProxy(const QString& protocol) {
  QString text = qEnvironmentVariable("http_proxy");
  if (text.isEmpty()) text = qEnvironmentVariable("HTTP_PROXY");
  if (text.isEmpty()) return {};
  const qsizetype scheme = text.indexOf(QStringLiteral("://"));
  if (scheme >= 0) text = text.mid(scheme + 3);
  if (text.endsWith(u'/')) text.chop(1);
  TSystemProxy proxy = ProxyFromServerText(text, protocol);
  proxy.UseProxy = true;
  return proxy;
}
