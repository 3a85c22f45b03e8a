#pragma once

#include <QString>

struct TSystemProxy {
  bool UseProxy = false;
  QString Address;
  int Port = 80;
  bool operator==(const TSystemProxy&) const = default;
};

// The address and port a proxy server text gives for a protocol: the part after
// "<protocol>=" when there is one (up to a space or ";"), split at its first ":".
TSystemProxy ProxyFromServerText(const QString& serverText, const QString& protocol);
// The proxy of the environment (http_proxy or HTTP_PROXY) read by the same rules; a scheme in
// front ("http://") and a path behind are left out first.
TSystemProxy SystemProxy(const QString& protocol = QStringLiteral("http"));
