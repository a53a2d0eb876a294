#pragma once

// 价格表… : the register's price list. The price in force of each item and
// type on the 价格日期 (today unless set), the history of the chosen type
// (every row of it, the earliest first), a price added, a CSV file imported
// (its refused rows listed by line, nothing added unless the user
// confirms) and the list on the date exported as CSV.
//
// The list is read and added to on the register link's thread
// (RegisterLink::Ask); the window keeps the list last read.

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "prices/price_list.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace kelvora::ui {

class RegisterLink;

class PriceWindow : public QWidget {
  Q_OBJECT

 public:
  enum Column { kItem, kType, kUnit, kPrice, kFrom, kSource, kColumns };

  explicit PriceWindow(RegisterLink& link, QWidget* parent = nullptr);

  // Reads the list again from the register.
  void Reload();

  QDate priceDay() const;
  void SetPriceDay(const QDate& day);
  // The list last read: none before the first answer.
  const std::optional<prices::PriceList>& list() const { return list_; }

  QTableWidget& current() { return *current_; }
  QTableWidget& history() { return *history_; }
  // Shows the history of the current table's row `row`.
  void ShowHistoryOf(int row);

  // The add form, as a user fills it.
  struct Entry {
    QString item, type, unit, price, source;
    QDate from;
  };
  void SetEntry(const Entry& entry);
  // Adds the price of the form; false, with the reason said, when a value
  // is refused before the register is asked.
  bool AddEntry();
  // Imports the price list file `path`, asking `confirm` first.
  void ImportCsv(const QString& path);
  // Writes the list on the price date to `path`.
  bool ExportCsv(const QString& path);

  const QString& lastMessage() const { return message_; }

  // The dialogs, which tests replace: a file to import, a file to export
  // to, whether to import (the text says what would be and what is
  // refused), a message.
  std::function<QString()> chooseImportFile;
  std::function<QString()> chooseExportFile;
  std::function<bool(const QString&)> confirm;
  std::function<void(const QString&)> say;

 signals:
  // The list was read (or could not be).
  void loaded();
  // An addition or an import has ended.
  void done();

 private:
  void Show();
  void Say(const QString& text);
  void Add(std::vector<prices::PriceRow> rows, QString what);

  RegisterLink& link_;
  std::optional<prices::PriceList> list_;
  QDateEdit* day_ = nullptr;
  QTableWidget* current_ = nullptr;
  QTableWidget* history_ = nullptr;
  QLabel* foot_ = nullptr;
  QComboBox* item_ = nullptr;
  QLineEdit* type_ = nullptr;
  QLineEdit* unit_ = nullptr;
  QLineEdit* price_ = nullptr;
  QDateEdit* from_ = nullptr;
  QLineEdit* source_ = nullptr;
  QString message_;
};

}  // namespace kelvora::ui
