// The floor of a durable save: COUNT copies of SAMPLE's bytes written into
// DIR as kelvora-quote --out names them (q00001.kvq, ...) by WORKERS
// threads, each saved the toolkit's own way (QSaveFile: a temporary of a
// fresh name, written, synced and put in place), then its folder synced;
// with --no-folder-sync, QSaveFile alone, whose new name a power cut may
// still take. What kelvora-quote --out is held against (out_bench.sh, which
// times them).
//
//   durable_floor SAMPLE DIR COUNT WORKERS [--no-folder-sync]

#include <QSaveFile>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool Save(const std::string& dir, const std::string& name, const std::string& bytes,
          bool folderSync) {
  QSaveFile file(QString::fromStdString(dir + "/" + name));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    return false;
  }
  if (!folderSync) return true;
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  const bool synced = ::fsync(folder) == 0;
  return ::close(folder) == 0 && synced;
}

}  // namespace

int main(int argc, char** argv) {
  const bool folderSync = argc == 5;
  if (argc != 5 && (argc != 6 || std::string(argv[5]) != "--no-folder-sync")) {
    std::fprintf(stderr, "usage: durable_floor SAMPLE DIR COUNT WORKERS [--no-folder-sync]\n");
    return 2;
  }
  std::ifstream sample(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(sample), {}};
  const std::string dir = argv[2];
  const int count = std::atoi(argv[3]);
  const int workers = std::atoi(argv[4]);
  if (!sample || count <= 0 || workers <= 0) {
    std::fprintf(stderr, "durable_floor: no sample, or no count or workers\n");
    return 2;
  }
  std::atomic<int> next{1};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (int i = next++; i <= count; i = next++) {
        char name[32];
        std::snprintf(name, sizeof name, "q%05d.kvq", i);
        if (!Save(dir, name, bytes, folderSync)) failed = true;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  if (failed) {
    std::fprintf(stderr, "durable_floor: a save failed\n");
    return 1;
  }
  return 0;
}
