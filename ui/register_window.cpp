/*
 * Shows the register as a table that can be sorted and filtered, and runs the commands on it.
 * RegisterTable holds the rows once, with two index lists over them: order_ is the sorted sequence
 * and visible_ the part of it that passes the filter, so a row number of the view leads through
 * visible_ to a record. Commands that need the register hand link_ a question, which works on
 * captured values on the link's thread and returns a closure that updates the window on its own
 * thread. A change of filter works on the rows in memory, while Reload fetches them anew.
 */
#include "ui/register_window.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

#include "document/settings_store.h"
#include "prices/csv.h"
#include "quotation/qt_text.h"
#include "quotation/system_files.h"
#include "ui/recost_window.h"
#include "ui/register_link.h"

namespace kelvora::ui {
namespace {

using quotation::QtText;

// A valid day becomes year, month and day whatever the locale, for example 2024-03-05; an invalid
// one becomes empty text.
std::string Day(const QDate& day) {
  return day.isValid() ? day.toString(Qt::ISODate).toStdString() : std::string();
}

// Keeps a missing amount apart from zero: no value gives an empty cell, while 0 goes through
// MoneyText like any other figure.
std::string Money(const std::optional<std::int64_t>& hundredths) {
  return hundredths ? ledger::MoneyText(*hundredths) : std::string();
}

// Where an unset end of the date range sits: shown as 不限.
const QDate kNoDay(2000, 1, 1);

// What the connection dialog says: which texts it takes, and that a
// password never goes there.
constexpr const char* kConnectionHelp =
    "留空：本机的 SQLite 台账（一人使用）。\n"
    "多人共用请用 PostgreSQL：填 libpq 的连接串或服务名，例如\n"
    "  host=server dbname=kelvora user=wang sslmode=require\n"
    "  service=kelvora\n"
    "密码不在这里填写，也不由本程序保存：请写在 libpq 的密码文件\n"
    "（Linux：~/.pgpass；Windows：%APPDATA%\\postgresql\\pgpass.conf）或服务文件中。";

// Gives each record that an import sends a random UUID of its own, 36 characters without the
// braces.
std::string NewSubmission() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

}  // namespace

// headerData and Csv index this array by column number, so its order must match the column
// constants that Text switches on.
const std::array<const char*, RegisterTable::kColumns> RegisterTable::kHeadings{
    "编号",     "版次",  "客户", "产品",   "数量", "人民币金额",
    "外币金额", "毛利%", "日期", "有效至", "状态"};

RegisterTable::RegisterTable(QObject* parent) : QAbstractTableModel(parent) {}

// The steps depend on each other. order_ starts as 0, 1, 2 and so on, so that rows that compare
// equal stay as they were handed over; today_ must be set before sorting and filtering, because
// both may ask for the status shown on that day; and Refilter reads the order that SortOrder has
// finished.
void RegisterTable::SetRows(std::vector<ledger::Record> rows, const QDate& today) {
  beginResetModel();
  rows_ = std::move(rows);
  today_ = today;
  order_.resize(rows_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  SortOrder();
  Refilter();
  endResetModel();
}

// Told to the view as a reset, not as single rows coming and going, so the view's selection is
// lost with each change of the filter.
void RegisterTable::SetFilter(const ledger::Filter& filter) {
  beginResetModel();
  filter_ = filter;
  Refilter();
  endResetModel();
}

// Emits nothing itself, so callers wrap it in a model reset or a layout change. With order_
// holding 2, 0, 1 and record 0 failing the filter, visible_ becomes 2, 1, and row 1 of the view is
// then rows_[1].
void RegisterTable::Refilter() {
  // The rows are walked in the order asked for, so a keystroke never sorts.
  visible_.clear();
  visible_.reserve(order_.size());
  for (const int i : order_) {
    if (ledger::Matches(rows_[static_cast<std::size_t>(i)], filter_, today_)) visible_.push_back(i);
  }
}

// The row must lie between 0 and rowCount() - 1; nothing is checked here. The reference points
// into rows_, so it must not be used after SetRows, and Replace changes the record behind it.
const ledger::Record& RegisterTable::RecordAt(int row) const {
  return rows_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(row)])];
}

ledger::Shown RegisterTable::ShownAt(int row) const {
  return ledger::ShownOn(RecordAt(row), today_);
}

