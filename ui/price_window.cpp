/*
 * Shows the register's price list for a chosen date, with the price history of the selected type,
 * and adds to it by hand or from a CSV file. The list is held in list_, which Reload and Add
 * replace with what the register link returns; Show then redraws the tables from it. Work on the
 * register runs in the function given to the link's Ask, while widgets and list_ are touched in
 * the function that one returns. AddEntry and ImportCsv check their input first and both end in
 * Add. Nothing is read at construction, so the tables stay empty until Reload or Add has brought a
 * list.
 */
#include "ui/price_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

#include "prices/price_csv.h"
#include "quotation/qt_text.h"
#include "quotation/system_files.h"
#include "register/quotation_register.h"
#include "ui/register_link.h"

namespace kelvora::ui {
namespace {

using quotation::QtText;

// The order must match the texts put together in Fill, which pairs them with these headings by
// position.
constexpr std::array<const char*, PriceWindow::kColumns> kHeadings = {"项目", "规格",     "单位",
                                                                      "单价", "生效日期", "来源"};

// Goes through the ISO text, as 2026-03-01, which ReadDay parses. Callers must handle the empty
// result: the tables are then cleared, and adding or exporting is refused.
std::optional<prices::Day> DayOf(const QDate& date) {
  return prices::ReadDay(date.toString(Qt::ISODate).toStdString());
}

// Both tables are made here so that their columns agree. Cells cannot be edited, and one whole row
// is selected at a time, which lets a row number stand for a price.
QTableWidget* NewTable(const char* name, QWidget* parent) {
  auto* table = new QTableWidget(0, PriceWindow::kColumns, parent);
  table->setObjectName(QString::fromLatin1(name));
  QStringList headings;
  for (const char* h : kHeadings) headings << QString::fromUtf8(h);
  table->setHorizontalHeaderLabels(headings);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->setVisible(false);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

// Copies the texts out of the rows, so the pointers need to hold only during the call and list_
// may be replaced afterwards. The table owns the items it is given. Going through zero rows drops
// the old items first.
void Fill(QTableWidget& table, const std::vector<const prices::PriceRow*>& rows) {
  table.setRowCount(0);
  table.setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < table.rowCount(); ++i) {
    const prices::PriceRow& r = *rows[static_cast<std::size_t>(i)];
    const std::array<std::string, PriceWindow::kColumns> texts = {
        prices::ItemName(r.item), r.type, r.unit, r.price, prices::DayText(r.from), r.source};
    for (int column = 0; column < PriceWindow::kColumns; ++column) {
      table.setItem(i, column,
                    new QTableWidgetItem(QtText(texts[static_cast<std::size_t>(column)])));
    }
  }
  table.resizeColumnsToContents();
}

}  // namespace

PriceWindow::PriceWindow(RegisterLink& link, QWidget* parent) : QWidget(parent), link_(link) {
  setWindowTitle(QStringLiteral("价格表"));

  day_ = new QDateEdit(QDate::currentDate(), this);
  day_->setObjectName(QStringLiteral("priceDay"));
  day_->setCalendarPopup(true);
  day_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  auto* dayLabel = new QLabel(QStringLiteral("价格日期(&D)："), this);
  dayLabel->setBuddy(day_);
  auto* reload = new QPushButton(QStringLiteral("刷新"), this);
  auto* import = new QPushButton(QStringLiteral("导入 CSV…"), this);
  import->setObjectName(QStringLiteral("import"));
  auto* exportCsv = new QPushButton(QStringLiteral("导出 CSV…"), this);
  exportCsv->setObjectName(QStringLiteral("exportCsv"));

  current_ = NewTable("current", this);
  history_ = NewTable("history", this);

  item_ = new QComboBox(this);
  item_->setObjectName(QStringLiteral("item"));
  // Names are added in the order of the Row values, but AddEntry finds the item by its name, not
  // by its index.
  for (std::size_t i = 0; i < kRowCount; ++i) {
    item_->addItem(QtText(prices::ItemName(static_cast<Row>(i))));
  }
  type_ = new QLineEdit(this);
  type_->setObjectName(QStringLiteral("type"));
  unit_ = new QLineEdit(QStringLiteral("元/kg"), this);
  unit_->setObjectName(QStringLiteral("unit"));
  price_ = new QLineEdit(this);
  price_->setObjectName(QStringLiteral("price"));
  from_ = new QDateEdit(QDate::currentDate(), this);
  from_->setObjectName(QStringLiteral("from"));
  from_->setCalendarPopup(true);
  from_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  source_ = new QLineEdit(this);
  source_->setObjectName(QStringLiteral("source"));
  auto* add = new QPushButton(QStringLiteral("添加价格"), this);
  add->setObjectName(QStringLiteral("add"));

  foot_ = new QLabel(this);
  foot_->setObjectName(QStringLiteral("foot"));
  foot_->setWordWrap(true);

  auto* top = new QHBoxLayout;
  top->addWidget(dayLabel);
  top->addWidget(day_);
  top->addWidget(reload);
  top->addStretch(1);
  top->addWidget(import);
  top->addWidget(exportCsv);
  auto* form = new QHBoxLayout;
  // Puts a caption and its widget into the entry row; the order of the calls below is the order on
  // the screen.
  const auto field = [&](const char* caption, QWidget* widget) {
    form->addWidget(new QLabel(QString::fromUtf8(caption), this));
    form->addWidget(widget);
  };
  field("项目", item_);
  field("规格", type_);
  field("单位", unit_);
  field("单价", price_);
  field("生效日期", from_);
  field("来源", source_);
  form->addWidget(add);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(new QLabel(QStringLiteral("当日价格："), this));
  layout->addWidget(current_, 2);
  layout->addWidget(new QLabel(QStringLiteral("所选规格的历史价格："), this));
  layout->addWidget(history_, 1);
  layout->addLayout(form);
  layout->addWidget(foot_);
  resize(900, 600);

  connect(day_, &QDateEdit::dateChanged, this, [this] { Show(); });
  connect(reload, &QPushButton::clicked, this, &PriceWindow::Reload);
  // Moving to another row, by mouse or keyboard, redraws the history.
  connect(current_, &QTableWidget::currentCellChanged, this,
          [this](int row) { ShowHistoryOf(row); });
  connect(add, &QPushButton::clicked, this, [this] { AddEntry(); });
  // The chooser is looked up at the click, so one replaced after construction is the one used. An
  // empty path means cancelled and ends here, without done.
  connect(import, &QPushButton::clicked, this, [this] {
    const QString path = chooseImportFile();
    if (!path.isEmpty()) ImportCsv(path);
  });
  connect(exportCsv, &QPushButton::clicked, this, [this] {
    const QString path = chooseExportFile();
    if (!path.isEmpty()) ExportCsv(path);
  });
  chooseImportFile = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("导入价格表"), {},
                                        QStringLiteral("CSV (*.csv)"));
  };
  chooseExportFile = [this] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出价格表"),
                                        QStringLiteral("价格表.csv"),
                                        QStringLiteral("CSV (*.csv)"));
  };
  confirm = [this](const QString& text) {
    return QMessageBox::question(this, QStringLiteral("导入价格表"), text) == QMessageBox::Yes;
  };
  say = [this](const QString& text) {
    QMessageBox::information(this, QStringLiteral("价格表"), text);
  };
}

