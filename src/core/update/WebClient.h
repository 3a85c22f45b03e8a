#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;

struct TWebSettings {
  // No proxy when the address is empty.
  QString ProxyAddress;
  QString ProxyPort = QStringLiteral("80");
  QByteArray Accept = QByteArrayLiteral("*/*");
  // Time without any data from the server after which a request gives up.
  int TimeoutMs = 30000;
  // Connection, handshake, redirections and the answer's head together: a server that sends
  // its head a byte at a time is never silent, but gets no further than this.
  int HeadTimeoutMs = 30000;
  // No transfer runs longer, however steadily it moves.
  int DeadlineMs = 5 * 60 * 1000;
  // Past the grace time a transfer slower than this on average is given up, so that a
  // trickling server cannot hold a run until the deadline.
  int RateGraceMs = 30000;
  qint64 MinBytesPerSecond = 1024;
  int MaxRedirects = 5;
  // A longer body is refused, whether its length is announced or not; -1 for no limit.
  qint64 MaxBytes = -1;
  // Authorities (PEM) trusted in place of the system's store; empty in the program (tests
  // bring their own authority here).
  QByteArray CaCertificates;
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
  // The body went past TWebSettings::MaxBytes.
  bool TooLarge = false;
  // "404 Not Found", or the error text; printable whatever the server sent.
  QString Why() const;
  // "Failed: " and the above.
  QString FailureText() const;
};

// One HTTP and HTTPS client. Each request runs on a thread of its own while the caller waits
// in a local event loop, so a window stays responsive and a Cancel button can abort the request
// under way. It speaks HTTP/1.0 over IPv4 only, one connection per request. Certificates and
// host names are always verified, and nothing older than TLS 1.2 is spoken.
class TWebClient {
 public:
  explicit TWebClient(TWebSettings settings = {});
  const TWebSettings& Settings() const { return FSettings; }
  void SetProxy(const QString& address, const QString& port);
  void SetMaxBytes(qint64 maxBytes) { FSettings.MaxBytes = maxBytes; }

  TFetchResult Head(const QString& url);
  // The body goes into sink, written from the request's thread: the caller leaves the sink
  // alone until the call returns. received is called on the caller's thread with the byte
  // count so far while data arrives and once more at the end.
  TFetchResult Get(const QString& url, QIODevice& sink,
                   const std::function<void(qint64 received)>& received = {});
  // Ends the request under way (from an event handled while it waits).
  void Abort() { FAborted = true; }

 private:
  struct TTransfer;
  TFetchResult Fetch(const QString& url, QIODevice* sink,
                     const std::function<void(qint64)>& received);
  TFetchResult Outcome(int code, const TTransfer& transfer) const;

  TWebSettings FSettings;
  std::atomic<bool> FAborted = false;
};