// Puts a changed record in the place of the one with the same number. Neither order_ nor visible_
// is touched, so the view's row numbers stay valid, and a new status counts for the place in the
// list from the next sort or filter on. The file text is dropped because no column shows it. An
// unknown number changes nothing.
void RegisterTable::Replace(const ledger::Record& record) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].number != record.number) continue;
    rows_[i] = record;
    rows_[i].fileText.clear();
    const auto at = std::find(visible_.begin(), visible_.end(), static_cast<int>(i));
    // A record hidden by the filter is updated all the same, but has no cells to repaint.
    if (at != visible_.end()) {
      const int row = static_cast<int>(at - visible_.begin());
      emit dataChanged(index(row, 0), index(row, kColumns - 1));
    }
    return;
  }
}

// Adds up the visible rows only. The value of Shown serves as the index into the totals, so
// kStatusNames must list the statuses in the order of that enum. A record without an amount is
// counted but adds nothing: one of 50000 hundredths and one without give a count of 2 and an
// amount of 50000.
std::vector<ledger::StatusTotal> RegisterTable::Totals() const {
  std::vector<ledger::StatusTotal> totals;
  for (const ledger::StatusName& name : ledger::kStatusNames) totals.push_back({name.shown});
  for (const int i : visible_) {
    const ledger::Record& r = rows_[static_cast<std::size_t>(i)];
    ledger::StatusTotal& t = totals[static_cast<std::size_t>(ledger::ShownOn(r, today_))];
    ++t.count;
    t.amount += r.amount.value_or(0);
  }
  return totals;
}

// Display, CSV export and the sorting of text columns all take their texts from here, so a change
// of format shows in each of them. An unknown column gives empty text.
std::string RegisterTable::Text(const ledger::Record& r, int column) const {
  switch (column) {
    case kNumber:
      return r.number;
    case kRevision:
      return std::to_string(r.revision);
    case kCustomer:
      return r.customer;
    case kProduct:
      return r.product;
    case kQuantity:
      return std::to_string(r.quantity);
    case kAmount:
      return Money(r.amount);
    case kForeignAmount:
      // The currency follows the figure after a space; without a figure it is left out too, so no
      // cell shows a currency alone.
      return r.foreignAmount ? Money(r.foreignAmount) + " " + r.currency : std::string();
    case kMargin:
      return r.margin;
    case kDate:
      return Day(r.date);
    case kValidUntil:
      return Day(r.validUntil);
    case kStatus:
      return std::string(ledger::CaptionOf(ledger::ShownOn(r, today_)));
    default:
      return {};
  }
}

// Writes what the view shows: the visible rows in their present order, with every column. The byte
// order mark comes first, so that spreadsheet programs take the text for UTF-8 and show the
// Chinese headings properly. Each line, the last included, ends in CR LF.
std::string RegisterTable::Csv() const {
  std::string text(csv::kByteOrderMark);
  std::string row;
  for (int c = 0; c < kColumns; ++c) {
    if (c > 0) row += ',';
    csv::AppendCell(row, kHeadings[static_cast<std::size_t>(c)]);
  }
  text += row + "\r\n";
  for (const int i : visible_) {
    row.clear();
    for (int c = 0; c < kColumns; ++c) {
      if (c > 0) row += ',';
      csv::AppendCell(row, Text(rows_[static_cast<std::size_t>(i)], c));
    }
    text += row + "\r\n";
  }
  return text;
}

