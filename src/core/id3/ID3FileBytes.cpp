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
#include <time.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr qint64 kHeaderSize = 10;
constexpr qint64 kTailSize = 128;
// One page holds the header and the tag of most files without a picture.
constexpr qint64 kProbe = 4096;

quint32 ClaimedTagSize(const char* header) {
  quint32 size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<quint8>(header[i]) & 0x7F);
  return size;
}

// A read of a page from the cache takes a few microseconds; one that waits for a disk, tens at
// the least.
constexpr qint64 kCachedReadNs = 30000;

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

  explicit TPieceReads(io_uring* ring) : FRing(ring) {}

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
  std::array<TPiece, kMaxPieces> FPieces{};
  int FCount = 0;
  int FQueued = 0;
};

// Closes the files of a batch however it ends.
struct TOpenFiles {
  std::array<int, TID3FileBatchReader::kMaxBatch> Fds;
  TOpenFiles() { Fds.fill(-1); }
  ~TOpenFiles() {
    for (int fd : Fds)
      if (fd >= 0) ::close(fd);
  }
};

// Opens the file for its bytes, which start empty; -1 when it cannot be opened or is no
// regular file.
int OpenForTags(const QString& fileName, TID3FileBytes& bytes) {
  bytes.FileName = fileName;
  bytes.Error = 0;
  bytes.Regular = false;
  bytes.Size = -1;
  bytes.Identity = {};
  bytes.Stamp = {};
  bytes.Head.resize(0);
  bytes.Tail.resize(0);
  bytes.TagWanted = 0;
  bytes.PictureLeftOut = 0;
  bytes.PictureLeftOutAt = 0;
  // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    bytes.Error = errno;
    return -1;
  }
  struct stat st {};
  const bool looked = ::fstat(fd, &st) == 0;
  if (!looked) bytes.Error = errno;
  if (!looked || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  bytes.Regular = true;
  bytes.Size = st.st_size;
  bytes.Identity = {st.st_dev, st.st_ino};
  bytes.Stamp = StampFromStat(st);
  return fd;
}

// Of a picture the scan needs its MIME type and picture type, which its first bytes hold.
constexpr qint64 kPictureKept = 1024;
// Smaller pictures are read whole: leaving them out would spare little.
constexpr qint64 kLeastLeftOut = 4096;
constexpr qint64 kFrameHeaderSize = 10;

bool IsFrameIDChar(uchar c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The data of a picture that the first bytes of a tag show to lie ahead: from kPictureKept bytes
// into its frame's body to the body's end. Only a 2.3 or 2.4 tag that a walk over frame headers
// can follow (not unsynchronised as a whole, no extended header) and a picture stored as it
// is (not compressed, encrypted or unsynchronised) qualify; a frame header that looks wrong
// ends the walk.
struct TPictureData {
  qint64 Frame = 0;
  qint64 From = 0;
  qint64 To = 0;
  qint64 Length() const { return To - From; }
};

TPictureData FindPictureData(const QByteArray& start, qint64 tagEnd) {
  const auto* bytes = reinterpret_cast<const uchar*>(start.constData());
  if (start.size() < kHeaderSize) return {};
  const int major = bytes[3];
  if ((major != 3 && major != 4) || (bytes[5] & 0xC0)) return {};
  const int shift = major == 4 ? 7 : 8;
  for (qint64 at = kHeaderSize; at + kFrameHeaderSize <= start.size();) {
    const uchar* frame = bytes + at;
    if (!std::all_of(frame, frame + 4, IsFrameIDChar)) return {};
    if (major == 4 && ((frame[4] | frame[5] | frame[6] | frame[7]) & 0x80)) return {};
    const qint64 size = (qint64(frame[4]) << (3 * shift)) | (qint64(frame[5]) << (2 * shift)) |
                        (qint64(frame[6]) << shift) | frame[7];
    const qint64 body = at + kFrameHeaderSize;
    if (body + size > tagEnd) return {};
    if (std::memcmp(frame, "APIC", 4) == 0) {
      const uchar altering = major == 4 ? 0x0F : 0xC0;
      if ((frame[9] & altering) || size < kPictureKept + kLeastLeftOut) return {};
      return {at, body + kPictureKept, body + size};
    }
    at = body + size;
  }
  return {};
}

// Writes size into the 4 bytes at to, sync-safe or plain.
void PutSize(char* to, qint64 size, bool syncSafe) {
  const int shift = syncSafe ? 7 : 8;
  const qint64 mask = syncSafe ? 0x7F : 0xFF;
  for (int i = 0; i < 4; ++i) to[i] = char((size >> ((3 - i) * shift)) & mask);
}

// How many bytes of the start a file's tag wants kept, once got bytes of it are read.
qint64 KeptOfStart(TID3FileBytes& bytes, qint64 got) {
  const QByteArray& head = bytes.Head;
  if (got < kHeaderSize || !head.startsWith("ID3")) return std::min(got, kHeaderSize);
  // Bounded by what the file holds, not by what its header claims.
  bytes.TagWanted = std::min<qint64>(ClaimedTagSize(head.constData()),
                                     std::max<qint64>(bytes.Size - kHeaderSize, 0));
  return kHeaderSize + std::min(bytes.TagWanted, kFirstTagRead);
}

}  // namespace

