#pragma once

#include <QString>
#include <QStringList>

enum TPromptKind { pkError, pkWarning, pkInformation, pkConfirmation };
enum TPromptButton { pbNone = 0, pbOK = 1, pbYes = 2, pbNo = 4, pbCancel = 8 };

// What a save question asks, and what the user answered.
struct TSaveRequest {
  QString Title;
  QString Start;          // the folder the dialog opens in
  QStringList Filters;    // "CSV files (*.csv)", ...
  QString DefaultSuffix;  // added to a name typed without one
  bool ConfirmOverwrite = true;
};
struct TSaveAnswer {
  QString FileName;  // empty when cancelled
  int Filter = 0;    // the index of the filter chosen
};

// Every message and question the program puts to the user goes through here: the window shows
// dialogs, the command line writes to standard error, tests script the answers.
class IUserPrompt {
 public:
  virtual ~IUserPrompt() = default;
  // Returns the button chosen, one of buttons.
  virtual TPromptButton MessageBox(TPromptKind kind, const QString& text, int buttons) = 0;
  // A message box with a caption of its own ("Search Results").
  virtual TPromptButton MessageBox(TPromptKind kind, const QString& caption, const QString& text,
                                   int buttons) {
    (void)caption;
    return MessageBox(kind, text, buttons);
  }
  // A folder or an existing file the user picks, starting at start; empty when cancelled.
  virtual QString AskFolder(const QString& start) = 0;
  virtual QString AskOpenFile(const QString& start, const QString& filter) = 0;
  virtual TSaveAnswer AskSaveFile(const TSaveRequest& request) {
    (void)request;
    return {};
  }
  // The files a command could not handle, one line each with the reason, in a form the user
  // can scroll, select and copy.
  virtual void ShowFailures(const QString& caption, const QStringList& lines) {
    MessageBox(pkError, caption, lines.join(u'\n'), pbOK);
  }
};

// Answers every question with a fixed button and keeps the texts, for tests and batch runs.
class TRecordingPrompt : public IUserPrompt {
 public:
  explicit TRecordingPrompt(TPromptButton answer = pbOK) : FAnswer(answer) {}
  TPromptButton MessageBox(TPromptKind, const QString& text, int buttons) override {
    Texts << text;
    return (buttons & FAnswer) ? FAnswer : static_cast<TPromptButton>(buttons & -buttons);
  }
  QString AskFolder(const QString& start) override {
    Starts << start;
    return Take(Folders);
  }
  QString AskOpenFile(const QString& start, const QString&) override {
    Starts << start;
    return Take(Files);
  }
  TSaveAnswer AskSaveFile(const TSaveRequest& request) override {
    SaveRequests << request;
    return SaveAnswers.isEmpty() ? TSaveAnswer() : SaveAnswers.takeFirst();
  }
  void ShowFailures(const QString& caption, const QStringList& lines) override {
    FailureCaptions << caption;
    FailureLines << lines;
  }

  QStringList Texts;
  // Where the file and folder questions started.
  QStringList Starts;
  QStringList FailureCaptions;
  QStringList FailureLines;
  // Answers to the folder and file questions, taken in order; empty when they run out.
  QStringList Folders;
  QStringList Files;
  QList<TSaveRequest> SaveRequests;
  QList<TSaveAnswer> SaveAnswers;

 private:
  static QString Take(QStringList& answers) { return answers.isEmpty() ? QString() : answers.takeFirst(); }
  TPromptButton FAnswer;
};
