#pragma once

#include <QString>

#include <utility>

// What went wrong, for the code to act on; the user reads the text beside it.
enum class TFailureKind {
  None,
  Other,
  ChangedSinceRead,
  NotRegularFile,
  NoMPEGAudio,
  TagNotReadCompletely,
  TargetExists,
  NameTooLong,
  NameNotAccepted,  // the file system takes no such name (letters beyond ASCII, say)
  NameUnusable,     // empty, or it would hide the file
  TimeNotKept,
};

// The outcome of one step on one file: no kind and no text when it went well.
struct TReason {
  TFailureKind Kind = TFailureKind::None;
  QString Text;

  TReason() = default;
  TReason(TFailureKind kind, QString text) : Kind(kind), Text(std::move(text)) {}
  // A text without a kind of its own; empty: no failure.
  static TReason FromText(const QString& text) {
    return text.isEmpty() ? TReason() : TReason(TFailureKind::Other, text);
  }
  bool Failed() const { return Kind != TFailureKind::None; }
};

// A file a long command had to leave out, and why; the command went on with the others.
struct TFileFailure {
  QString FileName;
  QString Message;
  TFailureKind Kind = TFailureKind::Other;

  static TFileFailure Of(const QString& fileName, const TReason& reason) {
    return {fileName, reason.Text, reason.Kind};
  }
};
