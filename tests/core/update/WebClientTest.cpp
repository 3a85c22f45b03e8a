/*
 * Drives one web client against a local test server that answers plainly, over TLS and as a proxy,
 * and checks what each fetch returns and what the server logged. The suite starts a single shared
 * server and stores a 10000-byte file on it. Each test clears the server's request log first, so
 * it sees only its own requests. Fetch runs the client's blocking Get into an in-memory sink,
 * collecting the body and every progress count. The cases cover request lines, address families,
 * tunnels and certificates, body framing, broken answers, redirects, time limits, size limits,
 * aborts, failing sinks and refusals.
 */
#include "update/WebClient.h"

#include "support/UpdateServer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <netdb.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Bytes that differ from place to place, so a piece delivered twice or out of order shows.
QByteArray Pattern(int size) {
  QByteArray bytes(size, '\0');
  // The i / 26 term shifts each run of 26 bytes: byte 0 is 'a', byte 1 is 'h' ((7 + 0) % 26), and
  // byte 26 is 'b' ((182 + 1) % 26). The sequence repeats only every 676 bytes.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return bytes;
}

// Counts holds each value the progress callback reported, in the order it arrived.
struct TFetched {
  TFetchResult Result;
  QByteArray Body;
  QList<qint64> Counts;
};

TFetched Fetch(TWebClient& client, const QString& url) {
  TFetched fetched;
  // The buffer writes straight into fetched.Body and lives until Get returns, so the whole body
  // lands there.
  QBuffer sink(&fetched.Body);
  sink.open(QIODevice::WriteOnly);
  fetched.Result = client.Get(url, sink, [&](qint64 n) { fetched.Counts << n; });
  return fetched;
}

bool LocalhostHasIPv6() {
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  addrinfo* found = nullptr;
  // A nonzero result means localhost has no IPv6 address here. A zero result hands over a list
  // that must be freed.
  if (getaddrinfo("localhost", nullptr, &hints, &found) != 0) return false;
  freeaddrinfo(found);
  return true;
}

class WebClientTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One server for the whole suite. Tests that add files with Put leave them there for the tests
    // after them.
    FServer = std::make_unique<TUpdateServer>();
    FServer->Put("file.bin", Pattern(10000));
  }
  static void TearDownTestSuite() { FServer.reset(); }
  // Draining the log keeps requests from earlier tests out of each test's comparisons.
  void SetUp() override { FServer->TakeRequests(); }

  static TWebSettings Trusting() {
    TWebSettings web;
    // Trusts the test server's own authority, so its certificate verifies. The long time-out keeps
    // slow machines from failing the ordinary cases.
    web.CaCertificates = FServer->Authority();
    web.TimeoutMs = 10000;
    return web;
  }
  static TWebSettings Proxied(TWebSettings web = Trusting()) {
    // The proxy is the same test server's plain port, so proxied requests also appear in its log.
    web.ProxyAddress = QStringLiteral("127.0.0.1");
    web.ProxyPort = QString::number(FServer->HttpPort());
    return web;
  }
  // The server logs each request as tab-separated fields, so expected lines are joined the same
  // way.
  static QString Line(const QStringList& fields) { return fields.join(u'\t'); }

  static std::unique_ptr<TUpdateServer> FServer;
};

std::unique_ptr<TUpdateServer> WebClientTest::FServer;