QDate PriceWindow::priceDay() const {
  return day_->date();
}

// A changed date redraws the tables through dateChanged; setting the date already shown does
// nothing.
void PriceWindow::SetPriceDay(const QDate& day) {
  day_->setDate(day);
}

// The text is kept in message_ even where no say function is set.
void PriceWindow::Say(const QString& text) {
  message_ = text;
  if (say) say(text);
}

// A failed read leaves the old list and tables in place and puts the reason in the foot line, with
// no message box. The signal loaded follows in both cases, so it means the answer is in, not that
// prices were read.
void PriceWindow::Reload() {
  foot_->setText(QStringLiteral("正在读取价格表…"));
  link_.Ask(this,
            [this](ledger::Register* reg, const std::string& openError,
                   bool& failed) -> std::function<void()> {
              std::string error = openError;
              auto list = std::make_shared<std::optional<prices::PriceList>>();
              if (reg) *list = reg->ReadPrices(error);
              // Marks a register that was there but could not be read; a missing one is told
              // through openError.
              failed = reg && !*list;
              return [this, list, error] {
                if (*list) {
                  list_ = std::move(*list);
                  Show();
                } else {
                  message_ = QStringLiteral("报价台账：%1").arg(QtText(error));
                  foot_->setText(message_);
                }
                emit loaded();
              };
            });
}

