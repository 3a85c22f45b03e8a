#include "audio/AudioCheckRun.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

struct TSharedRun {
  std::atomic<qsizetype> Next{0};
  std::mutex Lock;
  std::condition_variable Changed;
  int Done = 0;
};

}  // namespace

QList<TFileCheck> CheckAudioFiles(const QStringList& files, const std::atomic_bool* stop,
                                  const std::function<void(int, int)>& progress, int threads) {
  std::vector<TFileCheck> results(size_t(files.size()));
  if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
  threads = int(std::min<qsizetype>(threads, std::max<qsizetype>(files.size(), 1)));
  TSharedRun run;
  auto work = [&] {
    for (qsizetype i = run.Next++; i < files.size(); i = run.Next++) {
      if (stop && stop->load()) break;
      results[i] = {files[i], CheckAudioFile(files[i], stop), true};
      std::lock_guard guard(run.Lock);
      ++run.Done;
      run.Changed.notify_one();
    }
    std::lock_guard guard(run.Lock);
    run.Changed.notify_one();
  };
  std::vector<std::jthread> workers;
  for (int i = 0; i < threads; ++i) workers.emplace_back(work);
  {
    std::unique_lock guard(run.Lock);
    while (run.Done < files.size() && !(stop && stop->load())) {
      run.Changed.wait_for(guard, kProgressInterval);
      // Also when no file ended meanwhile: a window waits on a long file through these calls.
      if (progress) {
        const int done = run.Done;
        guard.unlock();
        progress(done, int(files.size()));
        guard.lock();
      }
    }
  }
  workers.clear();
  for (qsizetype i = 0; i < files.size(); ++i)
    if (!results[i].Checked) results[i].FileName = files[i];
  return QList<TFileCheck>(std::make_move_iterator(results.begin()),
                           std::make_move_iterator(results.end()));
}
