#include "catalogue/TagPrefetch.h"

#include <algorithm>
#include <array>

TTagPrefetch::TTagPrefetch(QStringList files, int readers, int window)
    : FFiles(std::move(files)),
      FSlots(std::max<qsizetype>(window, kRun)),
      FReadIndex(FSlots.size()) {
  for (auto& index : FReadIndex) index.store(-1);
  const qsizetype wanted = std::min<qsizetype>(std::max(readers, 1), FFiles.size());
  for (qsizetype i = 0; i < wanted; ++i) FReaders.emplace_back([this] { Read(); });
}

TTagPrefetch::~TTagPrefetch() {
  {
    const std::lock_guard lock(FMutex);
    FStopping = true;
  }
  FSlotFree.notify_all();
  for (std::thread& reader : FReaders) reader.join();
}

const TID3FileBytes& TTagPrefetch::Take(qsizetype index) {
  FTaken.store(index);
  const qsizetype slot = SlotOf(index);
  // Waking a thread costs system calls and a switch: only when a reader waits and a whole run
  // of slots is free for it, or when the intake has to wait itself.
  const bool roomForRun = index + Window() - FNextToRead.load() >= kRun;
  if (FReadIndex[slot].load() == index) {
    if (FReadersWaiting.load() > 0 && roomForRun) {
      const std::lock_guard lock(FMutex);
      // One run is free: one reader takes it.
      FSlotFree.notify_one();
    }
    return FSlots[slot];
  }
  std::unique_lock lock(FMutex);
  if (FReadersWaiting.load() > 0) FSlotFree.notify_one();
  FIntakeWaiting = true;
  FSlotRead.wait(lock, [&] { return FReadIndex[slot].load() == index; });
  FIntakeWaiting = false;
  return FSlots[slot];
}

void TTagPrefetch::Read() {
  TID3FileBatchReader reader;
  std::array<TID3FileBytes*, kRun> runBytes{};
  std::unique_lock lock(FMutex);
  for (;;) {
    // A reader takes a run of files, so that it and the intake meet once a run, not once a
    // file; a slot is free once the intake has gone past the file it held.
    const auto runEnd = [&] {
      return std::min({FNextToRead.load() + kRun, FFiles.size(), FTaken.load() + Window()});
    };
    const auto mayRead = [&] {
      const qsizetype left = FFiles.size() - FNextToRead.load();
      return FStopping ||
             (left > 0 && runEnd() - FNextToRead.load() >= std::min<qsizetype>(kRun, left));
    };
    if (!mayRead()) {
      ++FReadersWaiting;
      FSlotFree.wait(lock, mayRead);
      --FReadersWaiting;
    }
    if (FStopping) return;
    const qsizetype first = FNextToRead.load(), end = runEnd();
    FNextToRead.store(end);
    lock.unlock();
    for (qsizetype index = first; index < end; ++index)
      runBytes[index - first] = &FSlots[SlotOf(index)];
    reader.Read({FFiles.constData() + first, std::size_t(end - first)},
                {runBytes.data(), std::size_t(end - first)});
    lock.lock();
    for (qsizetype index = first; index < end; ++index) FReadIndex[SlotOf(index)].store(index);
    if (FIntakeWaiting) FSlotRead.notify_all();
    if (FNextToRead.load() >= FFiles.size()) return;
  }
}
