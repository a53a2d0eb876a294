/*
 * Builds quotations and checks the register's behaviour through its public calls, alike for each
 * backend. A test fills a model with Priced, turns it into a record, hands it to the register by
 * Save or Send, and compares what Revisions, History or Latest reads back. The database may be
 * shared and keeps its rows, so each test works on numbers of its own from UniqueNumber. Tests of
 * two users at once open further registers through Opened and let StartTogether and RunTogether
 * bring the two calls close together.
 */
#include "register_contract.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QUuid>

#include "quotation/quotation_file.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

namespace kelvora::ledger::testing {

// Appends the first ten hex digits of a random UUID, giving something like "R-3f9a0c71d2". The
// Id128 form has no braces or dashes, so all ten characters are digits of the UUID.
std::string UniqueNumber(const char* stem) {
  return std::string(stem) + "-" +
         QUuid::createUuid().toString(QUuid::Id128).left(10).toStdString();
}

// Fills the caller's model in place and returns that same model, not a copy. The offer is replaced
// as a whole. Tests vary the wire usage to get a quotation with another content and another
// amount.
quotation::QuotationModel& Priced(quotation::QuotationModel& model, const std::string& number,
                                  const std::string& wireUsage, const std::string& customer,
                                  const std::string& date, const std::string& validDays) {
  model.SetText(Field::TxtWireWg, wireUsage);
  quotation::Offer offer;
  offer.customer = customer;
  offer.product = "S11-M-100/10";
  offer.quantity = "3";
  offer.validDays = validDays;
  offer.number = number;
  offer.date = date;
  model.SetOffer(offer);
  return model;
}

// A model that gives no record marks the test as failed, but the test goes on with an empty
// record: ASSERT cannot be used in a function that returns a value.
Record RecordOfModel(const quotation::QuotationModel& model) {
  std::string reason;
  auto record = RecordOf(model, reason);
  EXPECT_TRUE(record) << reason;
  return record.value_or(Record{});
}

namespace {

// A failed open is noted as a test failure and null is returned; the fixture's SetUp then stops
// the test.
std::unique_ptr<Register> OpenOrFail(const std::string& connection) {
  std::string error;
  auto reg = Register::Open(connection, error);
  EXPECT_TRUE(reg) << error;
  return reg;
}

// A fixed day passed wherever the register asks for today, so that which offers have expired does
// not depend on the clock.
const QDate kToday(2026, 12, 10);

// Opens a register on a thread of a test, one thread after the other: what
// the threads do at once is what the test is about, not their connecting
// (libpq's first TLS connections at once have hung under Wine).
std::unique_ptr<Register> Opened(const std::string& connection) {
  // One lock for all callers, held only while connecting. It is free again when the function
  // returns, before the thread reaches ArriveAndWait; a thread that kept it there would block the
  // other one from ever arriving.
  static std::mutex opening;
  const std::lock_guard lock(opening);
  return OpenOrFail(connection);
}

// Lets threads go on together once all have arrived. (libstdc++ 12's
// std::barrier can hang where its waits have no futex, as under Wine.)
class StartTogether {
 public:
  // The count must equal the number of threads that will arrive. It is never reset, so one object
  // serves one meeting.
  explicit StartTogether(int count) : left_(count) {}
  // Nobody waits: for threads run one after the other.
  void Skip() {
    // Has to come before the first ArriveAndWait, since it wakes nobody who is already waiting.
    const std::lock_guard lock(mutex_);
    skip_ = true;
  }
  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (skip_) return;
    // The last to arrive brings the count to zero, wakes the others and goes on without waiting
    // itself.
    if (--left_ == 0) {
      all_.notify_all();
      return;
    }
    // Waiting gives up the mutex, so the others can count down. The condition is checked again on
    // each wake, so a spurious one lets nobody through early.
    all_.wait(lock, [this] { return left_ == 0; });
  }

