// Runs a fuzz target's entry point over seed files without libFuzzer, so the ordinary build's
// tests can feed the seeds (and a fixed set of variations of them) through the same checks.
//
//   driver [-variations=N] file-or-folder...
//
// Each seed runs as it is, then cut at a few lengths and with N single bytes changed by a
// fixed pseudo-random sequence, so a run is the same on every machine.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Run(const QByteArray& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()));
}

int RunSeed(const QByteArray& seed, int variations) {
  int runs = 0;
  Run(seed);
  ++runs;
  for (qsizetype cut : {qsizetype(0), qsizetype(10), seed.size() / 2, seed.size() - 1}) {
    if (cut < 0 || cut >= seed.size()) continue;
    Run(seed.left(cut));
    ++runs;
  }
  std::uint32_t state = 2463534242u;
  for (int i = 0; i < variations && !seed.isEmpty(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    QByteArray changed = seed;
    changed[qsizetype(state % std::uint32_t(seed.size()))] = static_cast<char>(state >> 24);
    Run(changed);
    ++runs;
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  int variations = 0;
  QStringList files;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-variations=", 12) == 0) {
      variations = std::atoi(argv[i] + 12);
      continue;
    }
    const QString path = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(path).isDir()) {
      const QDir dir(path);
      for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        files << dir.filePath(name);
    } else {
      files << path;
    }
  }
  if (files.isEmpty()) {
    std::fprintf(stderr, "usage: %s [-variations=N] file-or-folder...\n", argv[0]);
    return 2;
  }
  int runs = 0;
  for (const QString& name : files) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
      return 1;
    }
    runs += RunSeed(file.readAll(), variations);
  }
  std::printf("%d inputs from %lld seeds passed\n", runs, static_cast<long long>(files.size()));
  return 0;
}
