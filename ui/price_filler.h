#pragma once

// 按价格表填单价 (Ctrl+Shift+P): fills the quotation's unit prices from a
// price list, as if the user typed them. The list is a CSV file the user
// picks (prices/price_csv.h), the dialog starting at the last one taken,
// which the user's settings remember; a list with refused rows is used
// only once the user, shown them, agrees. The prices are those in force
// today, and the note under the menu bar says which lines were filled and
// which types the list does not have.
//
// With the register (setRegister), the list is the register's own when it
// has rows: read on the register link's thread, the prices those in force
// on the 价格表 window's date (today when it is not open). An empty list,
// or a register that does not answer, leaves the CSV file to pick as
// without one; the note then says why.

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "quotation/quotation_model.h"

class QWidget;

namespace kelvora::prices {
class PriceList;
}

namespace kelvora::ui {

class RegisterLink;

class PriceFiller : public QObject {
  Q_OBJECT

 public:
  // `note` shows a note under the window's menu bar.
  PriceFiller(quotation::QuotationModel& model, QWidget* dialogParent,
              std::function<void(const QString&)> note);

  // The command: picks the list, fills the quotation. False when nothing
  // was filled (cancelled, unreadable, refused). With the register it
  // returns at once, true, and `done` says the outcome.
  bool Fill();

  // Fills from `link`'s price list when it has rows, on the day `priceDay`
  // gives; none: from a file only.
  void setRegister(RegisterLink* link, std::function<QDate()> priceDay);

  // The dialogs and the day, which tests replace: the file to take
  // (starting at `suggested`; empty when cancelled); whether to use the
  // rows taken when some were refused (`refused` lists them); today.
  using FileChooser = std::function<QString(const QString& suggested)>;
  void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  using Question = std::function<bool(const QString& question)>;
  void setQuestion(Question question) { ask_ = std::move(question); }
  void setToday(std::function<QDate()> today) { today_ = std::move(today); }

  // The settings key of the last price list taken.
  static constexpr std::string_view kSettingsKey = "prices/file";

 signals:
  // A fill has ended; `filled`: some line was filled.
  void done(bool filled);

 private:
  void Report(const QString& error);
  bool FillFromFile(const QString& why);
  bool FillFrom(const prices::PriceList& list, prices::Day day, QString note);

  quotation::QuotationModel& model_;
  QWidget* dialogParent_;
  std::function<void(const QString&)> note_;
  FileChooser chooseFile_;
  Question ask_;
  std::function<QDate()> today_;
  RegisterLink* link_ = nullptr;
  std::function<QDate()> priceDay_;
};

}  // namespace kelvora::ui
