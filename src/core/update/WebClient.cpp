#include "update/WebClient.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <memory>

namespace {

// The length of the final answer. After a redirect Qt may join the headers of the redirecting
// answer to those of the final one ("0, 12"), so the last value is the one that counts.
qint64 ContentLength(const QNetworkReply& reply) {
  if (!reply.hasRawHeader("Content-Length")) return -1;
  bool ok = false;
  const qint64 length =
      reply.rawHeader("Content-Length").split(',').last().trimmed().toLongLong(&ok);
  return ok && length >= 0 ? length : -1;
}

}  // namespace

QString TFetchResult::FailureText() const {
  if (HttpStatus > 0) return QStringLiteral("Failed: %1 %2").arg(HttpStatus).arg(Reason);
  return QStringLiteral("Failed: ") + Reason;
}

TWebClient::TWebClient(TWebSettings settings) : FSettings(std::move(settings)) {
  SetProxy(FSettings.ProxyAddress, FSettings.ProxyPort);
}

void TWebClient::SetProxy(const QString& address, const QString& port) {
  FSettings.ProxyAddress = address;
  FSettings.ProxyPort = port;
  if (address.isEmpty()) {
    FManager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  } else {
    FManager.setProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, address, static_cast<quint16>(port.toUInt())));
  }
}

QNetworkRequest TWebClient::Request(const QString& url) const {
  QNetworkRequest request{QUrl(url)};
  const bool secure = url.toLower().startsWith(u"https");
  request.setRawHeader("Accept", FSettings.Accept);
  request.setHeader(
      QNetworkRequest::UserAgentHeader,
      secure ? QStringLiteral("Mozilla/4.0") : QStringLiteral("Mozilla/4.0 (compatible; ICS)"));
  if (!secure) {
    // Plain requests must not be answered from a cache on the way.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
  }
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // A redirect never leads from https to plain http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(FSettings.MaxRedirects);
  request.setTransferTimeout(FSettings.TimeoutMs);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!FSettings.CaCertificates.isEmpty()) tls.setCaCertificates(FSettings.CaCertificates);
  request.setSslConfiguration(tls);
  return request;
}

TFetchResult TWebClient::Head(const QString& url) {
  FAborted = false;
  return Wait(FManager.head(Request(url)), nullptr, {});
}

TFetchResult TWebClient::Get(const QString& url, QIODevice& sink,
                             const std::function<void(qint64)>& received) {
  FAborted = false;
  return Wait(FManager.get(Request(url)), &sink, received);
}

void TWebClient::Abort() {
  FAborted = true;
  if (FReply) FReply->abort();
}

TFetchResult TWebClient::Wait(QNetworkReply* started, QIODevice* sink,
                              const std::function<void(qint64)>& received) {
  const std::unique_ptr<QNetworkReply> reply(started);
  FReply = reply.get();
  qint64 count = 0;
  bool sinkFailed = false;
  const auto take = [&] {
    if (!reply->isOpen()) return;
    const QByteArray bytes = reply->readAll();
    if (bytes.isEmpty() || !sink) return;
    if (sink->write(bytes) != bytes.size()) {
      sinkFailed = true;
      reply->abort();
      return;
    }
    count += bytes.size();
    if (received) received(count);
  };
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  if (!sinkFailed) take();
  if (received && sink) received(count);
  FReply = nullptr;

  TFetchResult result;
  result.Aborted = FAborted;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (sinkFailed) {
    result.Reason = sink->errorString();
  } else if (reply->error() == QNetworkReply::NoError) {
    result.Ok = true;
    result.ContentLength = ContentLength(*reply);
  } else if (status.isValid() && status.toInt() >= 400) {
    result.HttpStatus = status.toInt();
    result.Reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  } else if (reply->error() == QNetworkReply::OperationCanceledError && !FAborted) {
    // The transfer time-out ends a request the same way as an abort.
    result.Reason = QStringLiteral("no answer for %1 s").arg(FSettings.TimeoutMs / 1000.0);
  } else {
    result.Reason = reply->errorString();
  }
  return result;
}
