#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>

class QIODevice;
class QUrl;
struct THttpHead;
struct THttpRequest;

struct TWebSettings {
  // No proxy when the address is empty.
  QString ProxyAddress;
  QString ProxyPort = QStringLiteral("80");
  QByteArray Accept = QByteArrayLiteral("*/*");
  // Time without any data from the server after which a request gives up.
  int TimeoutMs = 30000;
  int MaxRedirects = 5;
  // Trusted in place of the system's store; empty in the program (tests bring their own
  // authority here).
  QList<QSslCertificate> CaCertificates;
};

struct TFetchResult {
  bool Ok = false;
  // The server's answer when it refused the request; 0 for failures of another kind.
  int HttpStatus = 0;
  // The reason phrase of a refusal, else the text of the error.
  QString Reason;
  // The length the server announced, -1 when it gave none.
  qint64 ContentLength = -1;
  bool Aborted = false;
  // "Failed: 404 Not Found", or "Failed: " and the error text.
  QString FailureText() const;
};

// One HTTP and HTTPS client that waits for each request in a local event loop, so a window
// stays responsive and a Cancel button can abort the request under way. It speaks HTTP/1.0
// over IPv4 only, one connection per request. Certificates and host names are always
// verified, and nothing older than TLS 1.2 is spoken.
class TWebClient {
 public:
  explicit TWebClient(TWebSettings settings = {});
  const TWebSettings& Settings() const { return FSettings; }
  void SetProxy(const QString& address, const QString& port);

  TFetchResult Head(const QString& url);
  // The body goes into sink; received is called with the byte count so far while data arrives
  // and once more at the end.
  TFetchResult Get(const QString& url, QIODevice& sink,
                   const std::function<void(qint64 received)>& received = {});
  // Ends the request under way (from an event handled while it waits).
  void Abort();

 private:
  struct TTransfer;
  TFetchResult Fetch(const QByteArray& method, const QString& url, QIODevice* sink,
                     const std::function<void(qint64)>& received);
  TFetchResult Follow(const QByteArray& method, QUrl url, TTransfer& transfer);
  QString Exchange(const QByteArray& method, const QUrl& url, THttpHead& head, TTransfer& transfer);
  THttpRequest Request(const QByteArray& method, const QUrl& url) const;

  TWebSettings FSettings;
  bool FAborted = false;
  // Ends the exchange under way; empty between requests.
  std::function<void()> FStop;
};
