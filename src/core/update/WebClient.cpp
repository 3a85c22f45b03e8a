/*
 * Runs one HTTP or HTTPS request per call through libcurl on a worker thread while the calling
 * thread waits in a local QEventLoop, so queued events such as a Cancel click still run. Fetch
 * configures an easy handle, builds a TTransfer that the header, body and progress callbacks
 * update from the worker, starts the thread, waits until it posts quit, joins it, and only then
 * has Outcome turn the curl code and the transfer's flags into a TFetchResult. Abort sets the
 * atomic flag the progress callback reads. Byte counts reach the caller through queued calls on a
 * QObject living on its thread.
 */
#include "update/WebClient.h"

#include "update/SourceName.h"
#include "update/TransferText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <thread>

namespace {

const QString kCancelled = QStringLiteral("the request was cancelled");

// Lets unique_ptr free the easy handle and the header list with the library's own functions on
// every return path of Fetch.
struct TCurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurl = std::unique_ptr<CURL, TCurlFree>;
using THeaderList = std::unique_ptr<curl_slist, TCurlFree>;

// While such a status is current, a blank header line does not end the head and body bytes are
// passed over, since only the final answer counts.
bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// 30000 gives "30", 1500 gives "1.5".
QString Seconds(int ms) { return QString::number(ms / 1000.0); }

TFetchResult Failure(const QString& reason) {
  TFetchResult result;
  result.Reason = reason;
  return result;
}

// A function-local static is initialised once even under concurrent calls, and the constructor
// runs it before any worker thread exists.
void StartCurlOnce() {
  // Before any thread uses the library, once per process.
  static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
  Q_UNUSED(started);
}

}  // namespace

// One request as its thread sees it. The caller reads the results only after that thread ended.
struct TWebClient::TTransfer {
  // The references point into Fetch's frame, which outlives the worker because Fetch joins it
  // before returning.
  TTransfer(const TWebSettings& settings, const std::atomic<bool>& aborted, QIODevice* sink,
            QObject* caller, const std::function<void(qint64)>& received)
      : Settings(settings), Aborted(aborted), Sink(sink), Caller(caller), Received(received) {}

  const TWebSettings& Settings;
  const std::atomic<bool>& Aborted;
  QIODevice* Sink;
  // Lives on the caller's thread; the byte counts are posted to it.
  QObject* Caller;
  const std::function<void(qint64)>& Received;

  int Status = 0;
  QByteArray ReasonPhrase;
  bool HeadDone = false;
  bool SinkFailed = false;
  bool TooLarge = false;
  // The limit of the settings that ended the request.
  QString Limit;
  qint64 Count = 0;
  QElapsedTimer Clock;
  qint64 LastActivityMs = 0;
  std::atomic<qint64> Posted = 0;
  std::atomic<bool> Pending = false;

  // The library hands over each header line, including the status line of every redirection hop.
  // "HTTP/1.1 200 OK" gives Status 200 and ReasonPhrase "OK", and the blank line after it sets
  // HeadDone, which moves GoOn from the head timeout to the rate check; after a 302 the blank line
  // leaves HeadDone false so the head timeout still covers the next hop.
  void TakeHeader(const QByteArray& line) {
    LastActivityMs = Clock.elapsed();
    if (line.startsWith("HTTP/")) {
      // "HTTP/1.0 404 Not Found": every answer of a redirection starts afresh.
      const QByteArray rest = line.mid(line.indexOf(' ') + 1).trimmed();
      const qsizetype space = rest.indexOf(' ');
      Status = rest.left(space).toInt();
      ReasonPhrase = space < 0 ? QByteArray() : rest.mid(space + 1).trimmed();
      HeadDone = false;
    } else if (line.trimmed().isEmpty() && !IsRedirect(Status)) {
      HeadDone = true;
    }
  }

  // False when the body must go no further.
  bool TakeBody(const char* data, qint64 size) {
    LastActivityMs = Clock.elapsed();
    // With no sink the request is a HEAD, so there is nothing to store; a false return elsewhere
    // makes the library stop with a write error.
    if (IsRedirect(Status) || !Sink) return true;
    // Only a success has a body worth keeping.
    if (Status / 100 != 2) return false;
    // Tested before writing, so the sink never holds more than MaxBytes: with a limit of 1000 and
    // 900 stored, a 200-byte chunk is refused whole; this also catches bodies whose length was
    // never announced.
    if (Settings.MaxBytes >= 0 && Count + size > Settings.MaxBytes) {
      TooLarge = true;
      return false;
    }
    if (Sink->write(data, size) != size) {
      SinkFailed = true;
      return false;
    }
    Count += size;
    Post();
    return true;
  }

