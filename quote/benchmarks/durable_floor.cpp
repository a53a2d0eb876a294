// The floor of a durable save: COUNT copies of SAMPLE's bytes written into
// DIR as kelvora-quote --out names them (q00001.kvq, ...), each as a
// temporary that is written, synced and renamed into place, then its
// folder synced, by WORKERS threads. What kelvora-quote --out is held
// against (out_bench.sh, which times both).
//
//   durable_floor SAMPLE DIR COUNT WORKERS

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

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Save(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string target = dir + "/" + name;
  const std::string temporary = dir + "/." + name + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) return false;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  const bool synced = ::fsync(folder) == 0;
  return ::close(folder) == 0 && synced;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: durable_floor SAMPLE DIR COUNT WORKERS\n");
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
        if (!Save(dir, name, bytes)) failed = true;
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
