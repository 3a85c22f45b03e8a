#include "id3/ID3FileBytes.h"

#include "components/PosixFile.h"

#include <QFile>

#include <liburing.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr qint64 kTailSize = 128;
// Two pages hold the header and the tag of most files without a picture, and the start of the
// audio after them.
constexpr qint64 kProbe = 4096 + kAudioAfterTag;

// A read of a page from the cache takes a few microseconds; one that waits for a disk, tens at
// the least.
constexpr qint64 kCachedReadNs = 30000;
// Opening a file whose name is in the cache takes a few microseconds; one that waits for a
// server (or a disk) far longer. The kernel would then do the reads of a batch one after the
// other while taking them, as it does for a file system that cannot say it would wait.
constexpr qint64 kCachedOpenNs = 200000;

qint64 NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Reads count bytes at position into buffer from offset on; the number read, -1 on an error.
qint64 ReadInto(int fd, QByteArray& buffer, qint64 offset, qint64 position, qint64 count) {
  qint64 done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(fd, buffer.data() + offset + done, size_t(count - done), off_t(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Reads pieces of open files: through the ring when there is one, all of them with one system
// call once Run is called, else one by one as they are added. A piece the ring read only in
// part, or failed to read, is read again directly, which then tells the error.
class TPieceReads {
 public:
  static constexpr int kMaxPieces = 2 * TID3FileBatchReader::kMaxBatch;

  // handOver: the reads go straight to the kernel's workers, to wait side by side.
  explicit TPieceReads(io_uring* ring, bool handOver = false) : FRing(ring), FHandOver(handOver) {}

  // Returns the piece's number.
  int Add(int fd, QByteArray& buffer, qint64 offset, qint64 position, qint64 count) {
    const int piece = FCount++;
    TPiece& added = FPieces[piece];
    added = {fd, &buffer, offset, position, count};
    io_uring_sqe* entry = FRing ? io_uring_get_sqe(FRing) : nullptr;
    if (!entry) {
      ReadDirectly(added);
      return piece;
    }
    io_uring_prep_read(entry, fd, buffer.data() + offset, unsigned(count), quint64(position));
    io_uring_sqe_set_data64(entry, quint64(piece));
    if (FHandOver) io_uring_sqe_set_flags(entry, IOSQE_ASYNC);
    added.Queued = true;
    ++FQueued;
    return piece;
  }

  // Waits until every piece is read. The ring had to wait for the disk when the kernel did not
  // finish every read while taking them.
  struct TRun {
    bool Waited = false;
    // The ring refused work: entries it did not take must never go to it later.
    bool RingFailed = false;
  };
  TRun Run() {
    TRun run;
    if (FQueued == 0) return run;
    int submitted = 0;
    while (submitted < FQueued) {
      const int n = io_uring_submit(FRing);
      if (n == -EINTR || n == -EAGAIN) continue;
      if (n <= 0) {
        run.RingFailed = true;
        break;
      }
      submitted += n;
    }
    run.Waited = int(io_uring_cq_ready(FRing)) < submitted;
    // The buffers belong to the reads under way until each one is reported.
    for (int seen = 0; seen < submitted;) {
      io_uring_cqe* done = nullptr;
      const int waited = io_uring_wait_cqe(FRing, &done);
      if (waited < 0) continue;
      FPieces[io_uring_cqe_get_data64(done)].Result = done->res;
      io_uring_cqe_seen(FRing, done);
      ++seen;
    }
    for (int i = 0; i < FCount; ++i)
      if (FPieces[i].Queued) Finish(FPieces[i]);
    FQueued = 0;
    return run;
  }

  // The bytes of the piece read, -1 on an error (Error tells which).
  qint64 Done(int piece) const { return FPieces[piece].Done; }
  int Error(int piece) const { return FPieces[piece].Error; }

 private:
  struct TPiece {
    int Fd = -1;
    QByteArray* Buffer = nullptr;
    qint64 Offset = 0, Position = 0, Count = 0;
    qint64 Done = -1;
    int Error = 0;
    bool Queued = false;
    // What the ring reported: the bytes read, or minus the error number.
    int Result = 0;
  };

  static void ReadDirectly(TPiece& piece, qint64 from = 0) {
    const qint64 more = ReadInto(piece.Fd, *piece.Buffer, piece.Offset + from,
                                 piece.Position + from, piece.Count - from);
    piece.Done = more < 0 ? -1 : from + more;
    piece.Error = more < 0 ? errno : 0;
  }

  static void Finish(TPiece& piece) {
    if (piece.Result == piece.Count) {
      piece.Done = piece.Count;
      piece.Error = 0;
    } else {
      // A short read may only mean the end of the file, which the direct read finds at once.
      ReadDirectly(piece, std::max(piece.Result, 0));
    }
  }

  io_uring* FRing;
  bool FHandOver;
  std::array<TPiece, kMaxPieces> FPieces{};
  int FCount = 0;
  int FQueued = 0;
};

// Empties the bytes for the file, whose descriptor the caller has already given up.
void StartAfresh(const QString& fileName, TID3FileBytes& bytes) {
  bytes.FileName = fileName;
  bytes.Error = 0;
  bytes.Regular = false;
  bytes.Size = -1;
  bytes.Identity = {};
  bytes.Stamp = {};
  bytes.Head.resize(0);
  bytes.LaterAt = 0;
  bytes.Later.resize(0);
  bytes.Tail.resize(0);
}

// The bytes keep the open file, when it is a regular one; -1 when it is not or cannot be
// looked at, and then it is closed.
int TakeOpened(int fd, TID3FileBytes& bytes) {
  // Only what the stamp and the reading need: a share's client that knows the rest but not the
  // time of the last access (which every read makes stale) need not ask the server again.
  struct statx sx {};
  constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
  const bool looked = ::statx(fd, "", AT_EMPTY_PATH, kWanted, &sx) == 0;
  if (!looked) bytes.Error = errno;
  struct stat st {};
  st.st_mode = sx.stx_mode;
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_size = off_t(sx.stx_size);
  st.st_mtim = {time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec)};
  st.st_ctim = {time_t(sx.stx_ctime.tv_sec), long(sx.stx_ctime.tv_nsec)};
  if (!looked || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  bytes.File.Reset(fd);
  bytes.Regular = true;
  bytes.Size = st.st_size;
  bytes.Identity = {st.st_dev, st.st_ino};
  bytes.Stamp = StampFromStat(st);
  return fd;
}

// Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

// Opens the file for its bytes, which start empty; -1 when it cannot be opened or is no
// regular file.
int OpenForTags(const QString& fileName, TID3FileBytes& bytes) {
  bytes.File.Reset();
  StartAfresh(fileName, bytes);
  const int fd = ::open(QFile::encodeName(fileName).constData(), kOpenFlags);
  if (fd < 0) {
    bytes.Error = errno;
    return -1;
  }
  return TakeOpened(fd, bytes);
}

// Reading failed: nothing of the file is kept, and the file is not read again.
void Fail(TID3FileBytes& bytes, int error) {
  bytes.Error = error;
  bytes.Head.resize(0);
  bytes.Later.resize(0);
  bytes.Tail.resize(0);
  bytes.File.Reset();
}

}  // namespace

struct TID3FileBatchReader::TRing {
  io_uring Ring;
};

// The files of one batch and the pieces read of each: its start and its end first, then the
// rest of its start and the bytes further on that reading its tag takes.
struct TID3FileBatchReader::TBatch {
  explicit TBatch(std::span<TID3FileBytes* const> files, io_uring* ring, bool handOver)
      : Files(files), First(ring, handOver) {
    for (auto* pieces : {&HeadPiece, &TailPiece, &StartPiece, &LaterPiece}) pieces->fill(-1);
  }
  bool Open(std::size_t i) const { return Files[i]->File.IsOpen(); }
  int Fd(std::size_t i) const { return Files[i]->File.Get(); }

  std::span<TID3FileBytes* const> Files;
  TPieceReads First;
  std::array<int, kMaxBatch> HeadPiece, TailPiece, StartPiece, LaterPiece;
  // The bytes the first read got of each start.
  std::array<qint64, kMaxBatch> Got{};
};

TID3FileBatchReader::TID3FileBatchReader(bool useRing) {
  if (!useRing) return;
  auto ring = std::make_unique<TRing>();
  // A kernel without rings, or a sandbox that forbids them, leaves the reader without one.
  if (io_uring_queue_init(TPieceReads::kMaxPieces, &ring->Ring, 0) != 0) return;
  // Opens and closes that wait (on a share) are handed to the kernel's workers, by default
  // only a few per processor: a batch's would wait in line for them.
  unsigned workers[2] = {unsigned(TPieceReads::kMaxPieces), 0};
  io_uring_register_iowq_max_workers(&ring->Ring, workers);
  FRing = std::move(ring);
}

TID3FileBatchReader::~TID3FileBatchReader() { DropRing(); }

void TID3FileBatchReader::DropRing() {
  if (FRing) io_uring_queue_exit(&FRing->Ring);
  FRing.reset();
}

void TID3FileBatchReader::Read(std::span<const QString> names,
                               std::span<TID3FileBytes* const> files) {
  for (std::size_t first = 0; first < names.size(); first += kMaxBatch) {
    const std::size_t count = std::min<std::size_t>(kMaxBatch, names.size() - first);
    ReadBatch(names.subspan(first, count), files.subspan(first, count));
  }
}

namespace {

using TBatchFds = std::array<int, TID3FileBatchReader::kMaxBatch>;

// Opens the files of a batch with one trip to the kernel, and closes the files the bytes held
// before in the same trip. On a share every open and every close waits for the server (a
// close flushes); together they wait once, where one after another they would wait once each.
// Each file's descriptor, or minus the error number; what the ring did not do is done here
// directly. False when the ring refused work: it must not be used again.
bool OpenTogether(io_uring& ring, std::span<const QString> names,
                  std::span<TID3FileBytes* const> files, TBatchFds& opened) {
  constexpr quint64 kClose = quint64(1) << 32;
  std::array<QByteArray, TID3FileBatchReader::kMaxBatch> paths;
  TBatchFds closing{};
  std::array<bool, TID3FileBatchReader::kMaxBatch> openDone{}, closeDone{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    closing[i] = files[i]->File.Release();
    StartAfresh(names[i], *files[i]);
    paths[i] = QFile::encodeName(names[i]);
  }
  int queued = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (io_uring_sq_space_left(&ring) < 2) break;
    io_uring_sqe* open = io_uring_get_sqe(&ring);
    io_uring_prep_openat(open, AT_FDCWD, paths[i].constData(), kOpenFlags, 0);
    io_uring_sqe_set_data64(open, i);
    ++queued;
    if (closing[i] < 0) continue;
    io_uring_sqe* close = io_uring_get_sqe(&ring);
    io_uring_prep_close(close, closing[i]);
    io_uring_sqe_set_data64(close, kClose | i);
    ++queued;
  }
  int submitted = 0;
  while (submitted < queued) {
    const int n = io_uring_submit(&ring);
    if (n == -EINTR || n == -EAGAIN) continue;
    if (n <= 0) break;
    submitted += n;
  }
  for (int seen = 0; seen < submitted;) {
    io_uring_cqe* done = nullptr;
    if (io_uring_wait_cqe(&ring, &done) < 0) continue;
    const quint64 data = io_uring_cqe_get_data64(done);
    const std::size_t i = data & 0xffffffff;
    (data & kClose ? closeDone : openDone)[i] = true;
    if (!(data & kClose)) opened[i] = done->res;
    io_uring_cqe_seen(&ring, done);
    ++seen;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (closing[i] >= 0 && !closeDone[i]) ::close(closing[i]);
    if (openDone[i]) continue;
    const int fd = ::open(paths[i].constData(), kOpenFlags);
    opened[i] = fd < 0 ? -errno : fd;
  }
  return submitted == queued;
}

}  // namespace

void TID3FileBatchReader::ReadBatch(std::span<const QString> names,
                                    std::span<TID3FileBytes* const> files) {
  TBatchFds opened{};
  const bool together = FRing != nullptr;
  const qint64 started = NowNs();
  if (together && !OpenTogether(FRing->Ring, names, files, opened)) DropRing();
  FSlowOpens = together && NowNs() - started > kCachedOpenNs * qint64(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    TID3FileBytes& bytes = *files[i];
    int fd = -1;
    if (!together) {
      fd = OpenForTags(names[i], bytes);
    } else if (opened[i] < 0) {
      bytes.Error = -opened[i];
    } else {
      fd = TakeOpened(opened[i], bytes);
    }
    // From the disk only the start and the end are wanted: the read-ahead would fetch the audio
    // as well. From the cache the advice would only cost a system call.
    if (fd >= 0 && FFromDisk) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  }
  TBatch batch(files, FRing ? &FRing->Ring : nullptr, FSlowOpens);
  ReadStarts(batch);
  ReadRest(batch);
}

void TID3FileBatchReader::ReadStarts(TBatch& batch) {
  const bool ring = FRing != nullptr;
  const qint64 started = NowNs();
  for (std::size_t i = 0; i < batch.Files.size(); ++i) {
    if (!batch.Open(i)) continue;
    TID3FileBytes& bytes = *batch.Files[i];
    // Without a ring the disk fetches the end while the start is read.
    if (!ring && FFromDisk && bytes.Size > kProbe)
      ::posix_fadvise(batch.Fd(i), bytes.Size - kTailSize, kTailSize, POSIX_FADV_WILLNEED);
    bytes.Head.resize(std::min(kProbe, bytes.Size));
    batch.HeadPiece[i] = batch.First.Add(batch.Fd(i), bytes.Head, 0, 0, bytes.Head.size());
    if (bytes.Size > bytes.Head.size() && bytes.Size >= kTailSize) {
      bytes.Tail.resize(kTailSize);
      batch.TailPiece[i] =
          batch.First.Add(batch.Fd(i), bytes.Tail, 0, bytes.Size - kTailSize, kTailSize);
    }
  }
  const TPieceReads::TRun run = batch.First.Run();
  FFromDisk = ring ? run.Waited : NowNs() - started > kCachedReadNs * qint64(batch.Files.size());
  if (run.RingFailed) DropRing();
  for (std::size_t i = 0; i < batch.Files.size(); ++i) {
    if (!batch.Open(i)) continue;
    TID3FileBytes& bytes = *batch.Files[i];
    batch.Got[i] = batch.First.Done(batch.HeadPiece[i]);
    if (batch.Got[i] < 0)
      Fail(bytes, batch.First.Error(batch.HeadPiece[i]));
    else
      bytes.Head.resize(batch.Got[i]);
  }
}

namespace {

// The end of the file, once its start is read.
void TakeTail(TID3FileBytes& bytes, qint64 got, const TPieceReads& first, int tailPiece) {
  if (bytes.Size < kTailSize) return;
  if (bytes.Size <= got) {
    bytes.Tail = bytes.Head.mid(bytes.Size - kTailSize, kTailSize);
  } else if (tailPiece < 0) {
    // The start came back shorter than the file claimed: it shrank while being read.
    bytes.Tail.resize(kTailSize);
    if (ReadInto(bytes.File.Get(), bytes.Tail, 0, bytes.Size - kTailSize, kTailSize) != kTailSize)
      bytes.Tail.resize(0);
  } else if (first.Done(tailPiece) != kTailSize) {
    bytes.Tail.resize(0);
  }
}

}  // namespace

void TID3FileBatchReader::ReadRest(TBatch& batch) {
  TPieceReads rest(FRing ? &FRing->Ring : nullptr, FSlowOpens);
  for (std::size_t i = 0; i < batch.Files.size(); ++i) {
    if (!batch.Open(i)) continue;
    TID3FileBytes& bytes = *batch.Files[i];
    const qint64 got = batch.Got[i];
    const TID3TagReads reads = ID3TagReads(bytes.Head, bytes.Size);
    if (reads.StartLength > got) {
      bytes.Head.resize(reads.StartLength);
      batch.StartPiece[i] = rest.Add(batch.Fd(i), bytes.Head, got, got, reads.StartLength - got);
    }
    if (reads.LaterLength > 0) {
      bytes.LaterAt = reads.LaterAt;
      bytes.Later.resize(reads.LaterLength);
      batch.LaterPiece[i] = rest.Add(batch.Fd(i), bytes.Later, 0, reads.LaterAt, reads.LaterLength);
    }
  }
  if (rest.Run().RingFailed) DropRing();

  for (std::size_t i = 0; i < batch.Files.size(); ++i) {
    if (!batch.Open(i)) continue;
    TID3FileBytes& bytes = *batch.Files[i];
    const int start = batch.StartPiece[i], later = batch.LaterPiece[i];
    const int failed = start >= 0 && rest.Done(start) < 0   ? start
                       : later >= 0 && rest.Done(later) < 0 ? later
                                                            : -1;
    if (failed >= 0) {
      Fail(bytes, rest.Error(failed));
      continue;
    }
    // Short reads leave what a file that shrank meanwhile still held.
    if (start >= 0) bytes.Head.resize(batch.Got[i] + rest.Done(start));
    if (later >= 0) bytes.Later.resize(rest.Done(later));
    TakeTail(bytes, batch.Got[i], batch.First, batch.TailPiece[i]);
  }
}

QString CannotOpenText(const QString& fileName, int error) {
  return QStringLiteral("Cannot open file \"%1\". %2")
      .arg(fileName, QString::fromLocal8Bit(std::strerror(error)));
}

bool ReadID3FileBytes(const QString& fileName, TID3FileBytes& bytes) {
  // One reader per thread, which remembers whether the thread's last file came from the disk.
  thread_local TID3FileBatchReader reader(false);
  TID3FileBytes* const file = &bytes;
  reader.Read({&fileName, 1}, {&file, 1});
  return bytes.Regular && bytes.Error == 0;
}