  // Pending stays true from posting until the caller's thread runs the lambda, so at most one call
  // is queued, and it reads Posted when it runs, giving the latest count instead of one call per
  // chunk.
  void Post() {
    Posted = Count;
    if (!Received || Pending.exchange(true)) return;
    QMetaObject::invokeMethod(
        Caller,
        [this] {
          Pending = false;
          Received(Posted);
        },
        Qt::QueuedConnection);
  }

  // Called by the library several times a second and at least once a second when idle.
  bool GoOn() {
    // The first limit found wins: abort, then the deadline, then the head timeout while HeadDone
    // is false, then silence, then the average rate. With defaults, 30720 bytes after 40 s gives
    // 768 bytes per second, below 1024, so the transfer ends.
    if (Aborted) return false;
    const qint64 now = Clock.elapsed();
    const TWebSettings& s = Settings;
    if (now > s.DeadlineMs)
      Limit = QStringLiteral("the transfer took longer than %1 s").arg(Seconds(s.DeadlineMs));
    else if (!HeadDone && now > s.HeadTimeoutMs)
      Limit = QStringLiteral("no answer within %1 s").arg(Seconds(s.HeadTimeoutMs));
    else if (now - LastActivityMs > s.TimeoutMs)
      Limit = QStringLiteral("the server sent nothing for %1 s").arg(Seconds(s.TimeoutMs));
    else if (HeadDone && now > s.RateGraceMs && Count * 1000 / now < s.MinBytesPerSecond)
      Limit = QStringLiteral("the transfer was slower than %1/s")
                  .arg(FormatFileSize(s.MinBytesPerSecond, fsuBytes));
    return Limit.isEmpty();
  }

  // Static trampolines for the C callbacks; self is the TTransfer set through the matching DATA
  // options in Fetch, and returning fewer bytes or a non-zero progress value stops the library.
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    static_cast<TTransfer*>(self)->TakeHeader(QByteArray(data, qsizetype(size * count)));
    return size * count;
  }
  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<TTransfer*>(self)->TakeBody(data, qint64(size * count)) ? size * count : 0;
  }
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TTransfer*>(self)->GoOn() ? 0 : 1;
  }
};

// HttpStatus and Reason give "404 Not Found"; PrintableText strips what the server may have put
// into the phrase.
QString TFetchResult::Why() const {
  return PrintableText(HttpStatus > 0 ? QStringLiteral("%1 %2").arg(HttpStatus).arg(Reason)
                                      : Reason);
}

QString TFetchResult::FailureText() const { return QStringLiteral("Failed: ") + Why(); }

// Ensures the global library start has run before this client's first request spawns a thread.
TWebClient::TWebClient(TWebSettings settings) : FSettings(std::move(settings)) { StartCurlOnce(); }

void TWebClient::SetProxy(const QString& address, const QString& port) {
  FSettings.ProxyAddress = address;
  FSettings.ProxyPort = port;
}

TFetchResult TWebClient::Head(const QString& url) { return Fetch(url, nullptr, {}); }

TFetchResult TWebClient::Get(const QString& url, QIODevice& sink,
                             const std::function<void(qint64)>& received) {
  return Fetch(url, &sink, received);
}

