/*
 * Speaks HTTP/1.0 over a socket of its own and hands the answer's head and body to callbacks as
 * they arrive. Start picks a plain or TLS socket and connects to the proxy or the host. Connected
 * then sends a CONNECT through the proxy, starts the handshake or writes the request; Encrypted
 * writes it once the handshake is done. Each arrival is appended to FIn and consumed by the step
 * FState names: the tunnel answer, the head, or a body framed as ParseHttpHead found it (chunks
 * through TChunkedBody, a length, or until close). Fail and Finish set hsDone and abort the
 * socket, and every handler returns early on hsDone, so Finished is called at most once.
 */
#include "update/HttpConnection.h"

#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QTcpSocket>

#include <cstring>

namespace {

// More than any sane server sends; a longer head is a server gone wrong.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// A chunk size line, extensions included, may not grow past this before its newline arrives.
constexpr qsizetype kMaxChunkLineBytes = 4096;
// Fifteen hex digits keep a chunk's size within qint64.
constexpr qsizetype kMaxChunkSizeDigits = 15;
// Eighteen decimal digits stay below qint64's maximum, so toLongLong cannot overflow on a
// Content-Length.
constexpr qsizetype kMaxLengthDigits = 18;

// A header name must be an HTTP token: non-empty and made only of bytes from 33 to 126 that are
// not separators, so "Content Type" fails on its space.
bool IsToken(const QByteArray& name) {
  if (name.isEmpty()) return false;
  for (const char c : name) {
    if (c <= 32 || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr) return false;
  }
  return true;
}

// True for an empty text too; every caller checks emptiness itself. With base 16, letters of both
// cases count.
bool AllDigits(const QByteArray& text, int base) {
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(base == 16 && hex)) return false;
  }
  return true;
}

// Lines may end in CRLF or a bare LF; after splitting on LF this drops the CR that is left.
QByteArray WithoutCarriageReturn(QByteArray line) {
  if (line.endsWith('\r')) line.chop(1);
  return line;
}

// Where the head at the start of bytes ends, after its empty line; -1 while it goes on.
qsizetype HeadEnd(const QByteArray& bytes) {
  // Looks after each newline for another one, bare or after a CR. For "HTTP/1.0 200
  // OK\r\n\r\nbody" the first newline is at 16 and "\r\n" follows, so the head ends at 19, where
  // the body starts.
  for (qsizetype newline = bytes.indexOf('\n'); newline >= 0;
       newline = bytes.indexOf('\n', newline + 1)) {
    if (bytes.mid(newline + 1, 1) == "\n") return newline + 2;
    if (bytes.mid(newline + 1, 2) == "\r\n") return newline + 3;
  }
  return -1;
}

// How the body is framed: chunks, an announced length or the connection's end.
QString ReadFraming(THttpHead& head) {
  // Repeated fields are gathered, and each comma-separated part is taken on its own.
  QList<QByteArray> codings;
  QList<QByteArray> lengths;
  for (const auto& [name, value] : head.Fields) {
    if (name == "transfer-encoding") {
      for (const QByteArray& part : value.split(',')) {
        const QByteArray coding = part.trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity") codings << coding;
      }
    } else if (name == "content-length") {
      for (const QByteArray& part : value.split(',')) lengths << part.trimmed();
    }
  }
  // With any chunked coding, Content-Length fields are neither checked nor used and ContentLength
  // keeps -1.
  if (!codings.isEmpty()) {
    // Nothing but chunks was asked for; a compressed body would be stored as it came.
    if (codings != QList<QByteArray>{"chunked"})
      return QStringLiteral("the body comes in a transfer coding this program cannot read (%1)")
          .arg(QString::fromLatin1(codings.join(", ")));
    head.Chunked = true;
    return {};
  }
  // Each length must be plain decimal and all must agree: "5, 5" gives 5, while "5, 6", "+5" and
  // an empty part are refused.
  for (const QByteArray& length : lengths) {
    if (length.isEmpty() || length.size() > kMaxLengthDigits || !AllDigits(length, 10))
      return QStringLiteral("the answer has an invalid Content-Length");
    const qint64 value = length.toLongLong();
    if (head.ContentLength >= 0 && head.ContentLength != value)
      return QStringLiteral("the answer has an invalid Content-Length");
    head.ContentLength = value;
  }
  // Without either field, Chunked stays false and ContentLength -1, which the connection reads as
  // a body running until the close.
  return {};
}

}  // namespace

