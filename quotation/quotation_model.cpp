/*
 * Holds one quotation in memory and tells listeners when it differs from what was last read or
 * written. An edit changes the sheet, offer or price date, raises edited() and then goes through
 * Settle(), which announces a change of the modified state. Opening, saving and recovering also
 * renew the baseline: kept_, keptText_ and onDisk_ belong together and are replaced before
 * fileChanged() is raised. LineOfFile opens a file in a model of its own to make one line of an
 * offer.
 */
#include "quotation/quotation_model.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "calc/numeric_text.h"
#include "quotation/qt_text.h"
#include "quotation/refusals.h"
#include "quotation/shown_text.h"
#include "quotation/system_files.h"

namespace kelvora::quotation {
namespace {

std::string Absolute(const std::string& path) {
  return QFileInfo(QtText(path)).absoluteFilePath().toStdString();
}

// Reads the quotation file at `path`, and its bytes as they are; on a
// failure `quotation` and `text` are left as they were.
bool ReadWithText(const std::string& path, Quotation& quotation, std::string& text,
                  std::string& error) {
  QByteArray bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  const std::string_view read(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (!ReadBytes(path, read, quotation, error)) return false;
  text = std::string(read);
  return true;
}

}  // namespace

// Takes in the whole content as well as size and time, so a call reads the file to its end. The
// comparison covers all four members: the same bytes written again with another time make a
// different fingerprint.
Fingerprint Fingerprint::Of(const std::string& path) {
  Fingerprint print;
  QFile file(QtText(path));
  std::string unused;
  if (!OpenRegularFile(file, unused)) return print;
  const QFileInfo info(file);
  print.exists = true;
  print.size = info.size();
  print.modified = info.lastModified();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  print.hash = hash.result();
  return print;
}

QuotationModel::QuotationModel(QObject* parent)
    : QObject(parent), kept_{StartUpTexts(), std::nullopt, {}} {}

void QuotationModel::SetText(Field f, std::string_view text) {
  sheet_.SetText(f, text);
  emit edited();
  Settle();
}

void QuotationModel::ChooseComboEntry(std::size_t index) {
  sheet_.ChooseComboEntry(index);
  emit edited();
  Settle();
}

void QuotationModel::SetOffer(const Offer& offer) {
  // An empty optional equals no offer, so the first one is stored even if its members are all
  // defaults.
  if (offer_ == offer) return;
  offer_ = offer;
  emit edited();
  Settle();
}

prices::FillReport QuotationModel::FillPrices(const prices::PriceList& list, prices::Day day) {
  prices::FillPlan plan = prices::PlanFill(sheet_, list, day);
  sheet_.SetTexts(plan.edits);
  // A fill that found nothing leaves the earlier price date standing, though edited() is still
  // raised.
  if (!plan.report.filled.empty()) priceDate_ = prices::DayText(day);
  emit edited();
  Settle();
  return std::move(plan.report);
}

Quotation QuotationModel::Current() const {
  return {TextsOf(sheet_), offer_, priceDate_};
}

void QuotationModel::CopyInto(Quotation& into) const {
  for (const FieldInfo& info : kFields)
    into.texts[Index(info.field)].assign(sheet_.Text(info.field));
  into.offer = offer_;
  into.priceDate.assign(priceDate_);
}

// Field by field, without a copy: asked after every edit.
bool QuotationModel::Modified() const {
  // The price date counts on its own: prices of 2026-12-24 filled again on 2026-12-26 leave the
  // quotation modified even where the texts come out the same.
  if (offer_ != kept_.offer || priceDate_ != kept_.priceDate) return true;
  for (const FieldInfo& info : kFields) {
    if (sheet_.Text(info.field) != kept_.texts[Index(info.field)]) return true;
  }
  return false;
}

bool QuotationModel::FileChangedElsewhere() const {
  if (file_.empty()) return false;
  const Fingerprint now = Fingerprint::Of(file_);
  // When Recover() found no file, onDisk_ has exists false, so a file that appears there later
  // counts as changed.
  return now.exists && now != onDisk_;
}

std::string QuotationModel::FileText() const {
  if (!keptText_.empty() && !Modified()) return keptText_;
  return Serialize(Current(), SavedStampNow());
}

bool QuotationModel::Open(const std::string& path, std::string& error) {
  Quotation read;
  std::string text;
  if (!ReadWithText(path, read, text, error)) return false;
  Show(read);
  file_ = Absolute(path);
  // Taken from the sheet rather than from "read", so both sides of Modified() have the same source
  // and start equal.
  kept_ = Current();
  keptText_ = std::move(text);
  onDisk_ = Fingerprint::Of(file_);
  emit fileChanged();
  Settle();
  return true;
}

bool QuotationModel::Open(std::string_view name, std::string_view bytes, std::string& error) {
  Quotation read;
  if (!ReadBytes(name, bytes, read, error)) return false;
  Show(read);
  file_.clear();
  kept_ = Current();
  keptText_ = std::string(bytes);
  onDisk_ = {};
  emit fileChanged();
  Settle();
  return true;
}

bool QuotationModel::SaveTo(const std::string& path, std::string& error) {
  const Quotation written = Current();
  std::string text = Serialize(written, SavedStampNow());
  if (!WriteQuotationBytes(path, text, error)) return false;
  file_ = Absolute(path);
  kept_ = written;
  keptText_ = std::move(text);
  onDisk_ = Fingerprint::Of(file_);
  emit fileChanged();
  Settle();
  emit saved();
  return true;
}

void QuotationModel::Recover(const Quotation& recovered, const std::string& file) {
  Show(recovered);
  file_ = file.empty() ? std::string() : Absolute(file);
  // The baseline must be reset before the read below: ReadWithText leaves kept_ and keptText_
  // alone on a failure, so the recovered texts are then compared with a new quotation.
  kept_ = Quotation{StartUpTexts(), std::nullopt, {}};
  keptText_.clear();
  onDisk_ = {};
  if (!file_.empty()) {
    // What the file holds now, as far as it can be read: the recovered texts
    // are unsaved changes to it.
    std::string unreadable;
    ReadWithText(file_, kept_, keptText_, unreadable);
    onDisk_ = Fingerprint::Of(file_);
  }
  emit fileChanged();
  Settle();
}

// Raises replaced() while file_ and kept_ are still the previous ones; the caller sets them
// afterwards and then calls Settle().
void QuotationModel::Show(const Quotation& shown) {
  sheet_.Restore(shown.texts);
  offer_ = shown.offer;
  priceDate_ = shown.priceDate;
  emit replaced();
}

// modified_ is the state last announced: ten edits in a row that keep the quotation modified raise
// modifiedChanged(true) once, and taking them back raises modifiedChanged(false) once.
void QuotationModel::Settle() {
  const bool modified = Modified();
  if (modified == modified_) return;
  modified_ = modified;
  emit modifiedChanged(modified);
}

bool LineOfFile(const std::string& path, OfferLine& line, std::string& error) {
  QuotationModel model;
  if (!model.Open(path, error)) return false;
  const CostSheet& sheet = model.sheet();
  const std::string& rmb = sheet.Text(Field::TxtRMBCost);
  if (MarkOn(sheet, Field::TxtRMBCost) || !ReadWholeNumber(rmb)) {
    error = QuotationError(path, "没有可用的人民币报价（“" + CutText(rmb, 60) + "”）");
    return false;
  }
  const Offer offer = model.offer().value_or(Offer{});
  OfferLine read;
  read.source = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  read.description = offer.product.empty() ? read.source : offer.product;
  read.details = offer.details;
  read.unit = offer.unit;
  read.quantity = offer.quantity;
  read.unitPrice = rmb;
  const std::string& foreign = sheet.Text(Field::TxtWhj);
  // A foreign quotation that is marked or is no number does not refuse the file: the line goes
  // without that price and its currency.
  if (!MarkOn(sheet, Field::TxtWhj) && ReadWholeNumber(foreign)) {
    read.foreignUnitPrice = foreign;
    read.currency = sheet.Text(Field::Combo1);
  }
  line = std::move(read);
  return true;
}

}  // namespace kelvora::quotation
