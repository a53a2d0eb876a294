#pragma once

// 按价格表填单价 (Ctrl+Shift+P): fills the quotation's unit prices from a
// price list, as if the user typed them. The list is a CSV file the user
// picks (prices/price_csv.h), the dialog starting at the last one taken,
// which the user's settings remember; a list with refused rows is used
// only once the user, shown them, agrees. The prices are those in force
// today, and the note under the menu bar says which lines were filled and
// which types the list does not have.

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>

#include "quotation/quotation_model.h"

class QWidget;

namespace kelvora::ui {

class PriceFiller : public QObject {
  Q_OBJECT

 public:
  // `note` shows a note under the window's menu bar.
  PriceFiller(quotation::QuotationModel& model, QWidget* dialogParent,
              std::function<void(const QString&)> note);

  // The command: picks the list, fills the quotation. False when nothing
  // was filled (cancelled, unreadable, refused).
  bool Fill();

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

 private:
  void Report(const QString& error);

  quotation::QuotationModel& model_;
  QWidget* dialogParent_;
  std::function<void(const QString&)> note_;
  FileChooser chooseFile_;
  Question ask_;
  std::function<QDate()> today_;
};

}  // namespace kelvora::ui
