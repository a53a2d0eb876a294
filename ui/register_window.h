#pragma once

// The register window (报价台账…, Ctrl+L): the latest revision of each
// quotation, found as one types and followed up.
//
// The rows come from the register on its link's thread, all of them at
// once; searching, the status filter, the date range and sorting then work
// on the rows in memory (ledger::Matches, the register's own rule), so a
// keystroke never waits on the database. Rows that expire within seven days
// are marked, expired rows greyed. A double-click opens the quotation; the
// context menu sets a status (asking the reason of 未中标) and shows the
// revisions and the history; the visible rows can be written as CSV; the
// foot sums the amounts per status.

#include <QAbstractTableModel>
#include <QDate>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "register/quotation_register.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;

namespace kelvora::ui {

class RecostWindow;
class RegisterLink;

// The rows of the register and those of them the filter lets through, in
// the order asked for.
class RegisterTable : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    kNumber,
    kRevision,
    kCustomer,
    kProduct,
    kQuantity,
    kAmount,
    kForeignAmount,
    kMargin,
    kDate,
    kValidUntil,
    kStatus,
    kColumns
  };
  static const std::array<const char*, kColumns> kHeadings;

  // Rows that expire within this many days are marked.
  static constexpr int kSoonDays = 7;

  explicit RegisterTable(QObject* parent = nullptr);

  void SetRows(std::vector<ledger::Record> rows, const QDate& today);
  void SetFilter(const ledger::Filter& filter);
  const ledger::Filter& filter() const { return filter_; }

  // The row shown at `row`.
  const ledger::Record& RecordAt(int row) const;
  // The row of the revision `id` now, if it is among the rows.
  void Replace(const ledger::Record& record);

  // The sums of the visible rows per shown status.
  std::vector<ledger::StatusTotal> Totals() const;
  // The visible rows as CSV: UTF-8 with its byte-order mark, the headings
  // first.
  std::string Csv() const;

  ledger::Shown ShownAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  void Refilter();
  void SortOrder();
  std::string Text(const ledger::Record& record, int column) const;

  std::vector<ledger::Record> rows_;
  std::vector<int> order_;    // every row, in the order asked for
  std::vector<int> visible_;  // those the filter lets through, in that order
  ledger::Filter filter_;
  QDate today_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

class RegisterWindow : public QWidget {
  Q_OBJECT

 public:
  explicit RegisterWindow(RegisterLink& link, QWidget* parent = nullptr);

  // Reads the rows again from the register.
  void Reload();

  RegisterTable& table() { return table_; }
  QTableView& view() { return *view_; }

  // What the window says at its foot, and the last message of a failure.
  QString Foot() const;
  const QString& lastMessage() const { return message_; }

  // The dialogs, which tests replace: the reason of 未中标 (empty when
  // cancelled), a folder to import, a file to write the CSV to, a message.
  std::function<std::optional<QString>()> askReason;
  std::function<QString()> chooseFolder;
  std::function<QString()> chooseCsvFile;
  // The connection text (nothing when cancelled), starting from `now`.
  std::function<std::optional<QString>(const QString& now)> askConnection;
  std::function<void(const QString&)> say;

  // Sets the status of the row at `row` (asking the reason of 未中标).
  void SetStatusOf(int row, ledger::Status status);
  // Records every quotation file of `folder` that has an offer.
  void ImportFolder(const QString& folder);
  // Keeps `connection` in the settings and reads the rows from there.
  void SetConnection(const QString& connection);
  // Writes the visible rows to `path`.
  bool ExportCsv(const QString& path);
  // The revisions and the history of the quotation of the row at `row`.
  void ShowHistoryOf(int row);
  // What 按新价格重算… re-costs: the drafts and the sent, unexpired rows of
  // the selection, or of every visible row when none is selected.
  std::vector<std::string> ChosenForRecost() const;
  // Opens the re-costing preview of those rows (nothing, said, when none).
  RecostWindow* ShowRecost();

 signals:
  // The rows were read (or could not be).
  void loaded();
  // A status change, an import or an export has ended.
  void done();
  // 价格表… : the price list's window is asked for.
  void pricesRequested();
  // The quotation of a row is to be opened: its stored revision.
  void openRequested(const ledger::Record& revision);

 private:
  void ApplyFilter();
  void ShowMenu(const QPoint& at);
  void Say(const QString& text);
  void ShowFoot();

  RegisterLink& link_;
  RegisterTable table_;
  QLineEdit* search_ = nullptr;
  QComboBox* status_ = nullptr;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QTableView* view_ = nullptr;
  QLabel* foot_ = nullptr;
  QString message_;
};

}  // namespace kelvora::ui