TEST_F(WebClientTest, EveryRequestLineIsHttp10WithItsHeaders) {
  const QString tunnel = QStringLiteral("127.0.0.1:%1").arg(QUrl(FServer->SecureUrl("/")).port());
  const QString plainAgent = QStringLiteral("Mozilla/4.0 (compatible; ICS)");
  const QString secureAgent = QStringLiteral("Mozilla/4.0");
  const struct {
    const char* Name;
    QString Url;
    TWebSettings Web;
    QStringList Log;
  } cases[] = {
      {"plain",
       FServer->Url("/data/file.bin"),
       Trusting(),
       {Line({"GET", "/data/file.bin", "0", plainAgent, "*/*", "no-cache", "HTTP/1.0"})}},
      {"secure",
       FServer->SecureUrl("/data/file.bin"),
       Trusting(),
       {Line({"GET", "/data/file.bin", "0", secureAgent, "*/*", "", "HTTP/1.0"})}},
      {"plain through the proxy",
       "http://data.sonarium.invalid/data/file.bin",
       Proxied(),
       {Line({"GET", "/data/file.bin", "1", plainAgent, "*/*", "no-cache", "HTTP/1.0"})}},
      {"secure through the proxy's tunnel",
       FServer->SecureUrl("/data/file.bin"),
       Proxied(),
       {Line({"CONNECT", tunnel, "1", secureAgent, "", "", "HTTP/1.0"}),
        Line({"GET", "/data/file.bin", "0", secureAgent, "*/*", "", "HTTP/1.0"})}},
  };
  // In each case, the third log field is "1" only for a request the server received as a proxy.
  // The GET inside a tunnel is "0". Only plain requests carry the no-cache value and the longer
  // agent.
  for (const auto& c : cases) {
    TWebClient client(c.Web);
    const TFetched got = Fetch(client, c.Url);
    EXPECT_TRUE(got.Result.Ok) << c.Name << ": " << got.Result.FailureText().toStdString();
    EXPECT_EQ(got.Body, Pattern(10000)) << c.Name;
    EXPECT_EQ(got.Result.ContentLength, 10000) << c.Name;
    EXPECT_EQ(FServer->TakeRequests(), c.Log) << c.Name;
  }
}

// The client is given the IPv6 literal itself. A failed result with status 0 and an empty server
// log shows that no connection reached the server.
TEST_F(WebClientTest, AServerOnTheIPv6LoopbackOnlyIsNeverReached) {
  TUpdateServer ipv6(QStringLiteral("::1"));
  if (!ipv6.Unavailable().isEmpty())
    GTEST_SKIP() << "::1 cannot be used here: " << ipv6.Unavailable().toStdString();
  ipv6.Put("file.bin", Pattern(100));
  TWebClient client(Trusting());
  const TFetched got = Fetch(client, ipv6.Url("/data/file.bin", QStringLiteral("[::1]")));
  EXPECT_FALSE(got.Result.Ok);
  EXPECT_EQ(got.Result.HttpStatus, 0);
  EXPECT_TRUE(got.Body.isEmpty());
  EXPECT_TRUE(ipv6.TakeRequests().isEmpty());
}

TEST_F(WebClientTest, ANameWithBothLoopbacksIsReachedOverIPv4Only) {
  TUpdateServer ipv6(QStringLiteral("::1"));
  if (!ipv6.Unavailable().isEmpty())
    GTEST_SKIP() << "::1 cannot be used here: " << ipv6.Unavailable().toStdString();
  if (!LocalhostHasIPv6()) GTEST_SKIP() << "localhost does not resolve to ::1 here";
  ipv6.Put("file.bin", Pattern(100));
  TWebClient client(Trusting());
  // localhost resolves to ::1 here too, yet the server listening only there gets no request.
  const TFetched refused = Fetch(client, ipv6.Url("/data/file.bin", QStringLiteral("localhost")));
  EXPECT_FALSE(refused.Result.Ok);
  EXPECT_EQ(refused.Result.HttpStatus, 0);
  EXPECT_TRUE(ipv6.TakeRequests().isEmpty());
  // The shared server answers the same name, so the name is reached over IPv4.
  const TFetched answered =
      Fetch(client, FServer->Url("/data/file.bin", QStringLiteral("localhost")));
  EXPECT_TRUE(answered.Result.Ok) << answered.Result.FailureText().toStdString();
  EXPECT_EQ(answered.Body, Pattern(10000));
}

