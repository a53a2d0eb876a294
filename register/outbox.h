#pragma once

// The outbox: nothing a save records is lost while the register is away,
// and no save waits on it.
//
//   Enqueue(entry) --WriteAtomically--> outbox/<time>-<seq>-<id>.json
//       --the sender's thread, in order--> Register::RecordSave / RecordSent
//       --done--> the file removed, recorded() raised
//
// Each entry is one file in the folder (AppLocalDataLocation/outbox/ by
// default), written atomically as a quotation is, so a kill leaves either
// the whole entry or none. The sender runs on a thread of its own with its
// own connection: it sends what waits at once, after each Enqueue, at
// start, and every retry interval while any entry waits. Each entry
// carries a UUID under which the register records it once, so an entry
// sent twice (a kill between the commit and the removal) is recorded once.
// Entries are sent in the order they were made; one the register refuses
// for good (a file text it cannot read) is set aside as NAME.refused, with
// its reason beside it, so it never holds up the others.

#include <QDate>
#include <QObject>
#include <QThread>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "register/quotation_register.h"

namespace kelvora::ledger {

// One record waiting for the register.
struct Entry {
  enum class Kind : std::uint8_t { kSave, kSent };
  Kind kind = Kind::kSave;
  std::string id;        // UUID; made by Enqueue when empty
  std::string path;      // the quotation file, when it has one
  std::string fileText;  // the quotation file's text, as saved or exported
  QDate day;             // kSent: the day it was sent
};

// The entry for a save or an export of what `model` holds now; nothing,
// with the reason, for a quotation without an offer.
std::optional<Entry> EntryOf(const quotation::QuotationModel& model, Entry::Kind kind,
                             const QDate& day, std::string& reason);

// The default folder: AppLocalDataLocation/outbox (UTF-8).
std::string DefaultOutboxFolder();

// An entry as its file holds it, and back.
std::string SerializeEntry(const Entry& entry);
bool ParseEntry(std::string_view bytes, Entry& entry, std::string& reason);

class Outbox : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::string folder;      // empty: DefaultOutboxFolder()
    std::string connection;  // the register's connection text
    std::chrono::milliseconds retry{std::chrono::minutes(1)};
    Waits waits;
    Opener open = nullptr;  // how the register is opened; none: nothing is sent
  };

  // Sends nothing until Start(): a program that ends soon after (kelvora-
  // quote) calls SendNow() instead.
  explicit Outbox(Options options, QObject* parent = nullptr);
  ~Outbox() override;

  // Starts the sender's thread, which sends what waits at once.
  void Start();

  // Writes the entry into the folder (a new file, atomically) and wakes the
  // sender; never waits on the register. False with the reason when the
  // file could not be written: then nothing was kept.
  bool Enqueue(Entry entry, std::string& error);

  // How many entries wait in the folder.
  int Waiting() const;

  // Wakes the sender now (a save, a connection that answers); nothing before Start().
  void Wake();

  // Another connection: what waits, and all that follows, goes there.
  void SetConnection(std::string connection);

  // On the calling thread, for a program that ends soon after
  // (kelvora-quote): sends every waiting entry in order, until one fails to
  // reach the register. The entries recorded, their notes in order; `error`
  // the reason it stopped, or empty.
  std::vector<Recorded> SendNow(std::string& error);

  // The note the window shows while entries wait, or empty when none does:
  // "报价台账暂时连不上：已记下 N 份，连上后自动登记".
  static std::string WaitingNote(int waiting);

 signals:
  // The number of entries waiting changed.
  void waitingChanged(int waiting);
  // An entry was recorded; `note` is what the window says, or empty.
  void recorded(const std::string& number, int revision, const std::string& note);
  // The register could not be reached or refused an entry: the reason.
  void failed(const std::string& reason);

 private:
  class Sender;
  void Run();  // on the sender's thread

  Options options_;
  std::unique_ptr<Sender> sender_;
  QThread* thread_ = nullptr;
};

}  // namespace kelvora::ledger
