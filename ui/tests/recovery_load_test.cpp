// The recovery copy on a busy machine: while edits go on, the copy on disk
// is never older than the delay, with eight processes spinning beside the
// program on the two cores it is kept to.

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "quotation/quotation_file.h"
#include "ui/recovery_copy.h"
#include "ui/tests/window_test_main.h"

using kelvora::Field;
using kelvora::ui::RecoveryCopy;
namespace quotation = kelvora::quotation;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps this thread, and the threads and processes it starts from now on,
// to two of the processors: a machine of two cores, however many it has.
void KeepToTwoCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  cpu_set_t two;
  CPU_ZERO(&two);
  int kept = 0;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++kept;
    }
  }
  ::sched_setaffinity(0, sizeof two, &two);
}

// Processes that do nothing but take the processor, until they are killed.
class Spinners {
 public:
  explicit Spinners(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        std::atomic<unsigned long> n{0};
        for (;;) n.fetch_add(1, std::memory_order_relaxed);
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Spinners() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  std::size_t size() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

}  // namespace

class RecoveryLoadTest : public QObject {
  Q_OBJECT

 private slots:
  void the_copy_on_disk_is_never_older_than_the_delay_under_load() {
    constexpr std::chrono::milliseconds kDelay{1000};
    constexpr auto kEditing = std::chrono::seconds(6);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Edit n writes n into the first field; edits[n] is when it was made.
    std::vector<Clock::time_point> edits;
    QWidget parent;
    RecoveryCopy copy({[&](quotation::Quotation& q) {
                         q = {quotation::StartUpTexts(), std::nullopt};
                         q.texts[kelvora::Index(Field::TxtWireType)] = std::to_string(edits.size());
                       },
                       [] { return QString(); }, [] { return true; }},
                      &parent, dir.path(), kDelay);
    KeepToTwoCores();
    const Spinners spinners(8);
    QCOMPARE(spinners.size(), std::size_t{8});

    Clock::duration oldest{};
    int looks = 0;
    const Clock::time_point end = Clock::now() + kEditing;
    while (Clock::now() < end) {
      edits.push_back(Clock::now());
      copy.Edited();
      QTest::qWait(15);
      // What the copy holds, then the moment it is held against: a later
      // moment only makes the copy look older.
      quotation::Quotation copied;
      std::string file;
      std::string error;
      const bool read =
          quotation::ReadRecoveryCopy(copy.CopyPath().toStdString(), copied, file, error);
      const Clock::time_point now = Clock::now();
      std::size_t held = 0;  // edits 1 to held are on disk
      if (read) held = std::stoul(copied.texts[kelvora::Index(Field::TxtWireType)]);
      // The first edit the copy lacks was made this long ago.
      if (held < edits.size()) oldest = std::max(oldest, now - edits[held]);
      ++looks;
    }
    copy.WaitForWrites();
    qInfo("%d looks over %zu edits; the oldest edit not yet on disk was %lld ms old", looks,
          edits.size(),
          static_cast<long long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(oldest).count()));
    QVERIFY2(oldest <= kDelay, "an edit was not on disk within the delay");
  }
};

KELVORA_WINDOW_TEST_MAIN(RecoveryLoadTest)
#include "recovery_load_test.moc"