// A valid parent is a cell, and the cells of a table have no children, so Qt expects 0 there.
int RegisterTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int RegisterTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant RegisterTable::data(const QModelIndex& index, int role) const {
  // RecordAt does not check its row, so an index beyond the visible rows has to be stopped here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ledger::Record& r = RecordAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return QtText(Text(r, index.column()));
    case Qt::TextAlignmentRole: {
      const int c = index.column();
      const bool figure =
          c == kRevision || c == kQuantity || c == kAmount || c == kForeignAmount || c == kMargin;
      return QVariant::fromValue(Qt::AlignVCenter | (figure ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::ForegroundRole:
      if (ledger::ShownOn(r, today_) == ledger::Shown::kExpired)
        return QBrush(QColor(128, 128, 128));
      return {};
    case Qt::BackgroundRole:
      // daysTo counts from today to validUntil: on 10 May, an offer valid until 12 May gives 2,
      // and one valid until 10 May gives 0. The tooltip below repeats this test, so it appears on
      // the same rows as the colour; change both together.
      if (ledger::ShownOn(r, today_) == ledger::Shown::kSent && r.validUntil.isValid() &&
          today_.daysTo(r.validUntil) <= kSoonDays) {
        return QBrush(QColor(255, 236, 179));  // expires within the week
      }
      return {};
    case Qt::ToolTipRole:
      if (ledger::ShownOn(r, today_) == ledger::Shown::kSent && r.validUntil.isValid() &&
          today_.daysTo(r.validUntil) <= kSoonDays) {
        return QStringLiteral("%1 天内到期").arg(today_.daysTo(r.validUntil));
      }
      return {};
    default:
      return {};
  }
}

QVariant RegisterTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumns) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromUtf8(kHeadings[static_cast<std::size_t>(section)]);
}

// A column outside the table, such as the -1 Qt uses for no sorting, leaves the last order in
// force. The choice is stored, so later calls of SetRows sort the same way. Refilter has to follow
// SortOrder, because visible_ takes its sequence from order_.
void RegisterTable::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumns) return;
  emit layoutAboutToBeChanged();
  sortColumn_ = column;
  sortOrder_ = order;
  SortOrder();
  Refilter();
  emit layoutChanged();
}

// Sorts order_ from its present sequence and keeps equal rows as they stand. After a sort by date
// and then one by customer, the rows of one customer are therefore still in date order. The
// records themselves never move, only their indices do.
void RegisterTable::SortOrder() {
  if (sortColumn_ < 0) return;
  const int column = sortColumn_;
  const auto less = [this, column](int a, int b) {
    const ledger::Record& x = rows_[static_cast<std::size_t>(a)];
    const ledger::Record& y = rows_[static_cast<std::size_t>(b)];
    switch (column) {
      case kRevision:
        return x.revision < y.revision;
      case kQuantity:
        return x.quantity < y.quantity;
      case kAmount:
        // A missing amount sorts below any real figure, negative ones included: ascending gives
        // none, -500, 0, 1200.
        return x.amount.value_or(INT64_MIN) < y.amount.value_or(INT64_MIN);
      case kForeignAmount:
        return x.foreignAmount.value_or(INT64_MIN) < y.foreignAmount.value_or(INT64_MIN);
      case kMargin: {
        // The margin is kept as text but compared as a number, so 9.5 comes before 12.0, which a
        // comparison of texts would reverse. Text that is no number comes before all numbers. Two
        // such texts both read as 0 and count as equal, which keeps the ordering consistent, as
        // std::stable_sort requires.
        bool okX = false;
        bool okY = false;
        const double mx = QString::fromStdString(x.margin).toDouble(&okX);
        const double my = QString::fromStdString(y.margin).toDouble(&okY);
        if (okX != okY) return !okX;
        return mx < my;
      }
      case kDate:
        return x.date < y.date;
      case kValidUntil:
        return x.validUntil < y.validUntil;
      case kStatus:
        return ledger::ShownOn(x, today_) < ledger::ShownOn(y, today_);
      default:
        // Texts are compared byte by byte, without regard to language: a capital Z comes before a
        // small a.
        return Text(x, column) < Text(y, column);
    }
  };
  // The register hands the rows over newest first: in that order already,
  // they are left as they are, as a stable sort would leave them.
  if (sortOrder_ == Qt::AscendingOrder) {
    if (std::is_sorted(order_.begin(), order_.end(), less)) return;
    std::stable_sort(order_.begin(), order_.end(), less);
  } else {
    // Descending order swaps the arguments instead of reversing an ascending result, so two rows
    // of the same date keep their order in both directions.
    const auto greater = [&less](int a, int b) { return less(b, a); };
    if (std::is_sorted(order_.begin(), order_.end(), greater)) return;
    std::stable_sort(order_.begin(), order_.end(), greater);
  }
}