 private:
  // Guards left_ and skip_.
  std::mutex mutex_;
  std::condition_variable all_;
  int left_;
  bool skip_ = false;
};

// Runs `first` and `second` at once, each on a Qt thread of its own, the
// two started together by `start`. Under Wine a program whose thread made
// a TLS connection of libpq hangs at its end when its output is a pipe, as
// CTest's is: there the two run one after the other on the calling thread,
// which proves the same outcome without the interleaving (the Linux build
// proves that).
void RunTogether([[maybe_unused]] StartTogether& start, const std::function<void()>& first,
                 const std::function<void()>& second) {
#ifdef _WIN32
  // Without this, first would wait for second on the one thread that has yet to run second, and
  // never return.
  start.Skip();
  first();
  second();
#else
  std::unique_ptr<QThread> a(QThread::create(first));
  std::unique_ptr<QThread> b(QThread::create(second));
  a->start();
  b->start();
  // Both waits must end before this function does: destroying a QThread that still runs aborts the
  // program, and the callers' lambdas write to their local variables by reference.
  a->wait();
  b->wait();
#endif
}

// Gives each test an open register and helpers that note a failure and return an empty value, so
// that a test continues to its own checks. The connection text is kept for tests that open more
// registers.
class RegisterContract : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = FreshConnection();
    reg_ = OpenOrFail(connection_);
    ASSERT_TRUE(reg_);
  }

  // The record's own id names the submission unless the caller gives another. The name matters
  // because a submission that comes again is answered with its first result and not recorded a
  // second time.
  Recorded Save(const quotation::QuotationModel& model, const std::string& submission = {}) {
    std::string error;
    const Record r = RecordOfModel(model);
    auto done = reg_->RecordSave(r, submission.empty() ? r.id : submission, error);
    EXPECT_TRUE(done) << error;
    return done.value_or(Recorded{});
  }
  // Like Save, with the record's id as the submission; the day becomes the revision's sentOn.
  Recorded Send(const quotation::QuotationModel& model, const QDate& day = kToday) {
    std::string error;
    const Record r = RecordOfModel(model);
    auto done = reg_->RecordSent(r, day, r.id, error);
    EXPECT_TRUE(done) << error;
    return done.value_or(Recorded{});
  }
  // The revisions come oldest first, so at(0) is revision 1.
  std::vector<Record> Revisions(const std::string& number) {
    std::string error;
    auto all = reg_->Revisions(number, error);
    EXPECT_TRUE(all) << error;
    return all.value_or(std::vector<Record>{});
  }

  std::string connection_;
  std::unique_ptr<Register> reg_;
};

