#pragma once

#include <QString>
#include <QWidget>

// With SONARIUM_SCREENSHOT_DIR set (a trial under a real X server), keeps a picture of the
// widget as the window system shows it in that folder.
inline void SaveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = qEnvironmentVariable("SONARIUM_SCREENSHOT_DIR");
  if (!folder.isEmpty()) widget.grab().save(folder + u'/' + name);
}
