// The journal's history: the finished commands, the point Undo and Redo move, and the steps.
#include "editing/WriteJournal.h"

#include "components/PosixFile.h"
#include "editing/WriteJournalRecord.h"
#include "fileio/FileStamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenPath(const QString& path, int flags) {
  return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
}

bool Exists(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The newest command not undone, or the undone one just after it.
qsizetype StepIndex(const QList<TJournalStep>& history, bool redo) {
  qsizetype applied = history.size() - 1;
  while (applied >= 0 && history[applied].Undone) --applied;
  if (!redo) return applied;
  return applied + 1 < history.size() ? applied + 1 : -1;
}

TJournalCommand CommandOf(const TJournalStep& step) {
  return {step.Command.Name,     int(step.Command.Files.size()),
          step.Command.Finished, step.Command.Origin,
          step.Undone,           step.Damaged};
}

// The file is still what the step's record says the last step left: the same size and bytes
// where the tags are. Records of the older form know the size and times only.
bool Unchanged(const TJournalDone::TFile& file) {
  if (file.Stamp.DigestLength < 0) return StampOfFile(file.FinalPath, -1) == file.Stamp;
  const TFileStamp now = StampOfFile(file.FinalPath, file.Stamp.DigestLength);
  return now.IsValid() && now.Size == file.Stamp.Size &&
         now.DigestLength == file.Stamp.DigestLength && now.Digest == file.Stamp.Digest;
}

void RemoveFolders(const QStringList& folders) {
  for (const QString& folder : folders) QDir(folder).removeRecursively();
}

}  // namespace

QList<TJournalStep> ReadJournalHistory(const QStringList& folders, QStringList* dropped) {
  QList<TJournalStep> steps;
  QHash<QString, qsizetype> index;
  QStringList orphans;
  for (const QString& folder : folders) {
    TJournalDone done;
    const TDoneRead read = ReadJournalDone(folder, done);
    if (read == TDoneRead::Missing) continue;  // running, or interrupted
    if (read == TDoneRead::Damaged || done.Kind == TJournalKind::Command) {
      index.insert(QFileInfo(folder).fileName(), steps.size());
      steps.append({folder, done, folder, done, {}, false, read == TDoneRead::Damaged});
      continue;
    }
    const auto of = index.constFind(done.Of);
    if (of == index.constEnd()) {
      orphans << folder;
      continue;
    }
    TJournalStep& step = steps[*of];
    step.Latest = folder;
    step.LatestDone = done;
    step.Steps << folder;
    step.Undone = done.Kind == TJournalKind::Undo;
  }
  // What was undone before a newer command ran can no longer be redone.
  const qsizetype applied = StepIndex(steps, false);
  QList<TJournalStep> history;
  for (qsizetype i = 0; i < steps.size(); ++i) {
    if (steps[i].Undone && i < applied)
      orphans << steps[i].AllFolders();
    else
      history << steps[i];
  }
  if (dropped) *dropped = orphans;
  return history;
}

QList<TJournalCommand> TWriteJournal::Commands() const {
  QList<TJournalCommand> commands;
  const QList<TJournalStep> history = ReadJournalHistory(CommandFolders());
  for (auto step = history.crbegin(); step != history.crend(); ++step) commands << CommandOf(*step);
  return commands;
}

TJournalCommand TWriteJournal::Next(bool redo) const {
  const QList<TJournalStep> history = ReadJournalHistory(CommandFolders());
  const qsizetype at = StepIndex(history, redo);
  return at < 0 ? TJournalCommand() : CommandOf(history[at]);
}

