// The outbox's files and its sender.

#include "register/outbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <mutex>

#include "quotation/qt_text.h"
#include "quotation/quotation_file.h"
#include "quotation/quotation_model.h"
#include "quotation/system_files.h"

namespace kelvora::ledger {
namespace {

using quotation::QtText;

constexpr std::string_view kEntryFormat = "kelvora-register-entry";
// ParseEntry refuses entries with a higher version than this, so raise it when a changed entry
// must not be read by older programs.
constexpr int kEntryVersion = 1;
const QString kEntrySuffix = QStringLiteral(".entry");
const QString kRefusedSuffix = QStringLiteral(".refused");

// Shared by all outboxes of the process; it tells apart entries made within the same millisecond.
std::atomic<quint64> entryCount{0};

// Returns names without the folder, and an empty list if the folder does not exist. Refused files
// have another suffix, so they are neither counted nor sent again.
QStringList WaitingFiles(const QString& folder) {
  // Names begin with the time they were made: sorted by name is in order.
  return QDir(folder).entryList({QStringLiteral("*") + kEntrySuffix}, QDir::Files, QDir::Name);
}

}  // namespace

std::string DefaultOutboxFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  return QDir(folder).filePath(QStringLiteral("outbox")).toStdString();
}

std::string SerializeEntry(const Entry& entry) {
  QJsonObject o;
  o.insert(QStringLiteral("format"), QtText(kEntryFormat));
  o.insert(QStringLiteral("version"), kEntryVersion);
  o.insert(QStringLiteral("id"), QtText(entry.id));
  o.insert(QStringLiteral("kind"),
           entry.kind == Entry::Kind::kSent ? QStringLiteral("sent") : QStringLiteral("save"));
  // A missing day reads back as an invalid date, which ParseEntry accepts for a save but not for a
  // sent entry.
  if (entry.day.isValid()) o.insert(QStringLiteral("day"), entry.day.toString(Qt::ISODate));
  o.insert(QStringLiteral("path"), QtText(entry.path));
  o.insert(QStringLiteral("file"), QtText(entry.fileText));
  return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// The caller's entry is written only on success; on failure it stays as it was and reason says
// why.
bool ParseEntry(std::string_view bytes, Entry& entry, std::string& reason) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(
      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
  const QJsonObject o = doc.object();
  if (!doc.isObject() || o.value(QStringLiteral("format")).toString() != QtText(kEntryFormat)) {
    reason = "不是报价台账的待登记记录";
    return false;
  }
  // A missing version reads as 0 and passes.
  if (o.value(QStringLiteral("version")).toInt() > kEntryVersion) {
    reason = "待登记记录的版本比本程序新";
    return false;
  }
  const QString kind = o.value(QStringLiteral("kind")).toString();
  Entry e;
  // An unknown kind becomes a save for the moment; the check below goes by the text itself and
  // refuses it.
  e.kind = kind == QStringLiteral("sent") ? Entry::Kind::kSent : Entry::Kind::kSave;
  e.id = o.value(QStringLiteral("id")).toString().toStdString();
  e.day = QDate::fromString(o.value(QStringLiteral("day")).toString(), Qt::ISODate);
  e.path = o.value(QStringLiteral("path")).toString().toStdString();
  e.fileText = o.value(QStringLiteral("file")).toString().toStdString();
  if (e.id.empty() || (kind != QStringLiteral("sent") && kind != QStringLiteral("save")) ||
      (e.kind == Entry::Kind::kSent && !e.day.isValid())) {
    reason = "待登记记录不完整";
    return false;
  }
  entry = std::move(e);
  return true;
}

// Leaves the id empty, for Enqueue to fill in. Gives nothing, with the reason set, when no record
// can be made of the model.
std::optional<Entry> EntryOf(const quotation::QuotationModel& model, Entry::Kind kind,
                             const QDate& day, std::string& reason) {
  const auto record = RecordOf(model, reason);
  if (!record) return std::nullopt;
  Entry e;
  e.kind = kind;
  e.path = record->path;
  e.fileText = record->fileText;
  e.day = day;
  return e;
}

std::string Outbox::WaitingNote(int waiting) {
  if (waiting <= 0) return {};
  return "报价台账暂时连不上：已记下 " + std::to_string(waiting) + " 份，连上后自动登记";
}

// Sends the waiting entries of one folder to one register, on the thread
// it was made on or moved to.
class Outbox::Sender : public QObject {
 public:
  Sender(Outbox::Options options) : options_(std::move(options)) {}

  // May be called from another thread, so it only notes the change; SendAll then closes the old
  // register on the thread that uses it.
  void SetConnection(std::string connection) {
    const std::lock_guard lock(mutex_);
    options_.connection = std::move(connection);
    changed_ = true;
  }

  // Sends in order until one fails to reach the register.
  std::vector<Recorded> SendAll(std::string& error, Outbox* outbox) {
    // With nothing waiting, the register is not opened and error stays empty.
    error.clear();
    std::vector<Recorded> done;
    const QString folder = QtText(options_.folder);
    QStringList files = WaitingFiles(folder);
    if (files.isEmpty()) return done;
    {
      const std::lock_guard lock(mutex_);
      if (changed_) register_.reset();
      changed_ = false;
    }
    if (!register_) {
      std::string connection;
      {
        // The lock is released before the register is opened, so SetConnection never waits for a
        // slow connection. A change arriving meanwhile sets the flag again and takes effect on the
        // next run.
        const std::lock_guard lock(mutex_);
        connection = options_.connection;
      }
      std::string unused;
      if (!options_.open) {
        error = "报价台账无法使用：程序不会打开台账";
        return done;
      }
      register_ = options_.open(connection, error, &unused, options_.waits);
      if (!register_) return done;
    }
    for (const QString& name : files) {
      const QString path = QDir(folder).filePath(name);
      QFile file(path);
      std::string reason;
      if (!quotation::OpenOwnRegularFile(file, reason)) {
        if (!QFileInfo::exists(path)) continue;  // sent meanwhile by another copy
        SetAside(path, reason);
        continue;
      }
      // JSON escapes make an entry longer than the quotation text in it, hence more than one
      // file's limit. A longer entry is cut here, and a cut JSON object does not parse.
      const QByteArray bytes = file.read(quotation::kMaxFileBytes * 2);
      file.close();
      Entry entry;
      std::optional<Record> record;
      if (ParseEntry(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                     entry, reason)) {
        record = RecordOfFileText(entry.fileText, entry.path, reason);
      }
      // An unreadable entry would fail on every try, so it is moved out of the way and the ones
      // behind it go on.
      if (!record) {
        SetAside(path, reason);
        if (outbox) emit outbox->waitingChanged(static_cast<int>(WaitingFiles(folder).size()));
        continue;
      }
      const std::optional<Recorded> recorded =
          entry.kind == Entry::Kind::kSent
              ? register_->RecordSent(*record, entry.day, entry.id, error)
              : register_->RecordSave(*record, entry.id, error);
      if (!recorded) {
        // The register went away, or refused: tried again later, in order.
        register_.reset();
        return done;
      }
      // Removed only once the register has it. If the program ends before this line, the entry is
      // sent again under the same id, by which the register knows it.
      QFile::remove(path);
      done.push_back(*recorded);
      if (outbox) {
        emit outbox->recorded(recorded->number, recorded->revision, recorded->note);
        emit outbox->waitingChanged(static_cast<int>(WaitingFiles(folder).size()));
      }
    }
    return done;
  }

  // On the sender's thread, before it ends: its timer and its connection.
  void Close() {
    // A timer must be deleted on the thread it lives on, so this cannot wait for the destructor.
    delete timer;
    timer = nullptr;
    register_.reset();
  }

  Outbox::Options options_;
  QTimer* timer = nullptr;

 private:
  // Turns a.entry into a.refused and writes the reason to a.refused.txt. If the rename fails, the
  // entry keeps its name and is tried again on the next run.
  void SetAside(const QString& path, const std::string& reason) {
    const QString aside = path.left(path.size() - kEntrySuffix.size()) + kRefusedSuffix;
    if (QFile::rename(path, aside)) {
      std::string unused;
      quotation::WriteAtomically((aside + QStringLiteral(".txt")).toStdString(), reason + "\n",
                                 unused);
    }
  }

  // Guards changed_ and options_.connection, which SetConnection writes from other threads;
  // register_ is used only by SendAll and Close.
  std::mutex mutex_;
  bool changed_ = false;
  std::unique_ptr<Register> register_;
};

namespace {

// The sender's own thread, which ends with the outbox.
class SenderThread : public QThread {
 public:
  using QThread::QThread;
};

}  // namespace

// The default folder is filled in before the sender copies the options, so both work on the same
// folder.
Outbox::Outbox(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  if (options_.folder.empty()) options_.folder = DefaultOutboxFolder();
  sender_ = std::make_unique<Sender>(options_);
}

// Close needs the thread's event loop still running, so it comes before quit; the other way round
// the blocking call would never return. The thread has ended before the sender is destroyed.
Outbox::~Outbox() {
  if (thread_) {
    QMetaObject::invokeMethod(
        sender_.get(), [this] { sender_->Close(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
  }
}

// A second call does nothing. The timer is made inside the call queued to the new thread, because
// it must belong to the thread that starts it.
void Outbox::Start() {
  if (thread_) return;
  thread_ = new SenderThread;
  sender_->moveToThread(thread_);
  thread_->start();
  QMetaObject::invokeMethod(sender_.get(), [this] {
    sender_->timer = new QTimer(sender_.get());
    sender_->timer->setSingleShot(true);
    QObject::connect(sender_->timer, &QTimer::timeout, sender_.get(), [this] { Run(); });
    Run();
  });
}

// Runs on the sender's thread, so its signals are emitted there too. Restarting the single-shot
// timer replaces a pending retry, so there is never more than one.
void Outbox::Run() {
  std::string error;
  sender_->SendAll(error, this);
  const int waiting = Waiting();
  if (!error.empty()) emit failed(error);
  // While any wait, again after the interval.
  if (waiting > 0 && sender_->timer) sender_->timer->start(options_.retry);
}

// True means the entry is on disk, not that the register has it.
bool Outbox::Enqueue(Entry entry, std::string& error) {
  if (entry.id.empty()) entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  const QString folder = QtText(options_.folder);
  if (!QDir().mkpath(folder)) {
    error = "报价台账的待登记文件夹 " + options_.folder + " 无法建立";
    return false;
  }
  // UTC keeps the order across changes of local time, and padding the counter to six digits makes
  // names sort as numbers do: 000009 comes before 000010.
  const QString name =
      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz")) +
      QStringLiteral("-%1-").arg(entryCount.fetch_add(1) % 1000000, 6, 10, QChar('0')) +
      QtText(entry.id) + kEntrySuffix;
  std::string reason;
  if (!quotation::WriteAtomically(QDir(folder).filePath(name).toStdString(), SerializeEntry(entry),
                                  reason)) {
    error = "报价台账的待登记记录无法写入（" + reason + "）";
    return false;
  }
  emit waitingChanged(Waiting());
  Wake();
  return true;
}

int Outbox::Waiting() const {
  return static_cast<int>(WaitingFiles(QtText(options_.folder)).size());
}

// Before Start there is no thread and this does nothing; entries then wait in the folder for Start
// or SendNow.
void Outbox::Wake() {
  if (!thread_) return;
  QMetaObject::invokeMethod(sender_.get(), [this] { Run(); });
}

void Outbox::SetConnection(std::string connection) {
  options_.connection = connection;
  sender_->SetConnection(std::move(connection));
  Wake();
}

// With a thread running, the caller blocks until the pass ends, which is why locals can be
// captured by reference. Calling it from the sender's own thread would deadlock. Without a thread
// the pass runs on the caller's.
std::vector<Recorded> Outbox::SendNow(std::string& error) {
  if (thread_) {
    std::vector<Recorded> done;
    QMetaObject::invokeMethod(
        sender_.get(), [this, &done, &error] { done = sender_->SendAll(error, this); },
        Qt::BlockingQueuedConnection);
    return done;
  }
  return sender_->SendAll(error, this);
}

}  // namespace kelvora::ledger