// Follows one number through its life: a draft is saved, replaced and sent, saved again unchanged,
// then saved with a change. Only that last save may open revision 2.
TEST_F(RegisterContract, ADraftIsReplacedASentRevisionNeverChangesAndTheNextSaveIsTheNext) {
  const std::string number = UniqueNumber("R");
  quotation::QuotationModel model;
  Priced(model, number);

  Recorded first = Save(model);
  EXPECT_EQ(first.revision, 1);
  EXPECT_TRUE(first.created);
  EXPECT_EQ(first.note, "");

  // Another wire usage makes the content differ while revision 1 is still a draft, so this save
  // overwrites it and raises its row version from 1 to 2.
  model.SetText(Field::TxtWireWg, "12");
  Recorded replaced = Save(model);
  EXPECT_EQ(replaced.revision, 1);
  EXPECT_FALSE(replaced.created);
  ASSERT_EQ(Revisions(number).size(), 1u);
  EXPECT_EQ(Revisions(number)[0].rowVersion, 2);
  quotation::Quotation stored;
  std::string reason;
  // The stored file text is parsed again to show that the replacement reached the quotation itself
  // and not just the row's columns.
  ASSERT_TRUE(quotation::Parse(Revisions(number)[0].fileText, stored, reason)) << reason;
  EXPECT_EQ(stored.texts[static_cast<std::size_t>(Field::TxtWireWg)], "12");

  Recorded sent = Send(model);
  EXPECT_EQ(sent.revision, 1);
  // A copy taken now, to compare with the same row after revision 2 exists.
  const Record sentRow = Revisions(number).at(0);
  EXPECT_EQ(sentRow.status, Status::kSent);
  EXPECT_EQ(sentRow.sentOn, kToday);

  // The same quotation saved again records nothing new.
  Recorded same = Save(model);
  EXPECT_EQ(same.revision, 1);
  EXPECT_FALSE(same.created);

  model.SetText(Field::TxtWireWg, "14");
  Recorded next = Save(model);
  EXPECT_EQ(next.revision, 2);
  EXPECT_TRUE(next.created);
  // The note tells the user that the sent revision 1 stays as it is and that this save became
  // revision 2.
  EXPECT_EQ(next.note, "已发出的第 1 版保持不变，本次保存为第 2 版");

  const std::vector<Record> all = Revisions(number);
  ASSERT_EQ(all.size(), 2u);
  // File text and row version equal to the copy show that the later save did not write to the sent
  // row at all.
  EXPECT_EQ(all[0].fileText, sentRow.fileText);
  EXPECT_EQ(all[0].rowVersion, sentRow.rowVersion);
  EXPECT_EQ(all[0].status, Status::kSent);
  EXPECT_EQ(all[1].status, Status::kDraft);
  EXPECT_NE(all[0].amount, all[1].amount);

  std::string error;
  const auto history = reg_->History(number, error);
  ASSERT_TRUE(history) << error;
  // Three entries: revision 1 created as a draft, revision 1 sent, revision 2 created. The save
  // that replaced the draft and the unchanged one left none.
  ASSERT_EQ(history->size(), 3u);
  EXPECT_EQ((*history)[0].from, std::nullopt);
  EXPECT_EQ((*history)[0].to, Status::kDraft);
  EXPECT_EQ((*history)[1].from, Status::kDraft);
  EXPECT_EQ((*history)[1].to, Status::kSent);
  EXPECT_EQ((*history)[2].revision, 2);
  EXPECT_EQ((*history)[2].by, reg_->user());
}

// Repeats a send and a save under their first submission names, after the register has moved on.
// Each must give its first answer again and leave revisions and history as they were.
TEST_F(RegisterContract, ARecordSentTwiceIsRecordedOnce) {
  const std::string number = UniqueNumber("T");
  quotation::QuotationModel model;
  Priced(model, number);
  const Record r = RecordOfModel(model);
  std::string error;
  ASSERT_TRUE(reg_->RecordSent(r, kToday, "twice-" + number, error)) << error;
  model.SetText(Field::TxtWireWg, "11");
  ASSERT_TRUE(reg_->RecordSave(RecordOfModel(model), "save-" + number, error)) << error;
  // Both again, as an outbox does after a kill between commit and removal.
  const auto again = reg_->RecordSent(r, kToday, "twice-" + number, error);
  ASSERT_TRUE(again) << error;
  // Revision 2 exists by now, yet the repeated send still answers with revision 1.
  EXPECT_EQ(again->revision, 1);
  // The record is built anew from the model, so it is the submission's name that marks it as a
  // repeat. The note comes back as well.
  const auto saveAgain = reg_->RecordSave(RecordOfModel(model), "save-" + number, error);
  ASSERT_TRUE(saveAgain) << error;
  EXPECT_EQ(saveAgain->revision, 2);
  EXPECT_EQ(saveAgain->note, "已发出的第 1 版保持不变，本次保存为第 2 版");
  EXPECT_EQ(Revisions(number).size(), 2u);
  const auto history = reg_->History(number, error);
  ASSERT_TRUE(history);
  // Sending without a draft before it leaves two entries, to draft and to sent; the save of
  // revision 2 is the third.
  EXPECT_EQ(history->size(), 3u);
}