TEST_F(WebClientTest, TheProxysTunnelCarriesSecureFetchesThatAreStillVerified) {
  const struct {
    const char* Name;
    QString Url;
    bool Trusted;
    QString Reason;  // empty: the fetch succeeds
  } cases[] = {
      {"trusted", FServer->SecureUrl("/data/file.bin"), true, {}},
      {"untrusted authority", FServer->SecureUrl("/data/file.bin"), false, "certificate"},
      {"another name", FServer->SecureUrl("/data/file.bin", "localhost"), true, "host name"},
  };
  // Every case must open exactly one tunnel. When verification fails, the log holds only the
  // CONNECT, so no GET was sent through the rejected tunnel.
  for (const auto& c : cases) {
    TWebSettings web = Trusting();
    // With no authorities at all, the server's certificate cannot verify.
    if (!c.Trusted) web.CaCertificates.clear();
    TWebClient client(Proxied(web));
    const TFetched got = Fetch(client, c.Url);
    const QStringList requests = FServer->TakeRequests();
    ASSERT_FALSE(requests.isEmpty()) << c.Name;
    EXPECT_TRUE(requests[0].startsWith(QStringLiteral("CONNECT\t"))) << c.Name;
    EXPECT_EQ(requests.filter(QStringLiteral("CONNECT\t")).size(), 1) << c.Name;
    if (c.Reason.isEmpty()) {
      EXPECT_TRUE(got.Result.Ok) << c.Name << ": " << got.Result.FailureText().toStdString();
      EXPECT_EQ(got.Body, Pattern(10000)) << c.Name;
      EXPECT_EQ(requests.size(), 2) << c.Name;
    } else {
      EXPECT_FALSE(got.Result.Ok) << c.Name;
      EXPECT_TRUE(got.Result.Reason.contains(c.Reason))
          << c.Name << ": " << got.Result.Reason.toStdString();
      EXPECT_TRUE(got.Body.isEmpty()) << c.Name;
      EXPECT_EQ(requests.size(), 1) << c.Name;
    }
  }
}

TEST_F(WebClientTest, ATunnelTheProxyRefusesIsAFailure) {
  TWebClient client(Proxied());
  // The .invalid host cannot resolve. The reason must carry the proxy's 403, not a lookup failure.
  const TFetched got = Fetch(client, "https://data.sonarium.invalid/data/file.bin");
  EXPECT_FALSE(got.Result.Ok);
  EXPECT_TRUE(got.Result.Reason.contains(QStringLiteral("403"))) << got.Result.Reason.toStdString();
}

TEST_F(WebClientTest, ABodyEndsAtItsLengthItsLastChunkOrTheConnectionsEnd) {
  FServer->Put("framed.bin", Pattern(25000));
  const struct {
    const char* Path;
    qint64 Length;
  } framings[] = {
      {"/data/framed.bin", 25000},
      {"/chunked/framed.bin", -1},
      {"/nolength/framed.bin", -1},
  };
  TWebClient client(Trusting());
  for (const auto& f : framings) {
    // Each framing is fetched over both plain and TLS connections with the same client, so the
    // client is reused across requests.
    for (const QString& url : {FServer->Url(f.Path), FServer->SecureUrl(f.Path)}) {
      const TFetched got = Fetch(client, url);
      EXPECT_TRUE(got.Result.Ok) << url.toStdString() << ": "
                                 << got.Result.FailureText().toStdString();
      EXPECT_EQ(got.Body, Pattern(25000)) << url.toStdString();
      // ContentLength is -1 whenever the server announced no length, even though the full body
      // arrived.
      EXPECT_EQ(got.Result.ContentLength, f.Length) << url.toStdString();
      ASSERT_FALSE(got.Counts.isEmpty());
      EXPECT_EQ(got.Counts.last(), 25000);
      // The counts must be non-decreasing and end at the body's size, so each count is a running
      // total.
      EXPECT_TRUE(std::is_sorted(got.Counts.begin(), got.Counts.end()));
      const TFetchResult head = client.Head(url);
      EXPECT_TRUE(head.Ok) << url.toStdString();
      EXPECT_EQ(head.ContentLength, f.Length) << url.toStdString();
    }
  }
}

