#pragma once

// 按新价格重算… of the register window: the chosen quotations re-costed
// from the register's price list on a price date, side by side with what
// they cost when they were quoted, before anything is written. The quoted
// RMB price stays; the preview shows the margin it now earns and marks it
// below the margin floor of the settings. For the ticked rows the user then
// only looks (只看不改: nothing written) or keeps each as a new revision
// (另存为新版次), priced from the list on that date and recorded as a save
// is; a sent revision stays as it was sent.
//
// Every register question runs on the link's thread (RegisterLink::Ask).

#include <QDate>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "register/recost.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kelvora::ui {

class RegisterLink;

// The settings key of the margin floor, in %.
inline constexpr std::string_view kMarginFloorSetting = "register/marginFloor";

// The margin floor the settings hold, or ledger::kDefaultMarginFloor.
double MarginFloorSetting();

class RecostWindow : public QDialog {
  Q_OBJECT

 public:
  enum Column {
    kTick,
    kNumber,
    kCustomer,
    kCost,
    kQuote,
    kMarginThen,
    kMarginNow,
    kBelow,
    kNote,
    kColumns
  };

  // Re-costs the revisions `ids` (the latest of each chosen quotation).
  RecostWindow(RegisterLink& link, std::vector<std::string> ids, double floor,
               QWidget* parent = nullptr);

  // Re-costs the rows again on `day`.
  void SetPriceDay(const QDate& day);
  QDate priceDay() const;

  const std::vector<ledger::Recosted>& rows() const { return rows_; }
  QTableWidget& table() { return *table_; }
  void SetTicked(int row, bool ticked);
  // Keeps every ticked row as a new revision.
  void SaveTicked();
  QString Foot() const;

  std::function<void(const QString&)> say;

 signals:
  // The preview was made (or could not be).
  void previewed();
  // The ticked rows were recorded (or could not be); `recorded` of them.
  void saved(int recorded);

 private:
  void Preview();
  void Show();

  RegisterLink& link_;
  std::vector<std::string> ids_;
  double floor_;
  std::vector<ledger::Recosted> rows_;
  QDateEdit* day_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* foot_ = nullptr;
  QPushButton* save_ = nullptr;
  int generation_ = 0;  // the preview being waited for
};

}  // namespace kelvora::ui
