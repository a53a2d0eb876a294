#pragma once

// The quotation being edited, one owner for all of it:
//   - the cost sheet (its 39 texts, owned here; the window observes it),
//   - the offer for the customer, if the quotation has been given one,
//   - the file the quotation belongs to, if any, with the fingerprint of
//     what was last read from it or written to it, and what it holds,
//   - and from these, one answer to "is anything unsaved?": Modified().
// Everyone who edits the quotation goes through it (SetText,
// ChooseComboEntry, SetOffer), so it can say when the quotation changed
// (edited) and when its modified state or its file did.
//
// It does not own the dialogs that choose a file or ask a question (the
// window's keeper does), the recovery copy, nor the customer's sender,
// which is the user's setting and not part of a quotation.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <optional>
#include <string>

#include "prices/fill.h"
#include "quotation/quotation_file.h"
#include "sheet/cost_sheet.h"

namespace kelvora::quotation {

// The file as the quotation last read or wrote it: when it differs from
// what is on the disk now, someone else changed the file.
struct Fingerprint {
  bool exists = false;
  qint64 size = 0;
  QDateTime modified;
  QByteArray hash;

  // The file at `path` (UTF-8) as it is now; a missing file, or one that
  // is not a regular file, has exists false.
  static Fingerprint Of(const std::string& path);
  bool operator==(const Fingerprint&) const = default;
};

class QuotationModel : public QObject {
  Q_OBJECT

 public:
  // A new quotation: the start-up texts, no offer, no file.
  explicit QuotationModel(QObject* parent = nullptr);

  const CostSheet& sheet() const { return sheet_; }
  // For the one observer of the sheet's texts, panels and errors.
  void SetSheetObserver(SheetObserver* observer) { sheet_.SetObserver(observer); }

  // The user's edits: the sheet's cascade runs, then edited() is raised.
  void SetText(Field f, std::string_view text);
  void ChooseComboEntry(std::size_t index);
  // A new offer, or an edit of it; the same offer again changes nothing.
  void SetOffer(const Offer& offer);
  const std::optional<Offer>& offer() const { return offer_; }

  // Fills the unit price of each line whose type has a price in `list` on
  // `day`, as if the user typed them (every Change runs; the status bar is
  // refreshed once, at the end), and leaves the other lines alone. When
  // any line was filled, the quotation remembers `day` as its price date.
  // Then edited() is raised. What was filled and what was not found is
  // returned.
  prices::FillReport FillPrices(const prices::PriceList& list, prices::Day day);
  // The day of the prices last filled, 2026-12-24; empty for none.
  const std::string& priceDate() const { return priceDate_; }

  // The texts and the offer as they are now.
  Quotation Current() const;
  // The same put into `into`, each text assigned in the room it already
  // has: after the first, a copy that asks for no memory.
  void CopyInto(Quotation& into) const;

  // The file the quotation belongs to (UTF-8, absolute), or empty.
  const std::string& file() const { return file_; }
  bool HasFile() const { return !file_.empty(); }
  // The quotation differs from what its file holds, or, without a file,
  // from a new quotation: what a crash or a close would lose.
  bool Modified() const;
  // The file was changed by someone else since the quotation last read or
  // wrote it (a file that was deleted since counts as unchanged: it is
  // simply written again).
  bool FileChangedElsewhere() const;
  // The file text of the quotation as it is now: while nothing has changed
  // since it was saved or opened, the very bytes written or read (stamp and
  // all), else what a save now would write.
  std::string FileText() const;

  // Reads the quotation file at `path` and shows it exactly (the texts
  // without a Change); it then belongs to that file, unmodified. On a
  // failure nothing changes and `error` names the file and the reason.
  bool Open(const std::string& path, std::string& error);
  // The same from bytes already read (standard input), named `name` in the
  // error; the quotation then belongs to no file.
  bool Open(std::string_view name, std::string_view bytes, std::string& error);
  // Writes the quotation to `path` atomically; it then belongs to that
  // file, unmodified. On a failure nothing changes and `error` says why.
  bool SaveTo(const std::string& path, std::string& error);
  // Shows `recovered`, a copy that a crash left, and makes it belong to
  // `file` again (if it had one): the quotation counts as modified against
  // what that file holds now.
  void Recover(const Quotation& recovered, const std::string& file);

 signals:
  // A text or the offer was edited.
  void edited();
  // Modified() changed.
  void modifiedChanged(bool modified);
  // The quotation was opened, saved or recovered: its file, or what the
  // file holds, is another now.
  void fileChanged();
  // Another quotation was put in its place, opened or recovered.
  void replaced();
  // The quotation was written to its file (SaveTo).
  void saved();

 private:
  void Show(const Quotation& shown);
  void Settle();

  CostSheet sheet_;
  std::optional<Offer> offer_;
  std::string priceDate_;
  std::string file_;
  Quotation kept_;        // what the file holds; a new quotation without a file
  std::string keptText_;  // kept_ as written or read; empty when not known
  Fingerprint onDisk_;
  bool modified_ = false;
};

// Another quotation file as a line of an offer, priced as kelvora-quote
// prices it (the file opened as the window opens it): its product (the
// file's name where it has none), details, unit and quantity, its RMB
// quotation and, where that is a number without a mark, its foreign
// quotation with its currency, and the file's name as its source. False,
// with `error` naming the file, when it cannot be read or has no RMB
// quotation that is a number without a mark.
bool LineOfFile(const std::string& path, OfferLine& line, std::string& error);

}  // namespace kelvora::quotation