// Must run after each change of list_ or of the date, since ShowHistoryOf counts rows by the two
// as they are now. The history is cleared because the row it belonged to is gone.
void PriceWindow::Show() {
  const std::optional<prices::Day> day = DayOf(day_->date());
  if (!list_ || !day) {
    Fill(*current_, {});
    Fill(*history_, {});
    return;
  }
  Fill(*current_, list_->On(*day));
  Fill(*history_, {});
  foot_->setText(QStringLiteral("%1 当日有价格的规格 %2 个，价格表共 %3 行")
                     .arg(day_->date().toString(Qt::ISODate))
                     .arg(current_->rowCount())
                     .arg(list_->size()));
}

// The row number is looked up in the day's list worked out afresh, which matches the table as long
// as Show has drawn the same list and date. A row of -1, meaning no current cell, clears the
// history.
void PriceWindow::ShowHistoryOf(int row) {
  const std::optional<prices::Day> day = DayOf(day_->date());
  if (!list_ || !day) return;
  const std::vector<const prices::PriceRow*> shown = list_->On(*day);
  if (row < 0 || static_cast<std::size_t>(row) >= shown.size()) {
    Fill(*history_, {});
    return;
  }
  const prices::PriceRow& chosen = *shown[static_cast<std::size_t>(row)];
  // Types are compared by key rather than as written. Rows of every date are taken, so prices that
  // start after the chosen day are shown too.
  const std::string key = prices::TypeKey(chosen.type);
  std::vector<const prices::PriceRow*> rows;
  for (const prices::PriceRow& r : list_->rows()) {
    if (r.item == chosen.item && prices::TypeKey(r.type) == key) rows.push_back(&r);
  }
  // Oldest first; rows starting on the same day keep the order they have in the list.
  std::stable_sort(
      rows.begin(), rows.end(),
      [](const prices::PriceRow* a, const prices::PriceRow* b) { return a->from < b->from; });
  Fill(*history_, rows);
}

// An item name that is not in the box leaves the item chosen before.
void PriceWindow::SetEntry(const Entry& entry) {
  item_->setCurrentText(entry.item);
  type_->setText(entry.type);
  unit_->setText(entry.unit);
  price_->setText(entry.price);
  from_->setDate(entry.from);
  source_->setText(entry.source);
}

// Stops at the first value refused, in the order item, type, price, date; unit and source are
// passed on unchecked. True means the row was handed to Add: whether the register took it is said
// later, followed by done. A refusal here emits no done.
bool PriceWindow::AddEntry() {
  const std::optional<Row> item = prices::ItemNamed(item_->currentText().toStdString());
  if (!item) {
    Say(QStringLiteral("项目“%1”不是八项成本之一").arg(item_->currentText()));
    return false;
  }
  prices::PriceRow row;
  row.item = *item;
  row.type = type_->text().trimmed().toStdString();
  row.unit = unit_->text().trimmed().toStdString();
  row.price = price_->text().trimmed().toStdString();
  row.source = source_->text().trimmed().toStdString();
  if (row.type.empty()) {
    Say(QStringLiteral("请填写规格"));
    return false;
  }
  if (const std::string refusal = prices::PriceRefusal(row.price); !refusal.empty()) {
    Say(QStringLiteral("单价“%1”：%2").arg(price_->text(), QtText(refusal)));
    return false;
  }
  const std::optional<prices::Day> from = DayOf(from_->date());
  if (!from) {
    Say(QStringLiteral("生效日期不是日期"));
    return false;
  }
  row.from = *from;
  // The name is made before the row is given away.
  const QString what = QtText(ledger::PriceName(row));
  Add({std::move(row)}, QStringLiteral("已添加 %1").arg(what));
  return true;
}