TEST_F(WebClientTest, AnAnswerShorterThanItsLengthIsAFailure) {
  TWebClient client(Trusting());
  for (const QString& url :
       {FServer->Url("/short/file.bin"), FServer->SecureUrl("/short/file.bin")}) {
    const TFetched got = Fetch(client, url);
    EXPECT_FALSE(got.Result.Ok) << url.toStdString();
    // Aborted stays false, which tells a broken answer apart from a call to Abort. Status 0 marks
    // a failure below the HTTP level, even though a status line arrived.
    EXPECT_FALSE(got.Result.Aborted);
    EXPECT_EQ(got.Result.HttpStatus, 0);
    EXPECT_FALSE(got.Result.Reason.isEmpty());
  }
}

TEST_F(WebClientTest, AnAnswerThatIsNoHttpIsAFailureWithAReason) {
  // Numbers of update_server.py's GARBLED answers: no status line, a malformed status, an invalid
  // length, a malformed header line, malformed chunks, a last chunk missing, a head without its
  // end, nothing at all, a transfer coding never asked for.
  for (const int n : {0, 1, 2, 3, 5, 6, 7, 9, 10}) {
    TWebSettings web = Trusting();
    web.TimeoutMs = 5000;
    TWebClient client(web);
    const QString url = FServer->Url(QStringLiteral("/garbled/%1").arg(n));
    QElapsedTimer clock;
    clock.start();
    const TFetched got = Fetch(client, url);
    // The limit of 4000 ms, under the 5000 ms time-out, proves each answer is rejected while it is
    // read, not by waiting the time-out out.
    EXPECT_LT(clock.elapsed(), 4000) << url.toStdString();
    EXPECT_FALSE(got.Result.Ok) << url.toStdString();
    EXPECT_EQ(got.Result.HttpStatus, 0) << url.toStdString();
    EXPECT_FALSE(got.Result.Reason.isEmpty()) << url.toStdString();
  }
  // A redirection that leads nowhere is the server's refusal.
  TWebClient client(Trusting());
  // The failure text reports the redirect's own status and reason phrase.
  EXPECT_EQ(Fetch(client, FServer->Url("/garbled/11")).Result.FailureText(),
            QStringLiteral("Failed: 302 Found"));
}

TEST_F(WebClientTest, RedirectsResolveTheirLocationAndNeverLeaveHttps) {
  const auto to = [](const QString& target) {
    // Builds a path on which the server redirects to target, percent-encoded so that it stays a
    // single path segment.
    return QStringLiteral("/to/") + QString::fromLatin1(QUrl::toPercentEncoding(target));
  };
  const struct {
    const char* Name;
    QString Url;
    bool Ok;
  } cases[] = {
      {"relative", FServer->Url("/relative/file.bin"), true},
      {"plain to secure", FServer->Url(to(FServer->SecureUrl("/data/file.bin"))), true},
      {"secure to plain", FServer->SecureUrl(to(FServer->Url("/data/file.bin"))), false},
      {"to another scheme", FServer->Url(to("ftp://127.0.0.1/file.bin")), false},
  };
  for (const auto& c : cases) {
    TWebClient client(Trusting());
    const TFetched got = Fetch(client, c.Url);
    EXPECT_EQ(got.Result.Ok, c.Ok) << c.Name << ": " << got.Result.FailureText().toStdString();
    EXPECT_EQ(got.Body, c.Ok ? Pattern(10000) : QByteArray()) << c.Name;
    // A followed redirect logs two requests. A refused one logs only the first, so the refused
    // target is never requested.
    EXPECT_EQ(FServer->TakeRequests().size(), c.Ok ? 2 : 1) << c.Name;
  }
  TWebSettings web = Trusting();
  // With a limit of two, a chain of two redirects succeeds and a chain of three fails with
  // "redirect" in the reason.
  web.MaxRedirects = 2;
  TWebClient client(web);
  EXPECT_TRUE(Fetch(client, FServer->Url("/redirect/2/data/file.bin")).Result.Ok);
  const TFetched refused = Fetch(client, FServer->Url("/redirect/3/data/file.bin"));
  EXPECT_FALSE(refused.Result.Ok);
  EXPECT_TRUE(refused.Result.Reason.contains(QStringLiteral("redirect")))
      << refused.Result.Reason.toStdString();
}

