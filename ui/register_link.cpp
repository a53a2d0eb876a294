/*
 * Joins two separate paths to the register behind one object on the window's thread. Records go
 * through Record into the outbox, whose reports are passed on as the link's own signals. Questions
 * go through Ask to the Asker's event loop, run there one after another, and post their answers
 * back to the link's thread. Ask calls Start first, so a question may come before the program has
 * started the link. Both paths begin with the connection in options_, and SetConnection changes it
 * for both.
 */
#include "ui/register_link.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <mutex>
#include <utility>

#include "identity/program_plugins.h"
#include "quotation/quotation_model.h"
#include "register/register_opener.h"

namespace kelvora::ui {

// Lives on the link's thread and keeps the connection its questions use.
class RegisterLink::Asker : public QObject {
 public:
  Asker(std::string connection, ledger::Waits waits, ledger::Opener open)
      : connection_(std::move(connection)), waits_(waits), open_(open) {}

  // The old register is only dropped here. The next Run opens the new one, so a change of
  // connection costs nothing until something is asked.
  void SetConnection(std::string connection) {
    connection_ = std::move(connection);
    register_.reset();
  }

  // Runs on the link's thread; the answer goes back to `link`'s thread.
  void Run(RegisterLink* link, QPointer<QObject> context, const Question& question) {
    std::string openError;
    std::string notice;
    // Opened by the first question and kept for those that follow. If the opening gives null, the
    // question runs without a register and the next one tries again.
    if (!register_) {
      register_ = open_(connection_, openError, &notice, waits_);
      if (!notice.empty()) {
        QMetaObject::invokeMethod(
            link, [link, n = QString::fromStdString(notice)] { emit link->notice(n); });
      }
    }
    bool failed = false;
    std::function<void()> answer = question(register_.get(), openError, failed);
    if (failed) register_.reset();
    // A question may have nothing to show; calling an empty std::function would throw.
    if (!answer) return;
    // The context is tested and the answer called within one event on the link's thread, so a
    // window living on that thread cannot go away between the two.
    QMetaObject::invokeMethod(link, [context, answer = std::move(answer)] {
      if (context) answer();
    });
  }

 private:
  std::string connection_;
  ledger::Waits waits_;
  ledger::Opener open_;
  std::unique_ptr<ledger::Register> register_;
};

std::unique_ptr<ledger::Register> RegisterLink::OpenThroughPlugin(std::string_view connection,
                                                                  std::string& error,
                                                                  std::string* notice,
                                                                  const ledger::Waits& waits) {
  // One load serves the whole process. Threads that arrive together wait for the first, and its
  // outcome is kept: after a failed load, later calls return the same reason without trying again.
  static std::once_flag once;
  static ledger::RegisterOpener* opener = nullptr;
  static std::string reason;
  std::call_once(once, [] {
    QString path;
    QObject* plugin = identity::LoadProgramPlugin(
        QCoreApplication::applicationDirPath(), QStringLiteral(KELVORA_PLUGIN_FOLDER),
        QStringLiteral(KELVORA_WINDOW_REGISTER_PLUGIN), path, reason);
    opener = qobject_cast<ledger::RegisterOpener*>(plugin);
    if (plugin && !opener) reason = path.toStdString() + " 不是报价台账的插件";
  });
  if (!opener) {
    error = "报价台账无法使用（" + reason + "）";
    return nullptr;
  }
  return opener->Open(connection, error, notice, waits);
}

RegisterLink::RegisterLink(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  ledger::Outbox::Options box;
  box.folder = options_.outboxFolder;
  box.connection = options_.connection;
  box.retry = options_.retry;
  box.waits = options_.waits;
  box.open = options_.open;
  outbox_ = std::make_unique<ledger::Outbox>(box);
  connect(outbox_.get(), &ledger::Outbox::waitingChanged, this, &RegisterLink::waitingChanged);
  connect(outbox_.get(), &ledger::Outbox::recorded, this,
          [this](const std::string& number, int revision, const std::string& note) {
            emit recorded(QString::fromStdString(number), revision, QString::fromStdString(note));
          });
}

RegisterLink::~RegisterLink() {
  // Only Start sets thread_, so a link that was never started has nothing to wait for.
  if (thread_) {
    // The register's connection ends on the thread that opened it, after
    // every question asked before; only then does the thread end.
    QMetaObject::invokeMethod(asker_, [asker = asker_] {
      delete asker;
      QThread::currentThread()->quit();
    });
    thread_->wait();
  }
}

void RegisterLink::Start() {
  if (started_) return;
  started_ = true;
  outbox_->Start();
  thread_ = new QThread(this);
  thread_->setObjectName(QStringLiteral("register"));
  // Made without a parent, because Qt does not move an object that has one to another thread; the
  // destructor therefore has to delete it.
  asker_ = new Asker(options_.connection, options_.waits, options_.open);
  asker_->moveToThread(thread_);
  thread_->start();
}

bool RegisterLink::Record(const quotation::QuotationModel& model, ledger::Entry::Kind kind,
                          const QDate& day, std::string& error) {
  std::string reason;
  std::optional<ledger::Entry> entry = ledger::EntryOf(model, kind, day, reason);
  if (!entry) return true;  // no offer: nothing to record
  if (!outbox_->Enqueue(std::move(*entry), error)) return false;
  return true;
}

int RegisterLink::Waiting() const {
  return outbox_->Waiting();
}

QString RegisterLink::WaitingNote() const {
  return QString::fromStdString(ledger::Outbox::WaitingNote(Waiting()));
}

void RegisterLink::SetConnection(std::string connection) {
  // Before Start there is no Asker yet; it is then made from options_, which already holds the new
  // connection.
  options_.connection = connection;
  outbox_->SetConnection(connection);
  if (asker_) {
    // Queued behind the questions already asked, so those still go to the register they were meant
    // for.
    QMetaObject::invokeMethod(asker_, [asker = asker_, c = std::move(connection)]() mutable {
      asker->SetConnection(std::move(c));
    });
  }
}

void RegisterLink::Ask(QObject* context, Question question) {
  Start();
  QMetaObject::invokeMethod(
      asker_, [this, asker = asker_, context = QPointer<QObject>(context),
               question = std::move(question)] { asker->Run(this, context, question); });
}

}  // namespace kelvora::ui