RegisterWindow::RegisterWindow(RegisterLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link) {
  setObjectName(QStringLiteral("RegisterWindow"));
  setWindowTitle(QStringLiteral("报价台账"));
  // An open register window does not keep the program running once its other windows are closed.
  setAttribute(Qt::WA_QuitOnClose, false);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("search"));
  search_->setPlaceholderText(QStringLiteral("编号、客户或产品"));
  search_->setClearButtonEnabled(true);
  status_ = new QComboBox(this);
  status_->setObjectName(QStringLiteral("status"));
  // This entry carries no data, which ApplyFilter reads as no filter by status.
  status_->addItem(QStringLiteral("全部状态"));
  for (const ledger::StatusName& name : ledger::kStatusNames) {
    status_->addItem(QtText(name.caption), static_cast<int>(name.shown));
  }
  // QDateEdit shows its special text only while it stands at its minimum date. kNoDay is therefore
  // both the minimum and the starting value, and ApplyFilter takes exactly that day to mean that
  // this end is open.
  const auto dateEdit = [this](const char* name) {
    auto* edit = new QDateEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setMinimumDate(kNoDay);
    edit->setSpecialValueText(QStringLiteral("不限"));
    edit->setDate(kNoDay);
    return edit;
  };
  from_ = dateEdit("from");
  to_ = dateEdit("to");

  auto* reload = new QPushButton(QStringLiteral("刷新"), this);
  reload->setObjectName(QStringLiteral("reload"));
  auto* import = new QPushButton(QStringLiteral("导入报价文件…"), this);
  import->setObjectName(QStringLiteral("import"));
  auto* exportCsv = new QPushButton(QStringLiteral("导出 CSV…"), this);
  exportCsv->setObjectName(QStringLiteral("exportCsv"));
  auto* connection = new QPushButton(QStringLiteral("连接…"), this);
  connection->setObjectName(QStringLiteral("connection"));
  auto* priceList = new QPushButton(QStringLiteral("价格表…"), this);
  priceList->setObjectName(QStringLiteral("priceList"));
  auto* recost = new QPushButton(QStringLiteral("按新价格重算…"), this);
  recost->setObjectName(QStringLiteral("recost"));

  auto* filters = new QHBoxLayout;
  auto* searchLabel = new QLabel(QStringLiteral("查找(&F)："), this);
  searchLabel->setBuddy(search_);
  filters->addWidget(searchLabel);
  filters->addWidget(search_, 1);
  filters->addWidget(status_);
  auto* dateLabel = new QLabel(QStringLiteral("日期(&D)："), this);
  dateLabel->setBuddy(from_);
  filters->addWidget(dateLabel);
  filters->addWidget(from_);
  filters->addWidget(new QLabel(QStringLiteral("至"), this));
  filters->addWidget(to_);

  auto* commands = new QHBoxLayout;
  commands->addWidget(reload);
  commands->addWidget(import);
  commands->addWidget(exportCsv);
  commands->addWidget(recost);
  commands->addWidget(priceList);
  commands->addStretch(1);
  commands->addWidget(connection);

  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("table"));
  view_->setModel(&table_);
  view_->setSortingEnabled(true);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->verticalHeader()->setVisible(false);
  view_->horizontalHeader()->setStretchLastSection(true);
  // The table is still empty here. The call sets the arrow in the header and, through
  // RegisterTable::sort, the column and direction in which SetRows will put the rows when they
  // arrive.
  view_->sortByColumn(RegisterTable::kDate, Qt::DescendingOrder);

  foot_ = new QLabel(this);
  foot_->setObjectName(QStringLiteral("foot"));
  foot_->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addLayout(commands);
  layout->addWidget(view_, 1);
  layout->addWidget(foot_);
  resize(960, 560);

  // Connected only now, after the controls have their starting values, so that filling them does
  // not run ApplyFilter on a half-built window.
  connect(search_, &QLineEdit::textChanged, this, &RegisterWindow::ApplyFilter);
  connect(status_, &QComboBox::currentIndexChanged, this, &RegisterWindow::ApplyFilter);
  connect(from_, &QDateEdit::dateChanged, this, &RegisterWindow::ApplyFilter);
  connect(to_, &QDateEdit::dateChanged, this, &RegisterWindow::ApplyFilter);
  connect(reload, &QPushButton::clicked, this, &RegisterWindow::Reload);
  connect(priceList, &QPushButton::clicked, this, &RegisterWindow::pricesRequested);
  connect(recost, &QPushButton::clicked, this, [this] { ShowRecost(); });
  connect(import, &QPushButton::clicked, this, [this] {
    const QString folder = chooseFolder();
    if (!folder.isEmpty()) ImportFolder(folder);
  });
  connect(exportCsv, &QPushButton::clicked, this, [this] {
    const QString path = chooseCsvFile();
    if (!path.isEmpty()) ExportCsv(path);
  });
  connect(connection, &QPushButton::clicked, this, [this] {
    // No value means the dialog was cancelled and nothing changes. An empty text is an answer of
    // its own and selects the default register.
    const std::optional<QString> text = askConnection(QtText(link_.connection()));
    if (text) SetConnection(*text);
  });
  connect(view_, &QTableView::customContextMenuRequested, this, &RegisterWindow::ShowMenu);
  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    // The id is taken now instead of the row, since the table may be sorted, filtered or reloaded
    // before the answer comes.
    const std::string id = table_.RecordAt(index.row()).id;
    link_.Ask(this,
              [this, id](ledger::Register* reg, const std::string& openError,
                         bool& failed) -> std::function<void()> {
                std::string error = openError;
                std::optional<ledger::Record> revision;
                if (reg) revision = reg->Revision(id, error);
                // Set only when a register was open and gave no revision, so that the link opens
                // it afresh for the next question. Without a register there is no connection to
                // drop.
                failed = reg && !revision;
                return [this, revision, error] {
                  if (revision) {
                    emit openRequested(*revision);
                  } else {
                    Say(QStringLiteral("报价台账：%1").arg(QtText(error)));
                  }
                };
              });
  });

  // Cancelling gives no value, while OK with an empty line gives empty text. SetStatusOf stops
  // only for the first, so a quotation can be marked lost without a reason.
  askReason = [this]() -> std::optional<QString> {
    bool ok = false;
    const QString reason = QInputDialog::getText(this, QStringLiteral("未中标"),
                                                 QStringLiteral("原因（竞争对手、价格…）："),
                                                 QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return reason;
  };
  chooseFolder = [this] {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("导入报价文件"));
  };
  chooseCsvFile = [this] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出 CSV"),
                                        QStringLiteral("报价台账.csv"),
                                        QStringLiteral("CSV (*.csv)"));
  };
  askConnection = [this](const QString& now) -> std::optional<QString> {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QStringLiteral("报价台账的连接"),
                              QString::fromUtf8(kConnectionHelp), QLineEdit::Normal, now, &ok);
    if (!ok) return std::nullopt;
    return text.trimmed();
  };
  say = [this](const QString& text) {
    QMessageBox::information(this, QStringLiteral("报价台账"), text);
  };
  ShowFoot();
}

