#pragma once

#include <QString>

// Appends one line per message to a log file and closes it at once, so the log is complete
// however the program ends. A log that cannot be written never stops the work that logs.
class TKelLogFile {
 public:
  TKelLogFile();

  const QString& FileName() const { return FFileName; }
  // Empty means the program file's path with ".log". Creates the folder and, with
  // DeleteOnChangeName, deletes an existing log of that name.
  void SetFileName(const QString& value);

  bool Enabled = true;
  bool DeleteOnChangeName = true;
  bool TimeStamp = false;
  // Qt date-time format; the program's short date and long time by default.
  QString DateTimeFormatStr = QStringLiteral("yyyy-MM-dd hh:mm:ss");
  QString PrefixText;
  bool UserName = false;
  bool ComputerName = false;

  // The last line written.
  const QString& LogText() const { return FLogText; }
  // Writes one line; false when the file could not be written.
  bool SetLogText(const QString& message);

  // The line a message becomes, from the settings above.
  QString FormatLine(const QString& message) const;

 private:
  QString FFileName;
  QString FLogText;
};