TEST_F(WebClientTest, TheTimeOutCountsFromTheLastProgressOnly) {
  FServer->Put("pieces.bin", Pattern(12 * 4096));
  TWebSettings web = Trusting();
  web.TimeoutMs = 1500;
  TWebClient client(web);
  QElapsedTimer clock;
  clock.start();
  // Twelve pieces a quarter of a second apart: longer than the time-out in all, never silent
  // for that long.
  const TFetched slow = Fetch(client, FServer->Url("/slow/250/pieces.bin"));
  EXPECT_TRUE(slow.Result.Ok) << slow.Result.FailureText().toStdString();
  // The twelve pieces, 250 ms apart, take about 3000 ms in all, twice the 1500 ms time-out, yet
  // each gap stays well under it.
  EXPECT_GT(clock.elapsed(), 2000);
  EXPECT_EQ(slow.Body, Pattern(12 * 4096));
}

// Each limit against a server that keeps within the others: the request ends soon after the
// limit, whatever the server would still send, with the limit as its reason.
TEST_F(WebClientTest, EveryLimitEndsATransferThatOverstepsIt) {
  FServer->Put("pieces.bin", Pattern(12 * 4096));
  FServer->Put("bytes.bin", Pattern(300));
  const struct {
    const char* Name;
    const char* Path;
    std::function<void(TWebSettings&)> Limit;
    const char* Reason;
    int LimitMs;
  } cases[] = {
      {"a silent server", "/hang/bytes.bin", [](TWebSettings& w) { w.TimeoutMs = 1000; },
       "Failed: the server sent nothing for 1 s", 1000},
      {"a head sent a byte at a time", "/slowhead/100/bytes.bin",
       [](TWebSettings& w) { w.HeadTimeoutMs = 1500; }, "Failed: no answer within 1.5 s", 1500},
      {"a body sent a byte at a time", "/trickle/100/bytes.bin",
       [](TWebSettings& w) {
         w.RateGraceMs = 1000;
         w.MinBytesPerSecond = 100;
       },
       "Failed: the transfer was slower than 100 B/s", 1000},
      {"a steady transfer without end", "/slow/250/pieces.bin",
       [](TWebSettings& w) { w.DeadlineMs = 1500; }, "Failed: the transfer took longer than 1.5 s",
       1500},
  };
  for (const auto& c : cases) {
    for (const QString& url : {FServer->Url(c.Path), FServer->SecureUrl(c.Path)}) {
      TWebSettings web = Trusting();
      // Only one limit is set per case. The Trusting settings give every other limit a generous
      // value.
      c.Limit(web);
      TWebClient client(web);
      QElapsedTimer clock;
      clock.start();
      const TFetched got = Fetch(client, url);
      const qint64 elapsed = clock.elapsed();
      // The reason shows the limit in seconds: 1000 ms becomes "1 s" and 1500 ms becomes "1.5 s".
      EXPECT_EQ(got.Result.FailureText(), QString::fromLatin1(c.Reason)) << url.toStdString();
      EXPECT_FALSE(got.Result.Aborted) << c.Name;
      // The request may not end before its limit, and it must end within 2.5 s after it.
      EXPECT_GE(elapsed, c.LimitMs) << c.Name;
      EXPECT_LT(elapsed, c.LimitMs + 2500) << c.Name;
    }
  }
}