// Collects the ids in the order the view shows them; the sort is needed because Qt promises no
// order for selectedRows. Only open quotations are kept: with rows 5 and 2 selected and row 5
// closed, the result is the id of row 2 alone.
std::vector<std::string> RegisterWindow::ChosenForRecost() const {
  const QDate today = QDate::currentDate();
  std::vector<int> rows;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  // No selection stands for all visible rows. This is decided before closed quotations are left
  // out, so a selection of closed ones gives an empty list, not the whole table.
  if (rows.empty()) {
    for (int row = 0; row < table_.rowCount(); ++row) rows.push_back(row);
  }
  std::vector<std::string> ids;
  for (int row : rows) {
    const ledger::Record& record = table_.RecordAt(row);
    if (ledger::IsOpen(record, today)) ids.push_back(record.id);
  }
  return ids;
}

// Returns null, after a message, when no quotation qualifies. Otherwise the new window has this
// one as its parent, and each save it reports reloads the table.
RecostWindow* RegisterWindow::ShowRecost() {
  std::vector<std::string> ids = ChosenForRecost();
  if (ids.empty()) {
    Say(QStringLiteral("没有可重算的报价：只重算草稿和已发出、未过期的报价。"));
    return nullptr;
  }
  auto* shown = new RecostWindow(link_, std::move(ids), MarginFloorSetting(), this);
  // Makes it a window of its own although it has a parent. It is set before show(), because
  // changing the flag on a visible widget hides it.
  shown->setWindowFlag(Qt::Window);
  connect(shown, &RecostWindow::saved, this, &RegisterWindow::Reload);
  shown->show();
  return shown;
}

