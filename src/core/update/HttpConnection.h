#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QTcpSocket;
class QSslSocket;

// The status line and header fields of an answer.
struct THttpHead {
  int Status = 0;
  QString ReasonPhrase;
  // Names lower-cased, values without the white space around them, in the order received.
  QList<std::pair<QByteArray, QByteArray>> Fields;
  // The announced length of the body; -1 when none was given or the body comes in chunks.
  qint64 ContentLength = -1;
  bool Chunked = false;

  QByteArray Field(const QByteArray& name) const;
};

// Reads a head (up to, not including, the empty line that ends it). Returns why it is not a
// valid answer, or an empty text.
QString ParseHttpHead(const QByteArray& block, THttpHead& head);

// Takes a body sent in chunks apart as its bytes arrive.
class TChunkedBody {
 public:
  // Moves what can be decoded from the front of in to the end of out. False when the chunks
  // are malformed (Error() says how).
  bool Take(QByteArray& in, QByteArray& out);
  bool Done() const { return FStep == csDone; }
  QString Error() const { return FError; }

 private:
  enum TStep { csSize, csData, csDataEnd, csTrailer, csDone };
  bool Fail(const QString& error);
  TStep FStep = csSize;
  qint64 FLeft = 0;
  qint64 FTrailerBytes = 0;
  QString FError;
};

struct THttpRequest {
  QByteArray Method;
  QUrl Url;
  // Sent after Host, in this order.
  QList<std::pair<QByteArray, QByteArray>> Headers;
  // Direct connection when empty.
  QString ProxyHost;
  quint16 ProxyPort = 0;
  QList<QSslCertificate> CaCertificates;
};

// One request and its answer over a connection of its own, made over IPv4 only: plain, through
// TLS, or through a proxy (an absolute URL for plain requests, a CONNECT tunnel for secure
// ones). The events are called from the socket's signals while an event loop runs.
class THttpConnection {
 public:
  struct TEvents {
    // Something moved: a connection, a finished handshake, bytes in or out.
    std::function<void()> Progress;
    // The answer's head; false when its body is not wanted (the connection then ends).
    std::function<bool(const THttpHead&)> Head;
    // Bytes of the body as they arrive; false when no more are wanted (the exchange then ends,
    // without an error of its own).
    std::function<bool(const QByteArray&)> Body;
    // The exchange is over, completed or failed (Error() tells). Not called after Stop().
    std::function<void()> Finished;
  };

  THttpConnection(THttpRequest request, TEvents events);
  ~THttpConnection();
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  void Start();
  // Ends the exchange at once and quietly.
  void Stop();
  QString Error() const { return FError; }

 private:
  enum TState { hsConnecting, hsTunnel, hsHandshake, hsHead, hsBody, hsDone };
  enum TBodyKind { bkLength, bkChunked, bkUntilClose };

  bool Secure() const;
  bool Tunnelled() const;
  QByteArray HostAndPort(bool withDefaultPort) const;
  QByteArray RequestTarget() const;
  void Connected();
  void Encrypted();
  void SendRequest();
  void Arrived();
  void Closed();
  void SocketError();
  bool TakeHead(THttpHead& head);
  void TakeTunnelAnswer();
  void TakeAnswerHead();
  void TakeBody();
  void Deliver(const QByteArray& bytes);
  void Fail(const QString& error);
  void Finish();

  THttpRequest FRequest;
  TEvents FEvents;
  std::unique_ptr<QTcpSocket> FSocket;
  QSslSocket* FTls = nullptr;  // FSocket when it can speak TLS
  TState FState = hsConnecting;
  QByteArray FIn;
  TBodyKind FBodyKind = bkUntilClose;
  qint64 FLength = 0;
  qint64 FReceived = 0;
  TChunkedBody FChunks;
  QList<QSslError> FSslErrors;
  QString FError;
};