TEST_F(RegisterContract, StatusChangesAreCheckedAndKept) {
  const std::string number = UniqueNumber("S");
  quotation::QuotationModel model;
  Priced(model, number);
  Send(model);
  const Record row = Revisions(number).at(0);

  struct Case {
    const char* name;
    Status to;
    const char* note;
    Outcome outcome;
  };
  // Both cases pass the current row version, so it is the change itself that is refused: a sent
  // revision cannot become a draft again, and a loss needs a reason.
  for (const Case& c : {Case{"back to draft", Status::kDraft, "", Outcome::kRefused},
                        Case{"lost without a reason", Status::kLost, "", Outcome::kRefused}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reg_->SetStatus(row.id, c.to, c.note, row.rowVersion, kToday).outcome, c.outcome);
  }
  const Change lost =
      reg_->SetStatus(row.id, Status::kLost, "价格高于对手", row.rowVersion, kToday);
  ASSERT_EQ(lost.outcome, Outcome::kDone) << lost.error;
  // Exactly one higher than before, so the two refused attempts did not touch the row.
  EXPECT_EQ(lost.record->rowVersion, row.rowVersion + 1);
  EXPECT_EQ(lost.record->sentOn, kToday);

  // A change made against the version before is told who changed it to what.
  const Change stale = reg_->SetStatus(row.id, Status::kWon, "", row.rowVersion, kToday);
  ASSERT_EQ(stale.outcome, Outcome::kConflict);
  ASSERT_TRUE(stale.conflict);
  EXPECT_EQ(stale.conflict->status, Status::kLost);
  EXPECT_EQ(stale.conflict->by, reg_->user());
  EXPECT_EQ(stale.conflict->note, "价格高于对手");
  EXPECT_NE(stale.error.find("改为 未中标（价格高于对手）"), std::string::npos) << stale.error;
  // The refused win has left the stored status alone.
  EXPECT_EQ(Revisions(number).at(0).status, Status::kLost);

  std::string error;
  const auto history = reg_->History(number, error);
  ASSERT_TRUE(history);
  // Two entries come from the sending and one from the loss; the refused and the conflicting
  // attempts are not in the history.
  ASSERT_EQ(history->size(), 3u);
  EXPECT_EQ(history->back().from, Status::kSent);
  EXPECT_EQ(history->back().to, Status::kLost);
  EXPECT_EQ(history->back().note, "价格高于对手");
}

// Both sides hold the same row version, and the first change raises it, so just one can succeed.
// Which one is left open, and the checks compare the loser's answer with the winner's record.
TEST_F(RegisterContract, OfTwoStatusChangesAtOnceTheSecondIsToldWhoChangedItAndToWhat) {
  const std::string number = UniqueNumber("C");
  quotation::QuotationModel model;
  Priced(model, number);
  Send(model);
  const Record row = Revisions(number).at(0);
  const std::string other = OtherUsersConnection(connection_);
  std::array<Change, 2> changes;
  StartTogether start(2);
  RunTogether(
      start,
      [&] {
        // Each side connects before the meeting point, so that the two status changes run close
        // together and not the logins.
        auto reg = Opened(connection_);
        start.ArriveAndWait();
        // Each side writes its own element of the array, and the main thread reads them after both
        // have ended, so no lock is needed.
        changes[0] = reg->SetStatus(row.id, Status::kWon, "", row.rowVersion, kToday);
      },
      [&] {
        auto reg = Opened(other);
        start.ArriveAndWait();
        changes[1] = reg->SetStatus(row.id, Status::kLost, "交期", row.rowVersion, kToday);
      });
  // The two comparisons add up as 0 or 1 each; a sum of 2 would mean that one decision silently
  // overwrote the other.
  const int done = (changes[0].outcome == Outcome::kDone) + (changes[1].outcome == Outcome::kDone);
  ASSERT_EQ(done, 1) << changes[0].error << " / " << changes[1].error;
  // Index of the side that lost. If changes[0] is done, told is 1 and the winner is changes[1 -
  // 1], that is changes[0].
  const std::size_t told = changes[0].outcome == Outcome::kDone ? 1 : 0;
  const Change& winner = changes[1 - told];
  ASSERT_EQ(changes[told].outcome, Outcome::kConflict) << changes[told].error;
  EXPECT_EQ(changes[told].conflict->status, winner.record->status);
  EXPECT_EQ(changes[told].conflict->by, winner.record->updatedBy);
  EXPECT_EQ(Revisions(number).at(0).status, winner.record->status);
}