namespace {

// curl_easy_setopt is variadic, so values go in as long or as a char pointer, the types the
// options read.
void SetOption(CURL* curl, CURLoption option, long value) { curl_easy_setopt(curl, option, value); }
void SetOption(CURL* curl, CURLoption option, const QByteArray& text) {
  // The library keeps its own copy of every string.
  curl_easy_setopt(curl, option, text.constData());
}

// The header list must stay alive until the request ends, so it is handed back to Fetch as an
// owning pointer.
THeaderList Configure(CURL* curl, const QUrl& url, const TWebSettings& s) {
  const bool secure = url.scheme() == u"https";
  SetOption(curl, CURLOPT_URL, url.toEncoded(QUrl::RemoveFragment));
  SetOption(curl, CURLOPT_NOSIGNAL, 1);
  SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirection never leads from https to plain http.
  SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  SetOption(curl, CURLOPT_FOLLOWLOCATION, 1);
  SetOption(curl, CURLOPT_MAXREDIRS, s.MaxRedirects);
  SetOption(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  SetOption(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
  SetOption(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1);
  SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2);
  // CURL_BLOB_COPY makes the library copy the PEM data, and a null CAPATH leaves these authorities
  // as the only ones trusted.
  if (!s.CaCertificates.isEmpty()) {
    curl_blob authorities{const_cast<char*>(s.CaCertificates.constData()),
                          size_t(s.CaCertificates.size()), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &authorities);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  SetOption(curl, CURLOPT_USERAGENT, secure ? "Mozilla/4.0" : "Mozilla/4.0 (compatible; ICS)");
  // An empty proxy and no-proxy list keep the environment's proxy settings out.
  SetOption(curl, CURLOPT_PROXY,
            s.ProxyAddress.isEmpty()
                ? QByteArray()
                : QStringLiteral("http://%1:%2").arg(s.ProxyAddress, s.ProxyPort).toUtf8());
  SetOption(curl, CURLOPT_NOPROXY, "");
  SetOption(curl, CURLOPT_PROXYTYPE, CURLPROXY_HTTP_1_0);
  SetOption(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1);
  SetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, s.HeadTimeoutMs);
  // The progress check ends a transfer at its deadline with a reason of its own; this is the
  // backstop should it not be called.
  SetOption(curl, CURLOPT_TIMEOUT_MS, s.DeadlineMs + 2000);
  // An announced length above the limit is refused before any body arrives; TakeBody covers
  // lengths never announced.
  if (s.MaxBytes >= 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(s.MaxBytes));

  curl_slist* list = curl_slist_append(nullptr, ("Accept: " + s.Accept).constData());
  if (!secure) {
    // Plain requests must not be answered from a cache on the way.
    list = curl_slist_append(list, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  return THeaderList(list);
}

}  // namespace

// FAborted is cleared first, so only an Abort made while this request waits ends it.
TFetchResult TWebClient::Fetch(const QString& url, QIODevice* sink,
                               const std::function<void(qint64)>& received) {
  FAborted = false;
  if (!IsWebUrl(url)) return Failure(QStringLiteral("%1 is not an http or https address").arg(url));
  const TCurl curl(curl_easy_init());
  if (!curl) return Failure(QStringLiteral("the network library could not start"));
  const THeaderList headers = Configure(curl.get(), QUrl(url), FSettings);
  // A QObject on this thread, so the queued byte counts run here inside loop.exec.
  QObject caller;
  TTransfer transfer(FSettings, FAborted, sink, &caller, received);
  // The library fills this with a detailed message on failure; it becomes the reason when Outcome
  // gives none.
  char errors[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, long(sink == nullptr));
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &TTransfer::OnBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &TTransfer::OnProgress);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);

  QEventLoop loop;
  std::atomic<bool> done = false;
  CURLcode code = CURLE_OK;
  // quit is queued to this thread, so it takes effect even if posted before exec starts; the done
  // test only skips the loop for a transfer already ended.
  std::thread worker([&] {
    transfer.Clock.start();
    code = curl_easy_perform(curl.get());
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  if (!done) loop.exec();
  // Joining before reading code or transfer keeps the worker's writes and the results apart.
  worker.join();

  // Reports the final count on every GET, whichever queued updates ran during the wait.
  if (received && sink) received(transfer.Count);
  TFetchResult result = Outcome(code, transfer);
  if (result.Ok)
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &result.ContentLength);
  if (!result.Ok && !result.Aborted && result.Reason.isEmpty())
    result.Reason = QString::fromUtf8(errors[0] ? errors : curl_easy_strerror(code));
  return result;
}

// Abort beats everything, then size, then a limit from GoOn, then a storage failure, then an HTTP
// refusal, so a 404 whose body TakeBody stopped (CURLE_WRITE_ERROR) reads "404 Not Found". A curl
// error with no flag set falls to the last branch with Ok false and an empty reason, which Fetch
// fills.
TFetchResult TWebClient::Outcome(int code, const TTransfer& transfer) const {
  TFetchResult result;
  // The last progress call may abort too, and a request aborted is never a success.
  if (FAborted) {
    result.Reason = kCancelled;
    result.Aborted = true;
  } else if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    result.TooLarge = true;
    result.Reason = QStringLiteral("the file is larger than %1")
                        .arg(FormatFileSize(FSettings.MaxBytes, fsuBytes));
  } else if (!transfer.Limit.isEmpty()) {
    result.Reason = transfer.Limit;
  } else if (transfer.SinkFailed) {
    result.Reason = transfer.Sink->errorString();
    if (result.Reason.isEmpty()) result.Reason = QStringLiteral("the data could not be stored");
  } else if (transfer.Status / 100 != 2 && transfer.Status > 0 &&
             (code == CURLE_OK || code == CURLE_WRITE_ERROR)) {
    result.HttpStatus = transfer.Status;
    result.Reason = QString::fromLatin1(transfer.ReasonPhrase);
  } else {
    result.Ok = code == CURLE_OK;
  }
  return result;
}