// Returns the first field of that name, so the name must be given lower-case; an absent field
// gives an empty array.
QByteArray THttpHead::Field(const QByteArray& name) const {
  for (const auto& field : Fields) {
    if (field.first == name) return field.second;
  }
  return {};
}

QString ParseHttpHead(const QByteArray& block, THttpHead& head) {
  // Trailing empty lines are dropped, so the block may still hold the head's closing empty line.
  QList<QByteArray> lines = block.split('\n');
  for (QByteArray& line : lines) line = WithoutCarriageReturn(line);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // HTTP/1.x with a three-digit status, optionally followed by a reason phrase without control
  // characters other than tab.
  static const QRegularExpression statusLine(
      QStringLiteral("^HTTP/1\\.[0-9] ([0-9]{3})(?: ([^\\x00-\\x08\\x0a-\\x1f\\x7f]*))?$"));
  const QRegularExpressionMatch match = statusLine.match(QString::fromLatin1(lines.value(0)));
  if (!match.hasMatch()) return QStringLiteral("the answer has no valid status line");
  head.Status = match.captured(1).toInt();
  head.ReasonPhrase = match.captured(2).trimmed();
  for (const QByteArray& line : lines.mid(1)) {
    // A line that starts with white space continues the field before it.
    if ((line.startsWith(' ') || line.startsWith('\t')) && !head.Fields.isEmpty()) {
      head.Fields.last().second += ' ' + line.trimmed();
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.left(colon);
    // No colon (-1) and an empty name (0) are both malformed. A folded line with no field before
    // it reaches this check too and fails on its leading space.
    if (colon <= 0 || !IsToken(name))
      return QStringLiteral("the answer has a malformed header line");
    head.Fields.append({name.toLower(), line.mid(colon + 1).trimmed()});
  }
  return ReadFraming(head);
}

// Keeps the reason and returns false, so a caller can return Fail(...) directly.
bool TChunkedBody::Fail(const QString& error) {
  FError = error;
  return false;
}

// A state machine over FStep. Each step consumes what it can from the front of in; when the rest
// of a step has not arrived it returns true and leaves the partial bytes in in for the next call.
bool TChunkedBody::Take(QByteArray& in, QByteArray& out) {
  while (!in.isEmpty() && FStep != csDone) {
    switch (FStep) {
      case csSize: {
        const qsizetype newline = in.indexOf('\n');
        // Without a newline the size line is still incomplete; waiting is allowed only while it
        // stays within kMaxChunkLineBytes.
        if (newline < 0)
          return in.size() <= kMaxChunkLineBytes ||
                 Fail(QStringLiteral("a chunk size line is too long"));
        QByteArray line = WithoutCarriageReturn(in.left(newline));
        in.remove(0, newline + 1);
        // Chunk extensions carry nothing this program uses.
        const qsizetype semicolon = line.indexOf(';');
        if (semicolon >= 0) line.truncate(semicolon);
        line = line.trimmed();
        if (line.isEmpty() || line.size() > kMaxChunkSizeDigits || !AllDigits(line, 16))
          return Fail(QStringLiteral("the server sent a malformed chunk size"));
        // For example "1a;name=x" becomes "1a", so 26 data bytes follow; a size of "0" moves on to
        // the trailer.
        FLeft = line.toLongLong(nullptr, 16);
        FStep = FLeft == 0 ? csTrailer : csData;
        break;
      }
      case csData: {
        // Takes no more than the chunk still owes, so the bytes of the next size line stay in in.
        const qsizetype count = static_cast<qsizetype>(qMin<qint64>(FLeft, in.size()));
        out.append(in.constData(), count);
        in.remove(0, count);
        FLeft -= count;
        if (FLeft == 0) FStep = csDataEnd;
        break;
      }
      case csDataEnd:
        // A lone CR may be the first half of a CRLF split across arrivals, so it waits for the
        // rest.
        if (in == "\r") return true;
        if (in.startsWith("\r\n")) {
          in.remove(0, 2);
        } else if (in.startsWith('\n')) {
          in.remove(0, 1);
        } else {
          return Fail(QStringLiteral("a chunk is longer than its size says"));
        }
        FStep = csSize;
        break;
      case csTrailer: {
        const qsizetype newline = in.indexOf('\n');
        // Trailer lines are skipped unparsed until the empty line, and their total is held to
        // kMaxHeadBytes like a head.
        if (newline < 0 || FTrailerBytes + newline > kMaxHeadBytes) {
          return FTrailerBytes + in.size() <= kMaxHeadBytes ||
                 Fail(QStringLiteral("the trailer after the last chunk is too long"));
        }
        FTrailerBytes += newline + 1;
        const bool end = WithoutCarriageReturn(in.left(newline)).isEmpty();
        in.remove(0, newline + 1);
        if (end) FStep = csDone;
        break;
      }
      case csDone:
        break;
    }
  }
  // True with in empty means more bytes are needed. Once csDone is reached, bytes left in in are
  // not touched.
  return true;
}

THttpConnection::THttpConnection(THttpRequest request, TEvents events)
    : FRequest(std::move(request)), FEvents(std::move(events)) {}

THttpConnection::~THttpConnection() {
  if (!FSocket) return;
  // Closing the socket emits signals whose handlers would see this object half destroyed.
  QObject::disconnect(FSocket.get(), nullptr, nullptr, nullptr);
  FSocket->abort();
}

bool THttpConnection::Secure() const { return FRequest.Url.scheme() == u"https"; }

// Only secure requests are tunnelled; plain ones through a proxy send an absolute URL instead.
bool THttpConnection::Tunnelled() const { return Secure() && !FRequest.ProxyHost.isEmpty(); }

QByteArray THttpConnection::HostAndPort(bool withDefaultPort) const {
  QByteArray host = FRequest.Url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = '[' + host + ']';
  const int fallback = Secure() ? 443 : 80;
  const int port = FRequest.Url.port(fallback);
  if (withDefaultPort || port != fallback) host += ':' + QByteArray::number(port);
  return host;
}

QByteArray THttpConnection::RequestTarget() const {
  if (!FRequest.ProxyHost.isEmpty() && !Secure()) {
    // A proxy needs to know where the request goes.
    QUrl absolute = FRequest.Url.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    if (absolute.path().isEmpty()) absolute.setPath(QStringLiteral("/"));
    return absolute.toEncoded();
  }
  QByteArray target =
      FRequest.Url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  // A URL with no path gives an empty target, which becomes "/".
  if (!target.startsWith('/')) target.prepend('/');
  return target;
}

void THttpConnection::Start() {
  if (Secure()) {
    auto tls = std::make_unique<QSslSocket>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!FRequest.CaCertificates.isEmpty()) config.setCaCertificates(FRequest.CaCertificates);
    tls->setSslConfiguration(config);
    // The name the certificate must carry, and the one sent in the handshake, is the real
    // host's even when the connection goes to a proxy.
    tls->setPeerVerifyName(FRequest.Url.host());
    FTls = tls.get();
    QObject::connect(FTls, &QSslSocket::encrypted, [this] { Encrypted(); });
    // Certificate errors are only stored here; SocketError shows them when the socket then reports
    // its error.
    QObject::connect(FTls, &QSslSocket::sslErrors,
                     [this](const QList<QSslError>& errors) { FSslErrors = errors; });
    FSocket = std::move(tls);
  } else {
    FSocket = std::make_unique<QTcpSocket>();
  }
  // Any proxy is handled by hand below, so Qt's own proxy settings must not apply on top of it.
  FSocket->setProxy(QNetworkProxy::NoProxy);
  // Progress is not reported once the exchange is over.
  const auto progress = [this] {
    if (FState != hsDone && FEvents.Progress) FEvents.Progress();
  };
  QObject::connect(FSocket.get(), &QAbstractSocket::hostFound, progress);
  QObject::connect(FSocket.get(), &QAbstractSocket::bytesWritten, progress);
  QObject::connect(FSocket.get(), &QAbstractSocket::connected, [this] { Connected(); });
  QObject::connect(FSocket.get(), &QAbstractSocket::readyRead, [this] { Arrived(); });
  QObject::connect(FSocket.get(), &QAbstractSocket::disconnected, [this] { Closed(); });
  QObject::connect(FSocket.get(), &QAbstractSocket::errorOccurred, [this] { SocketError(); });
  const bool proxied = !FRequest.ProxyHost.isEmpty();
  // IPv4 only: the name is looked up for IPv4 addresses alone.
  FSocket->connectToHost(
      proxied ? FRequest.ProxyHost : FRequest.Url.host(),
      proxied ? FRequest.ProxyPort : static_cast<quint16>(FRequest.Url.port(Secure() ? 443 : 80)),
      QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void THttpConnection::Stop() {
  FState = hsDone;
  if (FSocket) FSocket->abort();
}

void THttpConnection::Connected() {
  if (FState == hsDone) return;
  if (FEvents.Progress) FEvents.Progress();
  if (Tunnelled()) {
    FState = hsTunnel;
    // CONNECT and its Host both name the real host with its port. Of the request's headers only
    // User-Agent goes to the proxy; the rest travel inside the tunnel.
    QByteArray text =
        "CONNECT " + HostAndPort(true) + " HTTP/1.0\r\nHost: " + HostAndPort(true) + "\r\n";
    for (const auto& [name, value] : FRequest.Headers) {
      if (name == "User-Agent") text += name + ": " + value + "\r\n";
    }
    FSocket->write(text + "\r\n");
  } else if (Secure()) {
    FState = hsHandshake;
    FTls->startClientEncryption();
  } else {
    SendRequest();
  }
}

void THttpConnection::Encrypted() {
  if (FState == hsDone) return;
  if (FEvents.Progress) FEvents.Progress();
  SendRequest();
}

// HTTP/1.0 lets the server close after the answer, which is how a body without a length or chunks
// ends.
void THttpConnection::SendRequest() {
  QByteArray text =
      FRequest.Method + ' ' + RequestTarget() + " HTTP/1.0\r\nHost: " + HostAndPort(false) + "\r\n";
  for (const auto& [name, value] : FRequest.Headers) text += name + ": " + value + "\r\n";
  FState = hsHead;
  FSocket->write(text + "\r\n");
}

// Every byte read is appended to FIn first, so a partial head or chunk waits there for the next
// arrival.
void THttpConnection::Arrived() {
  if (FState == hsDone) return;
  const QByteArray bytes = FSocket->readAll();
  if (bytes.isEmpty()) return;
  if (FEvents.Progress) FEvents.Progress();
  FIn += bytes;
  switch (FState) {
    case hsTunnel:
      TakeTunnelAnswer();
      break;
    case hsHead:
      TakeAnswerHead();
      break;
    case hsBody:
      TakeBody();
      break;
    default:
      // Bytes before the request went out stay for the head, which will not parse.
      break;
  }
}

// False both while the head is incomplete and after a failure; callers simply return, because Fail
// has already set hsDone.
bool THttpConnection::TakeHead(THttpHead& head) {
  const qsizetype end = HeadEnd(FIn);
  // A head past kMaxHeadBytes fails whether its end has not been found yet or was found beyond the
  // limit.
  if ((end < 0 && FIn.size() > kMaxHeadBytes) || end > kMaxHeadBytes) {
    Fail(QStringLiteral("the answer's headers are longer than %1 bytes").arg(kMaxHeadBytes));
    return false;
  }
  if (end < 0) return false;
  const QString error = ParseHttpHead(FIn.left(end), head);
  // The head is removed even when it fails to parse, so whatever stays in FIn is body.
  FIn.remove(0, end);
  if (!error.isEmpty()) {
    Fail(error);
    return false;
  }
  return true;
}

void THttpConnection::TakeTunnelAnswer() {
  THttpHead head;
  if (!TakeHead(head)) return;
  // Any 2xx opens the tunnel; anything else, 407 for instance, ends with the proxy's status and
  // reason.
  if (head.Status / 100 != 2) {
    Fail(QStringLiteral("the proxy server refused the tunnel: %1 %2")
             .arg(head.Status)
             .arg(head.ReasonPhrase));
    return;
  }
  if (!FIn.isEmpty()) {
    Fail(QStringLiteral("the proxy server sent data before the secure connection began"));
    return;
  }
  FState = hsHandshake;
  FTls->startClientEncryption();
}

void THttpConnection::TakeAnswerHead() {
  THttpHead head;
  if (!TakeHead(head)) return;
  // HEAD answers, 1xx, 204 and 304 carry no body whatever their framing fields say, so they end
  // after the head.
  const bool bodyless = FRequest.Method == "HEAD" || head.Status / 100 == 1 || head.Status == 204 ||
                        head.Status == 304;
  // Head may call Stop, which is why hsDone is checked right after it.
  const bool wanted = FEvents.Head(head);
  if (FState == hsDone) return;
  if (bodyless || !wanted) {
    Finish();
    return;
  }
  FState = hsBody;
  FBodyKind = head.Chunked ? bkChunked : head.ContentLength >= 0 ? bkLength : bkUntilClose;
  FLength = head.ContentLength;
  // Body bytes that came along with the head are handed on at once.
  TakeBody();
}

void THttpConnection::TakeBody() {
  switch (FBodyKind) {
    case bkChunked: {
      QByteArray decoded;
      const bool ok = FChunks.Take(FIn, decoded);
      if (!decoded.isEmpty()) Deliver(decoded);
      if (FState == hsDone) return;
      if (!ok) {
        Fail(FChunks.Error());
      } else if (FChunks.Done()) {
        Finish();
      }
      return;
    }
    case bkLength: {
      // Anything past the announced length is not part of the answer.
      const QByteArray part = FIn.left(FLength - FReceived);
      FIn.clear();
      if (!part.isEmpty()) Deliver(part);
      if (FState != hsDone && FReceived == FLength) Finish();
      return;
    }
    case bkUntilClose:
      if (!FIn.isEmpty()) Deliver(std::exchange(FIn, QByteArray()));
      return;
  }
}

// FReceived counts every byte handed to Body, including those of the call that returned false.
void THttpConnection::Deliver(const QByteArray& bytes) {
  FReceived += bytes.size();
  if (FEvents.Body && !FEvents.Body(bytes) && FState != hsDone) Finish();
}

void THttpConnection::Closed() {
  if (FState == hsDone) return;
  // Bytes still buffered are handled first, since they may complete the body before the close is
  // judged.
  if (FSocket->bytesAvailable() > 0) Arrived();
  switch (FState) {
    case hsDone:
      return;
    case hsBody:
      if (FBodyKind == bkUntilClose) {
        Finish();
      } else if (FBodyKind == bkChunked) {
        Fail(QStringLiteral("the connection closed before the last chunk"));
      } else {
        Fail(QStringLiteral("the connection closed after %1 of %2 bytes")
                 .arg(FReceived)
                 .arg(FLength));
      }
      return;
    case hsHead:
    case hsTunnel:
      Fail(FIn.isEmpty() ? QStringLiteral("the server closed the connection without an answer")
                         : QStringLiteral("the connection closed before the end of the answer's "
                                          "headers"));
      return;
    default:
      // A close while connecting or during the handshake fails with the socket's own reason.
      Fail(FSocket->errorString());
      return;
  }
}

void THttpConnection::SocketError() {
  if (FState == hsDone) return;
  // A remote close goes through Closed, so a body that runs until the close can end without an
  // error.
  if (FSocket->error() == QAbstractSocket::RemoteHostClosedError) {
    Closed();
    return;
  }
  if (!FSslErrors.isEmpty()) {
    QStringList texts;
    for (const QSslError& error : FSslErrors) texts << error.errorString();
    Fail(texts.join(QStringLiteral("; ")));
    return;
  }
  Fail(FSocket->errorString());
}

void THttpConnection::Fail(const QString& error) {
  if (FState == hsDone) return;
  FError = error;
  Finish();
}

// Aborting may emit disconnected, but Closed returns at once because hsDone is already set.
void THttpConnection::Finish() {
  FState = hsDone;
  FSocket->abort();
  if (FEvents.Finished) FEvents.Finished();
}
