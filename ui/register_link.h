#pragma once

// The program's one link to its quotation register (报价台账), shared by
// its windows. The window's thread never waits on the register:
//   - what a save or a customer's document records goes into the outbox,
//     a file each, which its own thread sends in order as soon as the
//     register answers;
//   - every question (the rows of the register window, a change of
//     status, an import) runs on the link's own thread, on a connection of
//     its own, and its answer comes back to the window's thread.
// Nothing of the register is opened before Start(), which the program
// calls once its first window is up, so the register costs the start
// nothing.

#include <QDate>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "register/outbox.h"
#include "register/quotation_register.h"

class QThread;

namespace kelvora::quotation {
class QuotationModel;
}

namespace kelvora::ui {

class RegisterLink : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::string connection;    // as the settings keep it; empty: the default
    std::string outboxFolder;  // empty: the default
    std::chrono::milliseconds retry{std::chrono::minutes(1)};
    ledger::Waits waits;
    // How the register is opened: the program's plugin (OpenThroughPlugin),
    // or Register::Open where the toolkit's SQL part is linked in anyway.
    ledger::Opener open = &OpenThroughPlugin;
  };

  // Register::Open, from the window's plugin kelvora-register beside the
  // program or where the installed program keeps its plugins: loaded by
  // the first opening, from whichever thread asks first. Nothing, with the
  // reason in `error`, when the plugin is missing or will not load.
  static std::unique_ptr<ledger::Register> OpenThroughPlugin(std::string_view connection,
                                                             std::string& error,
                                                             std::string* notice,
                                                             const ledger::Waits& waits);

  explicit RegisterLink(Options options, QObject* parent = nullptr);
  ~RegisterLink() override;

  // Starts sending what waits and answering questions.
  void Start();
  bool started() const { return started_; }

  // Records what `model` holds now: a save (kSave) or a customer's
  // document made on `day` (kSent). A quotation without an offer records
  // nothing. Never waits on the register; false with the reason when the
  // record could not even be kept in the outbox.
  bool Record(const quotation::QuotationModel& model, ledger::Entry::Kind kind, const QDate& day,
              std::string& error);

  // How many records wait for the register, and what the window says of
  // them ("报价台账暂时连不上：已记下 N 份，连上后自动登记"), or empty.
  int Waiting() const;
  QString WaitingNote() const;

  const std::string& connection() const { return options_.connection; }
  // Another register: what waits and all questions go there from now on.
  void SetConnection(std::string connection);

  // Asks `question` of the register on the link's thread, with the
  // register, or with none and the reason it could not be opened; the
  // question sets `failed` when the register stopped answering (it is
  // opened again for the next one). The answer it returns runs on the
  // window's thread, unless `context` has gone by then.
  using Question = std::function<std::function<void()>(ledger::Register* reg,
                                                       const std::string& openError, bool& failed)>;
  void Ask(QObject* context, Question question);

 signals:
  // The number of records waiting changed.
  void waitingChanged(int waiting);
  // A record reached the register; `note` is what the window says of it,
  // or empty.
  void recorded(const QString& number, int revision, const QString& note);
  // A notice of the register's own, said once (a damaged file moved aside).
  void notice(const QString& text);

 private:
  class Asker;

  Options options_;
  bool started_ = false;
  std::unique_ptr<ledger::Outbox> outbox_;
  QThread* thread_ = nullptr;
  Asker* asker_ = nullptr;  // lives on thread_
};

}  // namespace kelvora::ui
