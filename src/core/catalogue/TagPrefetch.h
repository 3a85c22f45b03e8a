#pragma once

#include "id3/ID3FileBytes.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Reads the files of a list ahead of the tag intake with a few threads, so that several reads
// are on their way to the disk while one file is parsed, and so that the system calls of a
// warm read do not hold up the parsing. The intake still takes the files one by one, in the
// list's order.
class TTagPrefetch {
 public:
  static constexpr int kReaders = 8;
  static constexpr int kWindow = 64;
  // How many files in a row one reader reads at a time.
  static constexpr qsizetype kRun = 8;

  explicit TTagPrefetch(QStringList files, int readers = kReaders, int window = kWindow);
  // Stops the readers; a read under way ends first.
  ~TTagPrefetch();
  TTagPrefetch(const TTagPrefetch&) = delete;
  TTagPrefetch& operator=(const TTagPrefetch&) = delete;

  qsizetype Count() const { return FFiles.size(); }
  // The bytes of the file at index, waiting for them. Indexes go up by one from 0; the bytes
  // returned stay valid until the next call.
  const TID3FileBytes& Take(qsizetype index);

 private:
  void Read();
  qsizetype Window() const { return qsizetype(FSlots.size()); }
  qsizetype SlotOf(qsizetype index) const { return index % Window(); }

  const QStringList FFiles;
  std::vector<TID3FileBytes> FSlots;
  // Which index each slot holds, once its bytes are read; -1 while none.
  // The intake looks at them without the lock, so that it takes the mutex only to wait or wake.
  std::vector<std::atomic<qsizetype>> FReadIndex;
  // Changed under the lock only.
  std::atomic<qsizetype> FNextToRead = 0;
  // The index the intake works on; the slots of the ones before it are free again.
  std::atomic<qsizetype> FTaken = 0;
  std::atomic<int> FReadersWaiting = 0;
  bool FStopping = false;
  bool FIntakeWaiting = false;
  std::mutex FMutex;
  std::condition_variable FSlotFree;
  std::condition_variable FSlotRead;
  std::vector<std::thread> FReaders;
};
