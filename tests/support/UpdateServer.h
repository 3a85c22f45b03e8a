#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The web server of the update tests (update_server.py), on one loopback address (127.0.0.1
// unless given). It serves the files written into Served(), over HTTP and, with a certificate
// authority made for the run, HTTPS; its plain port is also a proxy that tunnels to 127.0.0.1.
class TUpdateServer {
 public:
  explicit TUpdateServer(const QString& address = QStringLiteral("127.0.0.1")) {
    QDir(FRoot.path()).mkpath(QStringLiteral("served"));
    QDir(FRoot.path()).mkpath(QStringLiteral("certs"));
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(SONARIUM_TEST_SUPPORT_DIR "/update_server.py"), Served(),
                    FRoot.filePath(QStringLiteral("certs")), address});
    if (!FProcess.waitForStarted(10000) || !FProcess.waitForReadyRead(30000)) {
      ADD_FAILURE() << "the test web server did not start";
      return;
    }
    const QString line = QString::fromLatin1(FProcess.readLine()).simplified();
    if (line.startsWith(QStringLiteral("NOBIND "))) {
      FUnavailable = line.mid(7);
      return;
    }
    const QStringList words = line.split(u' ');
    if (words.size() == 4) {
      FHttpPort = words[1].toInt();
      FHttpsPort = words[3].toInt();
    }
    EXPECT_GT(FHttpPort, 0);
    EXPECT_GT(FHttpsPort, 0);
  }
  ~TUpdateServer() {
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(3000)) {
      FProcess.kill();
      FProcess.waitForFinished(3000);
    }
  }

  // Why the server could not listen on its address; empty when it does.
  QString Unavailable() const { return FUnavailable; }
  QString Served() const { return FRoot.filePath(QStringLiteral("served")); }
  int HttpPort() const { return FHttpPort; }
  QString Url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const {
    return QStringLiteral("http://%1:%2%3").arg(host).arg(FHttpPort).arg(path);
  }
  QString SecureUrl(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const {
    return QStringLiteral("https://%1:%2%3").arg(host).arg(FHttpsPort).arg(path);
  }
  // The authority's certificate (PEM), trusted by the tests only.
  QByteArray Authority() const {
    QFile pem(FRoot.filePath(QStringLiteral("certs/ca.pem")));
    return pem.open(QIODevice::ReadOnly) ? pem.readAll() : QByteArray();
  }
  void Put(const QString& name, const QByteArray& bytes) const {
    QFile file(Served() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  // The requests so far, one line each: method, path, proxied, User-Agent, Accept,
  // Cache-Control, version of the request line (tab-separated); the log starts empty again
  // afterwards.
  QStringList TakeRequests() const {
    QFile log(Served() + QStringLiteral("/requests.log"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    log.close();
    log.remove();
    return lines;
  }

 private:
  QTemporaryDir FRoot;
  QProcess FProcess;
  int FHttpPort = 0;
  int FHttpsPort = 0;
  QString FUnavailable;
};