// Every way out leads to done: the early returns emit it themselves, and an import that goes ahead
// leaves it to Add.
void PriceWindow::ImportCsv(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Say(QStringLiteral("价格表文件打不开：%1").arg(file.errorString()));
    emit done();
    return;
  }
  const QByteArray bytes = file.readAll();
  // readAll returns what it got before an error, so without this check part of a file could be
  // imported as if it were whole.
  if (file.error() != QFileDevice::NoError) {
    Say(QStringLiteral("价格表文件读不出：%1").arg(file.errorString()));
    emit done();
    return;
  }
  const prices::PriceImport imported = prices::ReadPriceCsv(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!imported.failure.empty()) {
    Say(QStringLiteral("不是价格表：%1").arg(QtText(imported.failure)));
    emit done();
    return;
  }
  // With 8 rows taken and 2 refused, the question gives both counts and lists the refusals; with
  // none taken, the same text is only said and nothing is asked.
  QString text = QStringLiteral("可导入 %1 行价格").arg(imported.list.size());
  if (!imported.refused.empty()) {
    text += QStringLiteral("；以下 %1 行不导入：\n%2")
                .arg(imported.refused.size())
                .arg(QtText(prices::RefusalsText(imported.refused)));
  }
  if (imported.list.empty()) {
    Say(text);
    emit done();
    return;
  }
  // Without a confirm function the answer counts as no. The outcome goes to message_ alone, since
  // the user has just declined and needs no box.
  if (!confirm || !confirm(text + QStringLiteral("\n\n导入这些价格吗？"))) {
    message_ = QStringLiteral("未导入");
    emit done();
    return;
  }
  Add(imported.list.rows(), QStringLiteral("已导入 %1 行价格").arg(imported.list.size()));
}

// Adds the rows and reads the whole list back in the same job, also when the adding failed, so the
// window shows what the register now holds.
void PriceWindow::Add(std::vector<prices::PriceRow> rows, QString what) {
  auto shared = std::make_shared<std::vector<prices::PriceRow>>(std::move(rows));
  link_.Ask(this,
            [this, shared, what](ledger::Register* reg, const std::string& openError,
                                 bool& failed) -> std::function<void()> {
              std::string error = openError;
              bool added = false;
              std::optional<prices::PriceList> list;
              if (reg) {
                added = reg->AddPrices(*shared, error);
                // Kept apart from error, so that reading the list back cannot overwrite the reason
                // the rows were not added.
                std::string readError;
                list = reg->ReadPrices(readError);
                // Judged by the reading alone: rows refused while the list can still be read do
                // not count as a failure of the register.
                failed = !list;
              }
              auto read = std::make_shared<std::optional<prices::PriceList>>(std::move(list));
              return [this, added, error, what, read] {
                // The tables are redrawn before anything is said, so they are up to date while a
                // message box is open. If the list was not read back, the old one stays.
                if (*read) {
                  list_ = std::move(*read);
                  Show();
                }
                Say(added ? what : QStringLiteral("价格未添加：%1").arg(QtText(error)));
                emit done();
              };
            });
}

// Writes the list as last read, without asking the register again, and passes on the date shown.
// Success is told by the return value alone; a refusal or a failed write is also said.
bool PriceWindow::ExportCsv(const QString& path) {
  const std::optional<prices::Day> day = DayOf(day_->date());
  if (!list_ || !day) {
    Say(QStringLiteral("价格表尚未读出，未导出"));
    return false;
  }
  std::string error;
  if (!quotation::WriteAtomically(path.toStdString(), prices::WritePriceCsv(*list_, *day), error)) {
    Say(QStringLiteral("价格表未能导出：%1").arg(QtText(error)));
    return false;
  }
  return true;
}

}  // namespace kelvora::ui