// Revision 1 is already sent, so both saves need a new revision and reach for number 2 together.
// The slower one must end up as 3, with neither save lost nor failed.
TEST_F(RegisterContract, TwoSavesRacingForTheNextRevisionEndAsTwoRevisions) {
  const std::string number = UniqueNumber("N");
  quotation::QuotationModel model;
  Priced(model, number);
  Send(model);
  std::array<std::optional<Recorded>, 2> saves;
  StartTogether start(2);
  const auto save = [&](std::size_t i) {
    quotation::QuotationModel mine;
    // Different wire usages give the two saves different amounts, by which the check at the end
    // tells them apart.
    Priced(mine, number, i == 0 ? "20" : "30");
    // Two people's own copies of the quotation.
    Record r = RecordOfModel(mine);
    r.path = i == 0 ? "/home/li/q.kvq" : "/home/wang/q.kvq";
    auto reg = Opened(i == 0 ? connection_ : OtherUsersConnection(connection_));
    std::string error;
    start.ArriveAndWait();
    saves[i] = reg->RecordSave(r, r.id, error);
    EXPECT_TRUE(saves[i]) << error;
  };
  RunTogether(
      start, [&] { save(0); }, [&] { save(1); });
  ASSERT_TRUE(saves[0] && saves[1]);
  // Compared as a set because either side may come first. Two equal numbers would shrink to one
  // element and fail.
  EXPECT_EQ((std::set<int>{saves[0]->revision, saves[1]->revision}), (std::set<int>{2, 3}));
  const auto all = Revisions(number);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NE(all[1].amount, all[2].amount);
}

