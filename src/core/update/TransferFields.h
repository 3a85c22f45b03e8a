#pragma once

#include <QString>

// What a transfer dialog shows, kept by the work it describes; the window mirrors it, the
// command line prints parts of it.
struct TTransferFields {
  QString File = QStringLiteral("-");
  QString Speed = QStringLiteral("0 KB/sec");
  QString Status = QStringLiteral("Downloading file");
  QString ElapsedTime = QStringLiteral("00:00:00");
  QString RemainingTime = QStringLiteral("00:00:00");
  QString Transfer = QStringLiteral("0 KB of 0 KB");
  // The current file, and (for the data file update) the whole run, in bytes.
  qint64 FilePosition = 0;
  qint64 FileMaximum = 0;
  qint64 RunPosition = 0;
  qint64 RunMaximum = 0;
  // Also the sign that a run is under way and not cancelled.
  bool CancelEnabled = false;
};

// The elapsed and remaining times of a transfer that has moved done of total bytes in seconds;
// the remaining time stays as it was until some bytes have come.
void SetTransferTimes(TTransferFields& fields, qint64 seconds, qint64 done, qint64 total);

class ITransferView {
 public:
  virtual ~ITransferView() = default;
  virtual void FieldsChanged(const TTransferFields& fields) = 0;
  // The source as it fits the file field.
  virtual QString ShortenSource(const QString& source) { return source; }
  // The work is over for the dialog (cancelled): it closes.
  virtual void CloseView() {}
};