// The text is kept in message_ even when say is empty, so the last message can be known without a
// dialog.
void RegisterWindow::Say(const QString& text) {
  message_ = text;
  if (say) say(text);
}

void RegisterWindow::Reload() {
  foot_->setText(QStringLiteral("正在读取报价台账…"));
  // The day is taken once and travels with the question, so the register's selection and the
  // table's colours and statuses rest on the same day even if the answer comes after midnight.
  const QDate today = QDate::currentDate();
  link_.Ask(this,
            [this, today](ledger::Register* reg, const std::string& openError,
                          bool& failed) -> std::function<void()> {
              std::string error = openError;
              std::optional<std::vector<ledger::Record>> rows;
              if (reg) rows = reg->Latest({}, today, error);
              failed = reg && !rows;
              // std::function copies what it holds. Through the shared pointer only the pointer is
              // copied, and the answer can still move the rows into the table.
              auto shared =
                  std::make_shared<std::optional<std::vector<ledger::Record>>>(std::move(rows));
              return [this, shared, error, today] {
                if (*shared) {
                  table_.SetRows(std::move(**shared), today);
                  ShowFoot();
                } else {
                  // On failure the rows shown before stay in the table, and the reason appears in
                  // the foot instead of a dialog. loaded() is emitted in both cases, so whoever
                  // waits for it must not take it for success.
                  message_ = QStringLiteral("报价台账：%1").arg(QtText(error));
                  foot_->setText(message_);
                }
                emit loaded();
              };
            });
}

// Reads all the controls afresh, so a change in one of them gives the complete filter. With the
// start set to 2024-05-01 and the end left at 不限, only filter.from is set. The foot comes last, as
// it counts the rows that the new filter leaves visible.
void RegisterWindow::ApplyFilter() {
  ledger::Filter filter;
  filter.search = search_->text().trimmed().toStdString();
  const QVariant shown = status_->currentData();
  if (shown.isValid()) filter.shown = static_cast<ledger::Shown>(shown.toInt());
  if (from_->date() != kNoDay) filter.from = from_->date();
  if (to_->date() != kNoDay) filter.to = to_->date();
  table_.SetFilter(filter);
  ShowFoot();
}

QString RegisterWindow::Foot() const {
  return foot_->text();
}

// Counts what the filter leaves visible, so it has to run after each change of the table. Statuses
// without a quotation are left out: three rows, two of one status and one of another, give the
// total and two more parts. It also replaces a progress or error text standing in the foot.
void RegisterWindow::ShowFoot() {
  QStringList parts;
  parts << QStringLiteral("共 %1 份").arg(table_.rowCount());
  for (const ledger::StatusTotal& t : table_.Totals()) {
    if (t.count == 0) continue;
    parts << QStringLiteral("%1 %2 份 %3 元")
                 .arg(QtText(ledger::CaptionOf(t.shown)))
                 .arg(t.count)
                 .arg(QtText(ledger::MoneyText(t.amount)));
  }
  foot_->setText(parts.join(QStringLiteral("；")));
}

void RegisterWindow::ShowMenu(const QPoint& at) {
  const QModelIndex index = view_->indexAt(at);
  if (!index.isValid()) return;
  const int row = index.row();
  QMenu menu(this);
  struct Choice {
    const char* caption;
    ledger::Status status;
  };
  static constexpr Choice kChoices[] = {{"已发出", ledger::Status::kSent},
                                        {"中标", ledger::Status::kWon},
                                        {"未中标…", ledger::Status::kLost},
                                        {"作废", ledger::Status::kCancelled}};
  for (const Choice& choice : kChoices) {
    QAction* action = menu.addAction(QString::fromUtf8(choice.caption));
    const ledger::Status status = choice.status;
    connect(action, &QAction::triggered, this, [this, row, status] { SetStatusOf(row, status); });
  }
  menu.addSeparator();
  connect(menu.addAction(QStringLiteral("版次与历史…")), &QAction::triggered, this,
          [this, row] { ShowHistoryOf(row); });
  // For a scroll area Qt gives the menu's position in viewport coordinates. Mapping it through
  // view_ itself would put the menu off by the height of the header.
  menu.exec(view_->viewport()->mapToGlobal(at));
}