TEST_F(RegisterContract, TheLatestRevisionsAreFilteredAsTheWindowFiltersThem) {
  // Each quotation: its number's stem, customer, date, validity, and what
  // is done to it.
  const std::string stem = UniqueNumber("Q");
  struct Row {
    const char* suffix;
    const char* customer;
    const char* date;
    const char* validDays;
    std::optional<Status> to;  // after it was sent; none: left a draft
  };
  // Seen from 10 December, -2 ran out on 1 December (1 November and 30 days), while -3 holds until
  // 12 December (5 December and 7 days). Both are stored as sent; the expiry comes from the dates.
  const std::array<Row, 6> rows{{
      {"-1", "Hansa Trafo", "2026-12-01", "30", std::nullopt},   // draft
      {"-2", "hansa trafo", "2026-11-01", "30", Status::kSent},  // expired 12-01
      {"-3", "上海电气", "2026-12-05", "7", Status::kSent},      // valid until 12-12
      {"-4", "上海电气", "2026-12-08", "30", Status::kWon},
      {"-5", "Siemens_50%", "2026-12-09", "30", Status::kLost},
      {"-6", "ABB", "2026-12-09", "30", Status::kCancelled},
  }};
  for (const Row& row : rows) {
    quotation::QuotationModel model;
    // The wire usage is 10 for all six rows, so their amounts are equal; the totals at the end
    // rely on this.
    Priced(model, stem + row.suffix, "10", row.customer, row.date, row.validDays);
    if (!row.to) {
      Save(model);
      continue;
    }
    Send(model, QDate::fromString(QString::fromLatin1(row.date), Qt::ISODate));
    if (*row.to != Status::kSent) {
      const Record r = Revisions(stem + row.suffix).at(0);
      // The note goes with each status, though of the three set here just the loss is known to
      // need one.
      ASSERT_EQ(reg_->SetStatus(r.id, *row.to, "对手", r.rowVersion, kToday).outcome,
                Outcome::kDone);
    }
  }
  // A second revision of -1: only the latest is listed.
  {
    // The send takes over the draft of -1 as revision 1, with usage 11; the save with 13 then
    // opens revision 2 as a draft. So -1 still counts as a draft, now with an amount of its own.
    quotation::QuotationModel model;
    Priced(model, stem + "-1", "11", "Hansa Trafo", "2026-12-01");
    Send(model);
    model.SetText(Field::TxtWireWg, "13");
    Save(model);
  }
  struct Case {
    const char* name;
    Filter filter;
    std::vector<const char*> expected;  // suffixes, newest offer first
  };
  // Every filter within this test's quotations.
  const auto filter = [&stem](void (*set)(Filter&)) {
    // Searching for the stem keeps out the quotations of other tests in the same database. A null
    // set leaves this as the only condition.
    Filter f;
    f.search = stem;
    if (set) set(f);
    return f;
  };
  // Newest offer first, and on the same day the higher number first: -6 comes before -5, both of 9
  // December. Expiring within 2 days reaches 12 December, the last day of -3; within 1 day it ends
  // on the 11th and finds none.
  const std::vector<Case> cases = {
      {"every latest revision", filter(nullptr), {"-6", "-5", "-4", "-3", "-1", "-2"}},
      {"the customer in any case", filter([](Filter& f) { f.customer = "HANSA"; }), {"-1", "-2"}},
      {"a customer in Chinese", filter([](Filter& f) { f.customer = "上海"; }), {"-4", "-3"}},
      {"a wildcard of SQL is a character", filter([](Filter& f) { f.customer = "_50%"; }), {"-5"}},
      {"drafts", filter([](Filter& f) { f.shown = Shown::kDraft; }), {"-1"}},
      {"sent and still valid", filter([](Filter& f) { f.shown = Shown::kSent; }), {"-3"}},
      {"expired, computed", filter([](Filter& f) { f.shown = Shown::kExpired; }), {"-2"}},
      {"won", filter([](Filter& f) { f.shown = Shown::kWon; }), {"-4"}},
      {"a date range",
       filter([](Filter& f) {
         // Both ends belong to the range: -3 is dated on its first day and -4 on its last.
         f.from = QDate(2026, 12, 5);
         f.to = QDate(2026, 12, 8);
       }),
       {"-4", "-3"}},
      {"expiring within 2 days", filter([](Filter& f) { f.expiringWithin = 2; }), {"-3"}},
      {"expiring within 1 day", filter([](Filter& f) { f.expiringWithin = 1; }), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto latest = reg_->Latest(c.filter, kToday, error);
    ASSERT_TRUE(latest) << error;
    std::vector<std::string> got, want;
    // Cuts off the stem, so the number's suffix such as "-3" is what gets compared.
    for (const Record& r : *latest) got.push_back(r.number.substr(stem.size()));
    for (const char* s : c.expected) want.emplace_back(s);
    EXPECT_EQ(got, want);
    // The register's query and the program's own Matches must agree on each row listed.
    for (const Record& r : *latest) EXPECT_TRUE(Matches(r, c.filter, kToday));
  }
  std::string error;
  const auto latest = reg_->Latest(filter(nullptr), kToday, error);
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->back().revision, 1);
  // Index 4 in the order -6 -5 -4 -3 -1 -2.
  EXPECT_EQ((*latest)[4].revision, 2);  // -1

  const auto totals = reg_->Totals(filter(nullptr), kToday, error);
  ASSERT_TRUE(totals) << error;
  ASSERT_EQ(totals->size(), kStatusNames.size());
  // The rows put one quotation in each shown status, with -2 counted as expired and not as sent.
  for (const StatusTotal& t : *totals) {
    SCOPED_TRACE(std::string(CaptionOf(t.shown)));
    EXPECT_EQ(t.count, 1);
    // The draft is -1 with usage 13. The others share the amount of usage 10, so the last row's
    // amount stands for each of them.
    EXPECT_EQ(t.amount, t.shown == Shown::kDraft ? (*latest)[4].amount.value()
                                                 : latest->back().amount.value());
  }
}