TUndoResult TWriteJournal::Step(bool redo) {
  TUndoResult result;
  const QList<TJournalStep> history = ReadJournalHistory(CommandFolders());
  const qsizetype at = StepIndex(history, redo);
  if (at < 0) return result;
  const TJournalStep& step = history[at];
  result.Undone = step.Command.Name;
  const TJournalDone& done = step.LatestDone;
  const TFd fd(OpenPath(step.Latest + u'/' + kJournalFilesName, O_RDONLY));
  struct stat st {};
  bool damaged = step.Damaged || !fd.IsOpen() || ::fstat(fd.Get(), &st) != 0;
  QList<TPlannedWrite> plan;
  QList<TJournalRecord> records;
  QList<TJournalRecordBytes> payloads;
  QList<TFileFailure> changed;
  // Every record is checked before any file is written: a damaged one puts back nothing.
  for (auto f = done.Files.crbegin(); f != done.Files.crend() && !damaged; ++f) {
    TJournalRecord r;
    TJournalRecordBytes bytes;
    if (ReadJournalRecord(fd.Get(), st.st_size, f->Offset, r) != TRecordRead::Whole ||
        !ReadJournalPayload(fd.Get(), r, bytes)) {
      damaged = true;
    } else if (!Unchanged(*f)) {
      changed.append({f->FinalPath, (redo ? QStringLiteral("changed since %1 was undone; left "
                                                           "as it is")
                                          : QStringLiteral("changed since %1 wrote it; left as "
                                                           "it is"))
                                        .arg(done.Name)});
    } else {
      plan.append({f->FinalPath, r.Path});
      records << r;
      payloads << bytes;
    }
  }
  if (damaged) {
    const QString why = QStringLiteral("the record of %1 is damaged; nothing of it was put back")
                            .arg(step.Damaged ? QStringLiteral("a command") : done.Name);
    if (done.Files.isEmpty()) result.Failures.append({step.Latest, why});
    for (const TJournalDone::TFile& f : done.Files) result.Failures.append({f.FinalPath, why});
    // It can never be taken, and must not hide the commands before it.
    RemoveFolders(step.AllFolders());
    return result;
  }
  result.Failures << changed;
  if (plan.isEmpty()) return result;
  const QString failure =
      Begin(done.Name, plan, int(redo ? TJournalKind::Redo : TJournalKind::Undo),
            QFileInfo(step.Folder).fileName());
  if (!failure.isEmpty()) {
    result.Failures.append({FFolder, failure});
    return result;
  }
  for (qsizetype i = 0; i < plan.size(); ++i) {
    bool moved = false;
    // The time is set once more below: what keeping it here came to does not count.
    TReason firstTime;
    const QString why =
        PutBackRecordedFile(records[i], payloads[i], plan[i].Path, moved, firstTime);
    if (!why.isEmpty()) result.Failures.append({plan[i].Path, why});
    const QString now =
        Exists(plan[i].Target) && !Exists(plan[i].Path) ? plan[i].Target : plan[i].Path;
    // Set once more, as the last thing: a FAT driver gives a renamed file the time of the rename.
    if (why.isEmpty()) {
      const TReason time = SetModifiedTime(now, records[i].Modified);
      if (time.Failed()) result.Failures.append(TFileFailure::Of(now, time));
    }
    Written(plan[i].Path, now, moved || !why.isEmpty());
    if (why.isEmpty()) result.Restored.append(plan[i]);
  }
  result.Failures << Finish();
  return result;
}

QString TWriteJournal::MovedTo(const QString& path) {
  if (!FMovesRead) {
    FMovesRead = true;
    // Oldest first, so that a later command's rename of the same name wins.
    for (const QString& folder : CommandFolders()) {
      TJournalDone done;
      if (ReadJournalDone(folder, done) != TDoneRead::Whole) continue;
      const TFd fd(OpenPath(folder + u'/' + kJournalFilesName, O_RDONLY));
      struct stat st {};
      if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0) continue;
      for (const TJournalDone::TFile& f : done.Files) {
        TJournalRecord r;
        if (ReadJournalRecord(fd.Get(), st.st_size, f.Offset, r) == TRecordRead::Whole &&
            r.Path != f.FinalPath)
          FMoves.insert(r.Path, f.FinalPath);
      }
    }
  }
  QString at = path;
  // A name can come back to one it bore before (undo, then the command again): the bound
  // ends such a circle.
  for (int step = 0; step < 64; ++step) {
    const auto next = FMoves.constFind(at);
    if (next == FMoves.constEnd()) break;
    at = *next;
    if (Exists(at)) return at;
  }
  return QString();
}
