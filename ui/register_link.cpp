#include "ui/register_link.h"

#include <QPointer>
#include <QThread>

#include <utility>

#include "quotation/quotation_model.h"

namespace kelvora::ui {

// Lives on the link's thread and keeps the connection its questions use.
class RegisterLink::Asker : public QObject {
 public:
  Asker(std::string connection, ledger::Waits waits)
      : connection_(std::move(connection)), waits_(waits) {}

  void SetConnection(std::string connection) {
    connection_ = std::move(connection);
    register_.reset();
  }

  // Runs on the link's thread; the answer goes back to `link`'s thread.
  void Run(RegisterLink* link, QPointer<QObject> context, const Question& question) {
    std::string openError;
    std::string notice;
    if (!register_) {
      register_ = ledger::Register::Open(connection_, openError, &notice, waits_);
      if (!notice.empty()) {
        QMetaObject::invokeMethod(
            link, [link, n = QString::fromStdString(notice)] { emit link->notice(n); });
      }
    }
    bool failed = false;
    std::function<void()> answer = question(register_.get(), openError, failed);
    if (failed) register_.reset();
    if (!answer) return;
    QMetaObject::invokeMethod(link, [context, answer = std::move(answer)] {
      if (context) answer();
    });
  }

 private:
  std::string connection_;
  ledger::Waits waits_;
  std::unique_ptr<ledger::Register> register_;
};

RegisterLink::RegisterLink(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  ledger::Outbox::Options box;
  box.folder = options_.outboxFolder;
  box.connection = options_.connection;
  box.retry = options_.retry;
  box.waits = options_.waits;
  outbox_ = std::make_unique<ledger::Outbox>(box);
  connect(outbox_.get(), &ledger::Outbox::waitingChanged, this, &RegisterLink::waitingChanged);
  connect(outbox_.get(), &ledger::Outbox::recorded, this,
          [this](const std::string& number, int revision, const std::string& note) {
            emit recorded(QString::fromStdString(number), revision, QString::fromStdString(note));
          });
}

RegisterLink::~RegisterLink() {
  if (thread_) {
    // The register's connection ends on the thread that opened it, before
    // that thread is told to end: a quit that came first would leave the
    // deletion unrun, and libpq's TLS connection open past its thread's end
    // (which under Wine hangs the program's exit).
    QMetaObject::invokeMethod(
        asker_, [asker = asker_] { delete asker; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
  }
}

void RegisterLink::Start() {
  if (started_) return;
  started_ = true;
  outbox_->Start();
  thread_ = new QThread(this);
  thread_->setObjectName(QStringLiteral("register"));
  asker_ = new Asker(options_.connection, options_.waits);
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
  options_.connection = connection;
  outbox_->SetConnection(connection);
  if (asker_) {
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
