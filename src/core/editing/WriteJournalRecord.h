#pragma once

#include "fileio/FileStamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The journal's files as they lie on disk, and putting a file back from them. A command's
// folder holds "files" (what each file held before the command wrote it, appended as the
// command goes) and, once the command has ended, "done" (each file as the command left it).
// Both carry checksums, so that a damaged record is never taken for a whole one; records of
// the older form, without them, are still read.

inline constexpr char kJournalFilesName[] = "files";
inline constexpr char kJournalDoneName[] = "done";

quint64 JournalChecksum(QByteArrayView bytes, quint64 seed = 0);

// What a record says of one file; its bytes stay on disk until a restore needs them.
struct TJournalRecord {
  QString Path, Target;
  qint64 OldSize = 0;
  qint64 Modified = 0;
  qint64 PrefixLength = 0, TailLength = 0, SampleLength = 0;
  // The prefix is kept without the zeros it ends with: the padding of a tag.
  qint64 PrefixStored = 0;
  qint64 Payload = 0;  // where the prefix starts in the record file
  bool Checked = false;
  qint64 PayloadEnd() const { return Payload + PrefixStored + TailLength + SampleLength; }
  qint64 End() const { return PayloadEnd() + (Checked ? 8 : 0); }
};

struct TJournalRecordBytes {
  QByteArray Prefix, Tail, Sample;
};

enum class TRecordRead {
  Whole,
  TargetOnly,  // the record only gives the file another target
  End,         // no record starts here: the end of the file
  Cut,         // the record runs past the end of the file (a kill while it was written)
  Damaged,
};

TRecordRead ReadJournalRecord(int fd, qint64 fileSize, qint64 offset, TJournalRecord& record);
// False when the bytes cannot be read whole or fail their checksum.
bool ReadJournalPayload(int fd, const TJournalRecord& record, TJournalRecordBytes& bytes);

QByteArray JournalFilesHeader(const QString& command);
// The record's start; the payload and then JournalPayloadTrailer follow it.
QByteArray JournalRecordHeader(const TJournalRecord& record);
QByteArray JournalPayloadTrailer(quint64 sum);
// Chained over the prefix as stored, the tail and the sample, in this order.
quint64 JournalPayloadSum(QByteArrayView prefix, QByteArrayView tail, QByteArrayView sample);
QByteArray JournalTargetRecord(const QString& path, const QString& target);

// The records of an unfinished command in file order, each path once: where it was first
// recorded, with what was recorded of it last and its last target.
struct TJournalRecords {
  QString Command;
  QList<TJournalRecord> Records;
  // Something other than a record cut short at the end: what follows cannot be trusted.
  bool Damaged = false;
};
TJournalRecords ReadJournalRecords(int fd);

enum class TJournalKind : qint32 { Command = 0, Undo = 1, Redo = 2 };

struct TJournalDone {
  TJournalKind Kind = TJournalKind::Command;
  QString Of;      // the folder of the command an undo takes back or a redo applies again
  QString Origin;  // the program that ran it; empty in records of the older form
  QString Name;
  struct TFile {
    qint64 Offset = 0;
    QString FinalPath;
    TFileStamp Stamp;
  };
  QList<TFile> Files;
  QDateTime Finished;
};

enum class TDoneRead { Missing, Whole, Damaged };
TDoneRead ReadJournalDone(const QString& folder, TJournalDone& done);
QByteArray EncodeJournalDone(const TJournalDone& done);

// A command of the history with the undos and redos of it.
struct TJournalStep {
  QString Folder;
  TJournalDone Command;
  // The folder whose record the next step of Undo or Redo puts back, and what it left.
  QString Latest;
  TJournalDone LatestDone;
  QStringList Steps;  // the folders of its undos and redos, oldest first
  bool Undone = false;
  bool Damaged = false;
  QStringList AllFolders() const { return QStringList{Folder} + Steps; }
};

// The history in the command folders given, oldest first. dropped: the folders of what it no
// longer holds (commands undone before a newer one ran, undos of commands no longer kept).
QList<TJournalStep> ReadJournalHistory(const QStringList& folders, QStringList* dropped = nullptr);

// Where the command left the file: under its old name unless that holds something else; empty
// when neither name holds the recorded audio.
QString JournalWhereabouts(const TJournalRecord& record, const TJournalRecordBytes& bytes);
// Puts one recorded file back under its recorded name, from at. moved: whether its bytes or
// its name had to change. The file counts as put back even when its recorded modification time
// could not be given back: that goes into time.
QString PutBackRecordedFile(const TJournalRecord& record, const TJournalRecordBytes& bytes,
                            const QString& at, bool& moved, TReason& time);