void RegisterWindow::SetStatusOf(int row, ledger::Status status) {
  if (row < 0 || row >= table_.rowCount()) return;
  const ledger::Record& record = table_.RecordAt(row);
  QString note;
  if (status == ledger::Status::kLost) {
    const std::optional<QString> reason = askReason();
    // Cancelling the reason cancels the change: the register is not asked, and done() is not
    // emitted.
    if (!reason) return;
    note = *reason;
  }
  const std::string id = record.id;
  // The version of the row as the window last saw it goes with the change. On a conflict the
  // message is shown and the table reloaded, so the next attempt starts from the row the register
  // holds by then.
  const std::int64_t version = record.rowVersion;
  const QDate today = QDate::currentDate();
  link_.Ask(this,
            [this, id, version, status, note = note.toStdString(), today](
                ledger::Register* reg, const std::string& openError,
                bool& failed) -> std::function<void()> {
              ledger::Change change;
              if (reg) {
                change = reg->SetStatus(id, status, note, version, today);
              } else {
                change.error = openError;
              }
              // A conflict or a refusal is still an answer from a working register, so the
              // connection is kept; only a failure makes the link open it again.
              failed = !reg || change.outcome == ledger::Outcome::kFailed;
              return [this, change] {
                switch (change.outcome) {
                  case ledger::Outcome::kDone:
                    // The row is replaced without a reload, but the totals by status have changed
                    // with it, so the foot is made anew.
                    if (change.record) table_.Replace(*change.record);
                    ShowFoot();
                    break;
                  case ledger::Outcome::kConflict:
                    Say(QtText(change.conflict ? change.conflict->message : change.error));
                    Reload();
                    break;
                  case ledger::Outcome::kRefused:
                  case ledger::Outcome::kFailed:
                    Say(QStringLiteral("状态未改：%1").arg(QtText(change.error)));
                    break;
                }
                emit done();
              };
            });
}

// The whole import is a single question: listing, reading and recording happen on the link's
// thread, so the window stays usable, while other questions wait until the import ends. Subfolders
// are not searched.
void RegisterWindow::ImportFolder(const QString& folder) {
  const std::string path = QDir(folder).absolutePath().toStdString();
  link_.Ask(this,
            [this, path](ledger::Register* reg, const std::string& openError,
                         bool& failed) -> std::function<void()> {
              if (!reg) {
                return [this, openError] {
                  Say(QStringLiteral("未能导入：%1").arg(QtText(openError)));
                  emit done();
                };
              }
              const QDir dir(QtText(path));
              // The files whose names end in .kvq, in the order of their names; no
              // name filter, which would compile a pattern for every listing.
              QStringList names;
              for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                if (name.endsWith(QStringLiteral(".kvq"), Qt::CaseInsensitive)) names << name;
              }
              int recorded = 0;
              QStringList withoutOffer;
              QStringList refused;
              for (const QString& name : names) {
                const QString file = dir.filePath(name);
                QFile in(file);
                if (!in.open(QIODevice::ReadOnly)) {
                  // A file that cannot be opened concerns that file alone, so the import goes on
                  // with the next one.
                  refused << name;
                  continue;
                }
                const QByteArray bytes = in.readAll();
                std::string reason;
                const std::optional<ledger::Record> record = ledger::RecordOfFileText(
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                    file.toStdString(), reason);
                if (!record) {
                  withoutOffer << name;
                  continue;
                }
                std::string error;
                if (reg->RecordSave(*record, NewSubmission(), error)) {
                  ++recorded;
                } else {
                  refused << name;
                  // A record the register does not take ends the import, and the link opens the
                  // register again for the next question. With five files that all hold an offer,
                  // and the third failing here, recorded is 2 and refused names the third.
                  failed = true;
                  break;
                }
              }
              return [this, recorded, withoutOffer, refused] {
                QString text = QStringLiteral("已登记 %1 份报价文件").arg(recorded);
                if (!withoutOffer.isEmpty()) {
                  text += QStringLiteral("；%1 份没有客户报价，未登记：%2")
                              .arg(withoutOffer.size())
                              .arg(withoutOffer.join(QStringLiteral("、")));
                }
                if (!refused.isEmpty()) {
                  text += QStringLiteral("；%1 份未能登记：%2")
                              .arg(refused.size())
                              .arg(refused.join(QStringLiteral("、")));
                }
                Say(text);
                // Comes after Say, whose default message box waits for the user, so the rows are
                // fetched once it is closed. done() marks the end of the import; loaded() follows
                // later, when the new rows have been answered.
                Reload();
                emit done();
              };
            });
}

