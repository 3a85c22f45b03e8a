#include "update/WebClient.h"

#include "update/HttpConnection.h"

#include <QEventLoop>
#include <QIODevice>
#include <QTimer>
#include <QUrl>

namespace {

const QString kCancelled = QStringLiteral("the request was cancelled");

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsWebUrl(const QUrl& url) {
  return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
         !url.host().isEmpty();
}

TFetchResult Failure(const QString& reason) {
  TFetchResult result;
  result.Reason = reason;
  return result;
}

}  // namespace

// Where the body goes and how much of it went there.
struct TWebClient::TTransfer {
  QIODevice* Sink = nullptr;
  const std::function<void(qint64)>& Received;
  qint64 Count = 0;
  bool SinkFailed = false;

  bool Take(const QByteArray& bytes) {
    if (Sink->write(bytes) != bytes.size()) {
      SinkFailed = true;
      return false;
    }
    Count += bytes.size();
    if (Received) Received(Count);
    return true;
  }
};

QString TFetchResult::FailureText() const {
  if (HttpStatus > 0) return QStringLiteral("Failed: %1 %2").arg(HttpStatus).arg(Reason);
  return QStringLiteral("Failed: ") + Reason;
}

TWebClient::TWebClient(TWebSettings settings) : FSettings(std::move(settings)) {}

void TWebClient::SetProxy(const QString& address, const QString& port) {
  FSettings.ProxyAddress = address;
  FSettings.ProxyPort = port;
}

TFetchResult TWebClient::Head(const QString& url) { return Fetch("HEAD", url, nullptr, {}); }

TFetchResult TWebClient::Get(const QString& url, QIODevice& sink,
                             const std::function<void(qint64)>& received) {
  return Fetch("GET", url, &sink, received);
}

void TWebClient::Abort() {
  FAborted = true;
  if (FStop) FStop();
}

TFetchResult TWebClient::Fetch(const QByteArray& method, const QString& url, QIODevice* sink,
                               const std::function<void(qint64)>& received) {
  FAborted = false;
  TTransfer transfer{sink, received};
  TFetchResult result = Follow(method, QUrl(url), transfer);
  if (received && sink) received(transfer.Count);
  // The last call above may abort too, and a request aborted is never a success.
  if (FAborted) {
    result = Failure(kCancelled);
    result.Aborted = true;
  }
  return result;
}

TFetchResult TWebClient::Follow(const QByteArray& method, QUrl url, TTransfer& transfer) {
  for (int redirects = 0;; ++redirects) {
    if (!IsWebUrl(url))
      return Failure(QStringLiteral("%1 is not an http or https address").arg(url.toString()));
    THttpHead head;
    const QString error = Exchange(method, url, head, transfer);
    if (!error.isEmpty()) return Failure(error);
    if (IsRedirect(head.Status)) {
      if (redirects == FSettings.MaxRedirects)
        return Failure(
            QStringLiteral("more than %1 redirections in a row").arg(FSettings.MaxRedirects));
      const QByteArray location = head.Field("location");
      if (location.isEmpty()) return Failure(QStringLiteral("a redirection without a Location"));
      const QUrl next = url.resolved(QUrl(QString::fromUtf8(location)));
      // A redirect never leads from https to plain http.
      if (url.scheme() == u"https" && next.scheme() != u"https")
        return Failure(QStringLiteral("a redirection from %1 to %2 was refused")
                           .arg(url.toString(), next.toString()));
      url = next;
      continue;
    }
    TFetchResult result;
    if (head.Status / 100 != 2) {
      result.HttpStatus = head.Status;
      result.Reason = head.ReasonPhrase;
      return result;
    }
    result.Ok = true;
    result.ContentLength = head.ContentLength;
    return result;
  }
}

QString TWebClient::Exchange(const QByteArray& method, const QUrl& url, THttpHead& head,
                             TTransfer& transfer) {
  if (FAborted) return kCancelled;
  QEventLoop loop;
  bool over = false;
  bool timedOut = false;
  const auto end = [&] {
    over = true;
    loop.quit();
  };
  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(FSettings.TimeoutMs);
  THttpConnection::TEvents events;
  events.Progress = [&idle] { idle.start(); };
  events.Head = [&](const THttpHead& answer) {
    head = answer;
    // Only a success has a body worth keeping.
    return transfer.Sink != nullptr && answer.Status / 100 == 2;
  };
  events.Body = [&transfer](const QByteArray& bytes) { return transfer.Take(bytes); };
  events.Finished = end;
  THttpConnection connection(Request(method, url), std::move(events));
  FStop = [&] {
    connection.Stop();
    end();
  };
  QObject::connect(&idle, &QTimer::timeout, [&] {
    timedOut = true;
    FStop();
  });
  idle.start();
  connection.Start();
  if (!over) loop.exec();
  FStop = nullptr;
  if (FAborted) return kCancelled;
  if (transfer.SinkFailed) {
    const QString reason = transfer.Sink->errorString();
    return reason.isEmpty() ? QStringLiteral("the data could not be stored") : reason;
  }
  if (timedOut) return QStringLiteral("no answer for %1 s").arg(FSettings.TimeoutMs / 1000.0);
  return connection.Error();
}

THttpRequest TWebClient::Request(const QByteArray& method, const QUrl& url) const {
  THttpRequest request;
  request.Method = method;
  request.Url = url;
  const bool secure = url.scheme() == u"https";
  request.Headers = {{"Accept", FSettings.Accept},
                     {"User-Agent", secure ? "Mozilla/4.0" : "Mozilla/4.0 (compatible; ICS)"}};
  if (!secure) {
    // Plain requests must not be answered from a cache on the way.
    request.Headers.append(std::pair<QByteArray, QByteArray>("Cache-Control", "no-cache"));
    request.Headers.append(std::pair<QByteArray, QByteArray>("Pragma", "no-cache"));
  }
  if (!FSettings.ProxyAddress.isEmpty()) {
    request.ProxyHost = FSettings.ProxyAddress;
    request.ProxyPort = FSettings.ProxyPort.toUShort();
  }
  request.CaCertificates = FSettings.CaCertificates;
  return request;
}