// The lists read fewer columns, and on SQLite read them apart from the
// other reads: each field they hold reads as the whole revision reads it,
// texts beyond the Basic Multilingual Plane and empty amounts included, and
// the rows come newest first whatever order they were saved in (orders with
// rows in place, swapped pairs and longer rounds).
TEST_F(RegisterContract, TheListsReadEachFieldAsTheWholeRevisionReadsIt) {
  const std::string stem = UniqueNumber("F");
  struct Row {
    const char* suffix;
    const char* customer;
    const char* date;
  };
  // Saved in this order; listed as -7 -6 -5 -4 -3 -2 -1.
  const std::array<Row, 7> rows{{
      {"-1", "𝄞 乐器厂", "2026-11-01"},
      {"-5", "華東電力 ÄÖÜ", "2026-12-05"},
      {"-3", "Hansa Trafo", "2026-12-03"},
      {"-4", "上海电气", "2026-12-03"},
      {"-2", "", "2026-11-02"},
      {"-7", "ABB 😀", "2026-12-09"},
      {"-6", "Siemens", "2026-12-09"},
  }};
  for (const Row& row : rows) {
    quotation::QuotationModel model;
    Priced(model, stem + row.suffix, "10", row.customer, row.date);
    Record r = RecordOfModel(model);
    r.path = std::string("/报价/𝄞 ") + row.suffix + ".kvq";
    // Tests the digit's character code, which has the digit's parity: '2' is 50, so -2 loses its
    // foreign amount, and '5' is 53, so -5 keeps it.
    if (row.suffix[1] % 2 == 0) r.foreignAmount.reset();
    std::string error;
    ASSERT_TRUE(reg_->RecordSave(r, r.id, error)) << error;
  }
  Filter filter;
  filter.search = stem;
  std::string error;
  const auto latest = reg_->Latest(filter, kToday, error);
  ASSERT_TRUE(latest) << error;
  std::vector<std::string> order;
  for (const Record& r : *latest) order.push_back(r.number.substr(stem.size()));
  // By offer date, newest first, then by number from high to low: -7 and -6 share 9 December, -4
  // and -3 share 3 December.
  EXPECT_EQ(order, (std::vector<std::string>{"-7", "-6", "-5", "-4", "-3", "-2", "-1"}));
  for (const Record& listed : *latest) {
    SCOPED_TRACE(listed.number);
    // Reads the same revision whole, as the measure for each field of the listed row.
    const auto whole = reg_->LatestOf(listed.number, error);
    ASSERT_TRUE(whole) << error;
    EXPECT_EQ(listed.id, whole->id);
    EXPECT_EQ(listed.revision, whole->revision);
    EXPECT_EQ(listed.customer, whole->customer);
    EXPECT_EQ(listed.product, whole->product);
    EXPECT_EQ(listed.quantity, whole->quantity);
    EXPECT_EQ(listed.currency, whole->currency);
    EXPECT_EQ(listed.amount, whole->amount);
    EXPECT_EQ(listed.foreignAmount, whole->foreignAmount);
    EXPECT_EQ(listed.margin, whole->margin);
    EXPECT_EQ(listed.date, whole->date);
    EXPECT_EQ(listed.validUntil, whole->validUntil);
    EXPECT_EQ(listed.status, whole->status);
    EXPECT_EQ(listed.statusNote, whole->statusNote);
    EXPECT_EQ(listed.path, whole->path);
    EXPECT_EQ(listed.updatedBy, whole->updatedBy);
    EXPECT_EQ(listed.rowVersion, whole->rowVersion);
    const std::string suffix = listed.number.substr(stem.size());
    // Finds the input row again, because two reads that agree could still both be wrong. Customer,
    // path and foreign amount are therefore also checked against what was saved.
    const auto saved = std::find_if(rows.begin(), rows.end(),
                                    [&suffix](const Row& row) { return suffix == row.suffix; });
    ASSERT_NE(saved, rows.end());
    EXPECT_EQ(listed.customer, saved->customer);
    EXPECT_EQ(listed.path, "/报价/𝄞 " + suffix + ".kvq");
    EXPECT_EQ(listed.foreignAmount.has_value(), suffix[1] % 2 != 0);
  }
}

}  // namespace
}  // namespace kelvora::ledger::testing