void RegisterWindow::SetConnection(const QString& connection) {
  document::SettingsStore settings;
  // A setting that cannot be stored is reported but does not stop the change: the link still goes
  // to the new register for this run.
  if (!settings.SetText(ledger::kConnectionSetting, connection.toStdString())) {
    Say(QtText(settings.failure()));
  }
  link_.SetConnection(connection.toStdString());
  Reload();
}

// Works from the rows in memory and does not ask the register, so it can be used while the
// register is out of reach. The path is the user's choice from the dialog, or the caller's.
bool RegisterWindow::ExportCsv(const QString& path) {
  std::string error;
  if (!quotation::WriteAtomically(path.toStdString(), table_.Csv(), error)) {
    Say(QStringLiteral("CSV 未能保存：%1").arg(QtText(error)));
    return false;
  }
  return true;
}

// The text is put together on the link's thread, but the dialog is made in the answer, because Qt
// allows widgets only on the window's thread. The number is taken now, since the row may stand
// elsewhere by then.
void RegisterWindow::ShowHistoryOf(int row) {
  if (row < 0 || row >= table_.rowCount()) return;
  const std::string number = table_.RecordAt(row).number;
  link_.Ask(this,
            [this, number](ledger::Register* reg, const std::string& openError,
                           bool& failed) -> std::function<void()> {
              std::string error = openError;
              std::optional<std::vector<ledger::Record>> revisions;
              std::optional<std::vector<ledger::HistoryEntry>> history;
              if (reg) revisions = reg->Revisions(number, error);
              // Asked only once the revisions have come, so after a first failure error keeps its
              // reason. history then stays empty too, which lets the next line cover both calls
              // with one test.
              if (revisions) history = reg->History(number, error);
              failed = reg && !history;
              QString text;
              if (revisions && history) {
                text += QStringLiteral("报价 %1\n\n版次：\n").arg(QtText(number));
                for (const ledger::Record& r : *revisions) {
                  text += QStringLiteral("  第 %1 版  %2  %3  %4 元  %5\n")
                              .arg(r.revision)
                              .arg(QtText(Day(r.date)))
                              .arg(QtText(ledger::CaptionOf(r.status)))
                              .arg(QtText(Money(r.amount)))
                              .arg(QtText(r.statusNote));
                }
                text += QStringLiteral("\n历史：\n");
                for (const ledger::HistoryEntry& h : *history) {
                  // An entry without an earlier status is shown as coming from 登记, so a first
                  // entry reads 登记 → followed by the status it was given.
                  const QString from =
                      h.from ? QtText(ledger::CaptionOf(*h.from)) : QStringLiteral("登记");
                  text += QStringLiteral("  %1  %2  第 %3 版  %4 → %5  %6\n")
                              .arg(QtText(h.at), QtText(h.by))
                              .arg(h.revision)
                              .arg(from, QtText(ledger::CaptionOf(h.to)), QtText(h.note));
                }
              } else {
                text = QStringLiteral("报价台账：%1").arg(QtText(error));
              }
              return [this, text] {
                auto* dialog = new QDialog(this);
                dialog->setObjectName(QStringLiteral("history"));
                // The dialog is shown without blocking, so several can be open side by side; each
                // deletes itself when closed.
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->setWindowTitle(QStringLiteral("版次与历史"));
                auto* shown = new QPlainTextEdit(text, dialog);
                shown->setReadOnly(true);
                auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
                // The Close button has Qt's reject role, so it reports through rejected and not
                // accepted.
                connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
                auto* layout = new QVBoxLayout(dialog);
                layout->addWidget(shown);
                layout->addWidget(buttons);
                dialog->resize(640, 400);
                // Set directly, not through Say, which would open a message box on top of the
                // dialog. An error text takes this path as well and is read in the same dialog.
                message_ = text;
                dialog->show();
                emit done();
              };
            });
}

}  // namespace kelvora::ui