TEST_F(WebClientTest, ABodyPastTheSizeLimitIsRefusedAnnouncedOrNot) {
  for (const char* path : {"/data/file.bin", "/nolength/file.bin", "/chunked/file.bin"}) {
    TWebSettings web = Trusting();
    web.MaxBytes = 9999;
    TWebClient client(web);
    const TFetched refused = Fetch(client, FServer->Url(path));
    EXPECT_FALSE(refused.Result.Ok) << path;
    EXPECT_TRUE(refused.Result.TooLarge) << path;
    // No more than the limit reaches the sink, whether the length was announced, missing or
    // chunked.
    EXPECT_LE(refused.Body.size(), 9999) << path;
    // The thousands separator comes from the fixed en_US locale set in main.
    EXPECT_EQ(refused.Result.FailureText(),
              QStringLiteral("Failed: the file is larger than 9,999 B"));
    // The same client, with a limit equal to the file's 10000 bytes, accepts the file, so the
    // limit is inclusive.
    client.SetMaxBytes(10000);
    const TFetched taken = Fetch(client, FServer->Url(path));
    EXPECT_TRUE(taken.Result.Ok) << path << ": " << taken.Result.FailureText().toStdString();
    EXPECT_EQ(taken.Body, Pattern(10000)) << path;
  }
}

TEST_F(WebClientTest, AbortFromAnEventEndsTheWait) {
  TWebClient client(Trusting());
  for (const QString& url :
       {FServer->Url("/hang/file.bin"), FServer->SecureUrl("/slow/500/file.bin")}) {
    // Fires from the event loop that Get runs while it waits, 300 ms into the request.
    QTimer::singleShot(300, [&client] { client.Abort(); });
    QElapsedTimer clock;
    clock.start();
    const TFetched got = Fetch(client, url);
    EXPECT_LT(clock.elapsed(), 3000) << url.toStdString();
    EXPECT_FALSE(got.Result.Ok);
    EXPECT_TRUE(got.Result.Aborted) << url.toStdString();
  }
  // From inside the progress callback, over TLS, as a size limit does it.
  FServer->Put("large.bin", Pattern(200000));
  QByteArray body;
  QBuffer sink(&body);
  sink.open(QIODevice::WriteOnly);
  const TFetchResult limited =
      client.Get(FServer->SecureUrl("/slow/20/large.bin"), sink, [&client](qint64 received) {
        // Aborts once more than 20000 of the 200000 bytes have arrived, so the body must stay
        // short of the full file.
        if (received > 20000) client.Abort();
      });
  EXPECT_TRUE(limited.Aborted);
  EXPECT_FALSE(limited.Ok);
  EXPECT_LT(body.size(), 200000);
  // The next request starts afresh.
  EXPECT_TRUE(Fetch(client, FServer->Url("/data/file.bin")).Result.Ok);
}

TEST_F(WebClientTest, ASinkThatCannotTakeTheBodyEndsTheFetch) {
  TWebClient client(Trusting());
  QByteArray bytes;
  QBuffer sink(&bytes);
  // Opened for reading only, so every write of the body fails.
  sink.open(QIODevice::ReadOnly);
  QElapsedTimer clock;
  clock.start();
  const TFetchResult got = client.Get(FServer->Url("/data/file.bin"), sink);
  // At once, not when the time-out runs out.
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_FALSE(got.Ok);
  EXPECT_FALSE(got.Reason.isEmpty());
  // The result's reason is the sink's own error text.
  EXPECT_EQ(got.Reason, sink.errorString());
}

TEST_F(WebClientTest, RefusalsCarryStatusAndReasonPhrase) {
  TWebClient client(Trusting());
  for (const QString& url : {FServer->Url("/status/404"), FServer->SecureUrl("/status/404")}) {
    const TFetched got = Fetch(client, url);
    EXPECT_EQ(got.Result.FailureText(), QStringLiteral("Failed: 404 Not Found"));
    // Head reports the refusal through its status, without a body.
    EXPECT_EQ(client.Head(url).HttpStatus, 404);
  }
  EXPECT_EQ(Fetch(client, FServer->Url("/status/503")).Result.FailureText(),
            QStringLiteral("Failed: 503 Service Unavailable"));
  // What the server says is shown, but never drives the terminal or the window.
  EXPECT_EQ(Fetch(client, FServer->Url("/reason/500/%1B%5B2J%1B%5D0%3Bowned%07Broken%0D%09end"))
                .Result.FailureText(),
            QStringLiteral("Failed: 500 [2J]0;ownedBroken\tend"));
}

}  // namespace