struct TID3FileBatchReader::TRing {
  io_uring Ring;
};

TID3FileBatchReader::TID3FileBatchReader(bool useRing) {
  if (!useRing) return;
  auto ring = std::make_unique<TRing>();
  // A kernel without rings, or a sandbox that forbids them, leaves the reader without one.
  if (io_uring_queue_init(TPieceReads::kMaxPieces, &ring->Ring, 0) == 0) FRing = std::move(ring);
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

void TID3FileBatchReader::ReadBatch(std::span<const QString> names,
                                    std::span<TID3FileBytes* const> files) {
  TOpenFiles open;
  const std::size_t count = names.size();
  for (std::size_t i = 0; i < count; ++i) {
    open.Fds[i] = OpenForTags(names[i], *files[i]);
    // From the disk only the start and the end are wanted: the read-ahead would fetch the audio
    // as well. From the cache the advice would only cost a system call.
    if (open.Fds[i] >= 0 && FFromDisk) ::posix_fadvise(open.Fds[i], 0, 0, POSIX_FADV_RANDOM);
  }

  // The start of each file, and its end where the start does not hold it.
  io_uring* ring = FRing ? &FRing->Ring : nullptr;
  TPieceReads first(ring);
  std::array<int, kMaxBatch> headPiece, tailPiece;
  headPiece.fill(-1);
  tailPiece.fill(-1);
  const qint64 started = NowNs();
  for (std::size_t i = 0; i < count; ++i) {
    if (open.Fds[i] < 0) continue;
    TID3FileBytes& bytes = *files[i];
    // Without a ring the disk fetches the end while the start is read.
    if (!ring && FFromDisk && bytes.Size > kProbe)
      ::posix_fadvise(open.Fds[i], bytes.Size - kTailSize, kTailSize, POSIX_FADV_WILLNEED);
    bytes.Head.resize(std::min(kProbe, bytes.Size));
    headPiece[i] = first.Add(open.Fds[i], bytes.Head, 0, 0, bytes.Head.size());
    if (bytes.Size > bytes.Head.size() && bytes.Size >= kTailSize) {
      bytes.Tail.resize(kTailSize);
      tailPiece[i] = first.Add(open.Fds[i], bytes.Tail, 0, bytes.Size - kTailSize, kTailSize);
    }
  }
  const TPieceReads::TRun run = first.Run();
  FFromDisk = ring ? run.Waited : NowNs() - started > kCachedReadNs * qint64(count);
  if (run.RingFailed) {
    DropRing();
    ring = nullptr;
  }

  // The rest of each tag larger than its first read, without the data of a large picture.
  TPieceReads rest(ring);
  std::array<qint64, kMaxBatch> got, keep;
  std::array<int, kMaxBatch> beforePiece, restPiece;
  std::array<TPictureData, kMaxBatch> left;
  beforePiece.fill(-1);
  restPiece.fill(-1);
  for (std::size_t i = 0; i < count; ++i) {
    if (open.Fds[i] < 0) continue;
    TID3FileBytes& bytes = *files[i];
    got[i] = first.Done(headPiece[i]);
    if (got[i] < 0) {
      bytes.Error = first.Error(headPiece[i]);
      bytes.Head.resize(0);
      bytes.Tail.resize(0);
      ::close(std::exchange(open.Fds[i], -1));
      continue;
    }
    bytes.Head.resize(got[i]);
    keep[i] = KeptOfStart(bytes, got[i]);
    if (keep[i] <= got[i]) continue;
    left[i] = FindPictureData(bytes.Head, kHeaderSize + bytes.TagWanted);
    const TPictureData& picture = left[i];
    if (picture.Length() == 0) {
      bytes.Head.resize(keep[i]);
      restPiece[i] = rest.Add(open.Fds[i], bytes.Head, got[i], got[i], keep[i] - got[i]);
      continue;
    }
    // What follows the picture, as much as a first read takes.
    const qint64 after = std::min(kHeaderSize + bytes.TagWanted - picture.To,
                                  kHeaderSize + kFirstTagRead - picture.From);
    bytes.Head.resize(picture.From + after);
    if (picture.From > got[i])
      beforePiece[i] = rest.Add(open.Fds[i], bytes.Head, got[i], got[i], picture.From - got[i]);
    if (after > 0)
      restPiece[i] = rest.Add(open.Fds[i], bytes.Head, picture.From, picture.To, after);
  }
  if (rest.Run().RingFailed) DropRing();

  for (std::size_t i = 0; i < count; ++i) {
    if (open.Fds[i] < 0) continue;
    TID3FileBytes& bytes = *files[i];
    const int failed = beforePiece[i] >= 0 && rest.Done(beforePiece[i]) < 0 ? beforePiece[i]
                       : restPiece[i] >= 0 && rest.Done(restPiece[i]) < 0   ? restPiece[i]
                                                                            : -1;
    if (failed >= 0) {
      bytes.Error = rest.Error(failed);
      bytes.Tail.resize(0);
      continue;
    }
    const TPictureData& picture = left[i];
    if (picture.Length() > 0) {
      const bool wholeBefore =
          beforePiece[i] < 0 || rest.Done(beforePiece[i]) == picture.From - got[i];
      if (!wholeBefore) {
        // The file shrank while it was read: what it still held before the picture is all.
        keep[i] = got[i] + rest.Done(beforePiece[i]);
      } else {
        keep[i] = picture.From + (restPiece[i] >= 0 ? rest.Done(restPiece[i]) : 0);
        // The tag as if its picture were that much shorter.
        const qint64 length = picture.Length();
        PutSize(bytes.Head.data() + 6, ClaimedTagSize(bytes.Head.constData()) - length, true);
        const qint64 frameSize = picture.To - picture.Frame - kFrameHeaderSize;
        PutSize(bytes.Head.data() + picture.Frame + 4, frameSize - length, bytes.Head[3] == 4);
        bytes.TagWanted -= length;
        bytes.PictureLeftOut = length;
        bytes.PictureLeftOutAt = picture.From;
      }
    } else if (restPiece[i] >= 0) {
      keep[i] = got[i] + rest.Done(restPiece[i]);
    }
    if (bytes.Size >= kTailSize) {
      if (bytes.Size <= got[i]) {
        bytes.Tail = bytes.Head.mid(bytes.Size - kTailSize, kTailSize);
      } else if (tailPiece[i] < 0) {
        // The start came back shorter than the file claimed: it shrank while being read.
        bytes.Tail.resize(kTailSize);
        if (ReadInto(open.Fds[i], bytes.Tail, 0, bytes.Size - kTailSize, kTailSize) != kTailSize)
          bytes.Tail.resize(0);
      } else if (first.Done(tailPiece[i]) != kTailSize) {
        bytes.Tail.resize(0);
      }
    }
    bytes.Head.resize(keep[i]);
  }
}

bool ReadID3FileBytes(const QString& fileName, TID3FileBytes& bytes) {
  // One reader per thread, which remembers whether the thread's last file came from the disk.
  thread_local TID3FileBatchReader reader(false);
  TID3FileBytes* const file = &bytes;
  reader.Read({&fileName, 1}, {&file, 1});
  return bytes.Regular && bytes.Error == 0;
}
