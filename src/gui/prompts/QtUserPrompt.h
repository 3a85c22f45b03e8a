/*
 * Declares the Qt form of the prompt interface; every message box and file dialog it opens is
 * parented on the one widget given at construction.
 */
#pragma once

#include "prompts/UserPrompt.h"

class QWidget;

// The window's way of asking: message boxes and file dialogs, over a parent window.
class TQtUserPrompt : public IUserPrompt {
 public:
  explicit TQtUserPrompt(QWidget* parent) : FParent(parent) {}
  TPromptButton MessageBox(TPromptKind kind, const QString& text, int buttons) override;
  TPromptButton MessageBox(TPromptKind kind, const QString& caption, const QString& text,
                           int buttons) override;
  QString AskFolder(const QString& start) override;
  QString AskOpenFile(const QString& start, const QString& filter) override;
  TSaveAnswer AskSaveFile(const TSaveRequest& request) override;
  void ShowFailures(const QString& caption, const QStringList& lines) override;

 private:
  // Passed as parent to every box and file dialog, so each one opens over that window.
  QWidget* FParent;
};
