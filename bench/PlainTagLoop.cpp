// The plainest reader of a library: one thread that opens each .mp3 below a folder, reads its
// ID3v2 tag and its last 128 bytes, and closes it. The scan is measured against it: a scan that
// does more work per file than this loop has no excuse to be slower.
//   plain-tag-loop DIR [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes read from the file, so that the compiler cannot drop the reads.
unsigned long ReadOne(const char* path, std::vector<unsigned char>& buffer) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned long sum = 0;
  unsigned char header[10];
  if (pread(fd, header, sizeof header, 0) == sizeof header && header[0] == 'I' &&
      header[1] == 'D' && header[2] == '3') {
    const size_t size = (size_t(header[6] & 0x7F) << 21) | (size_t(header[7] & 0x7F) << 14) |
                        (size_t(header[8] & 0x7F) << 7) | size_t(header[9] & 0x7F);
    buffer.resize(size);
    const ssize_t got = pread(fd, buffer.data(), size, 10);
    if (got > 0) sum += buffer[size_t(got) - 1];
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size >= 128) {
    unsigned char trailer[128];
    if (pread(fd, trailer, sizeof trailer, st.st_size - 128) == 128) sum += trailer[0];
  }
  close(fd);
  return sum;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plain-tag-loop DIR [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
  std::vector<unsigned char> buffer;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    unsigned long files = 0, sum = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(argv[1])) {
      if (!item.is_regular_file() || item.path().extension() != ".mp3") continue;
      sum += ReadOne(item.path().c_str(), buffer);
      ++files;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("plain loop: %lu files in %.3f s (%.0f files/s) [%lu]\n", files, seconds,
                files / seconds, sum % 10);
  }
  return 0;
}
