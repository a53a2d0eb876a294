/*
 * Previews what chosen quotations earn at the prices of a given day and, on request, records the
 * ticked ones as new revisions. Preview and SaveTicked share one pattern: the inputs are copied, a
 * job given to link_.Ask works on the register and fills a shared outcome, and the function that
 * job returns puts the outcome into the window. Table row n stands for rows_[n], which is how
 * ticks become ids. Saving does not reuse the previewed figures: it reads the price list and each
 * revision again and fills the prices into a fresh model.
 */
#include "ui/recost_window.h"

#include <QBrush>
#include <QColor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <utility>

#include "calc/numeric_text.h"
#include "document/settings_store.h"
#include "quotation/qt_text.h"
#include "quotation/quotation_model.h"
#include "ui/register_link.h"

namespace kelvora::ui {
namespace {

using quotation::QtText;

// In the order of RecostWindow::Column: a column added there needs its heading at the same place
// here.
const std::array<const char*, RecostWindow::kColumns> kHeadings = {
    "",           "编号",     "客户", "总成本 原 → 现", "人民币报价", "原毛利率 %",
    "现毛利率 %", "低于底线", "说明"};

// Goes through the ISO text of the date, which ReadDay parses. Without a result both callers
// return before they ask the register anything.
std::optional<prices::Day> DayOf(const QDate& date) {
  return prices::ReadDay(date.toString(Qt::ISODate).toStdString());
}

// An error wins over missing prices, so a failed row says only why it failed. Otherwise three
// entries in notFound give "价格表中缺 3 项的价格", and none gives an empty note.
std::string NoteOf(const ledger::Recosted& r) {
  if (!r.error.empty()) return r.error;
  if (r.filled.notFound.empty()) return {};
  return "价格表中缺 " + std::to_string(r.filled.notFound.size()) + " 项的价格";
}

// Filled by the preview's job and read by the function it returns. `ok` stays false when the
// register did not open, and is false when the price list or a revision could not be read.
struct Outcome {
  std::vector<ledger::Recosted> rows;
  std::string error;
  bool ok = false;
};

// `error` holds what stops the whole save, a register that did not open or prices that could not
// be read; `notes` holds one line for each quotation the job got to.
struct SaveOutcome {
  int recorded = 0;
  std::vector<std::string> notes;  // what each recorded revision or refusal says
  std::string error;
};

}  // namespace

// A missing, empty, unreadable or non-finite text gives the default: "22.5" is 22.5, while "22,5"
// and "nan" fall back. There is no range check, so a negative number is taken as it stands.
double MarginFloorSetting() {
  document::SettingsStore settings;
  const std::optional<std::string> text = settings.Text(kMarginFloorSetting);
  if (!text || text->empty()) return ledger::kDefaultMarginFloor;
  bool ok = false;
  const double value = QtText(*text).trimmed().toDouble(&ok);  // C locale: "22.5"
  return ok && std::isfinite(value) ? value : ledger::kDefaultMarginFloor;
}

RecostWindow::RecostWindow(RegisterLink& link, std::vector<std::string> ids, double floor,
                           QWidget* parent)
    : QDialog(parent), link_(link), ids_(std::move(ids)), floor_(floor) {
  setWindowTitle(QStringLiteral("按新价格重算"));
  // The window deletes itself when it is closed, also through the 只看不改 button, so it must be
  // created with new.
  setAttribute(Qt::WA_DeleteOnClose);

  day_ = new QDateEdit(QDate::currentDate(), this);
  day_->setObjectName(QStringLiteral("priceDay"));
  day_->setCalendarPopup(true);
  day_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  auto* dayLabel = new QLabel(QStringLiteral("价格日期(&D)："), this);
  dayLabel->setBuddy(day_);
  auto* floorLabel =
      new QLabel(QStringLiteral("毛利底线 %1 %").arg(QtText(FormatTwoDecimals(floor_))), this);

  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("preview"));
  QStringList headings;
  for (const char* h : kHeadings) headings << QString::fromUtf8(h);
  table_->setHorizontalHeaderLabels(headings);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);

  foot_ = new QLabel(this);
  foot_->setObjectName(QStringLiteral("foot"));
  foot_->setWordWrap(true);

  auto* look = new QPushButton(QStringLiteral("只看不改"), this);
  look->setObjectName(QStringLiteral("look"));
  save_ = new QPushButton(QStringLiteral("另存为新版次"), this);
  save_->setObjectName(QStringLiteral("saveRevisions"));
  save_->setEnabled(false);

  auto* top = new QHBoxLayout;
  top->addWidget(dayLabel);
  top->addWidget(day_);
  top->addSpacing(16);
  top->addWidget(floorLabel);
  top->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(look);
  buttons->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  layout->addWidget(foot_);
  layout->addLayout(buttons);
  resize(900, 480);

  connect(day_, &QDateEdit::dateChanged, this, &RecostWindow::Preview);
  connect(look, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, &RecostWindow::SaveTicked);
  // Public, so a caller can put its own function here; an empty one is skipped where it is used.
  say = [this](const QString& text) {
    QMessageBox::information(this, QStringLiteral("按新价格重算"), text);
  };
  Preview();
}

// Re-costs through the dateChanged connection. Setting the day already shown emits no signal and
// so starts no new preview.
void RecostWindow::SetPriceDay(const QDate& day) {
  day_->setDate(day);
}

QDate RecostWindow::priceDay() const {
  return day_->date();
}

QString RecostWindow::Foot() const {
  return foot_->text();
}

void RecostWindow::SetTicked(int row, bool ticked) {
  // There is no item for a row outside the table; the call then does nothing.
  if (QTableWidgetItem* item = table_->item(row, kTick)) {
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
}

void RecostWindow::Preview() {
  const std::optional<prices::Day> day = DayOf(day_->date());
  if (!day) return;
  // Each preview takes the next number. When the date changes while preview 2 is under way,
  // preview 3 starts and generation_ is 3, so the result of 2 is dropped on arrival, without a
  // previewed signal.
  const int generation = ++generation_;
  save_->setEnabled(false);
  foot_->setText(QStringLiteral("正在重算…"));
  // Copies for the job, which runs on the link's thread and must not read the window's members
  // there.
  const std::vector<std::string> ids = ids_;
  const double floor = floor_;
  link_.Ask(this,
            [this, ids, floor, day, generation](ledger::Register* reg, const std::string& openError,
                                                bool& failed) -> std::function<void()> {
              auto outcome = std::make_shared<Outcome>();
              outcome->error = openError;
              if (reg) {
                const auto list = reg->ReadPrices(outcome->error);
                outcome->ok = list.has_value();
                // One revision that cannot be read ends the whole preview, and the rows costed so
                // far are not shown. A quotation that Recost itself reports an error for stays in
                // the list as a row with that error as its note.
                for (std::size_t i = 0; outcome->ok && i < ids.size(); ++i) {
                  const auto revision = reg->Revision(ids[i], outcome->error);
                  if (!revision) {
                    outcome->ok = false;
                    break;
                  }
                  outcome->rows.push_back(
                      ledger::Recost(*revision, revision->fileText, *list, *day, floor));
                }
                failed = !outcome->ok;
              }
              return [this, outcome, generation] {
                if (generation != generation_) return;  // a later date was asked for
                if (!outcome->ok) {
                  rows_.clear();
                  Show();
                  // Set after Show, which writes its own count into the foot and would otherwise
                  // replace the error.
                  foot_->setText(QStringLiteral("报价台账：%1").arg(QtText(outcome->error)));
                } else {
                  rows_ = std::move(outcome->rows);
                  Show();
                }
                emit previewed();
              };
            });
}

void RecostWindow::Show() {
  // Emptying the table first deletes the old items, so ticks do not carry over to a new preview.
  table_->setRowCount(0);
  table_->setRowCount(static_cast<int>(rows_.size()));
  int below = 0;
  for (int row = 0; row < table_->rowCount(); ++row) {
    const ledger::Recosted& r = rows_[static_cast<std::size_t>(row)];
    const bool usable = r.error.empty();
    auto* tick = new QTableWidgetItem;
    // A row with an error gets no flags, so the user cannot tick it.
    tick->setFlags(usable ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::NoItemFlags);
    tick->setCheckState(Qt::Unchecked);
    table_->setItem(row, kTick, tick);
    const auto put = [&](int column, const std::string& text) {
      table_->setItem(row, column, new QTableWidgetItem(QtText(text)));
    };
    put(kNumber, r.record.number + " 第 " + std::to_string(r.record.revision) + " 版");
    put(kCustomer, r.record.customer);
    put(kCost, usable ? r.costThen + " → " + r.costNow : std::string());
    put(kQuote, r.quote);
    put(kMarginThen, ledger::MarginText(r.marginThen));
    put(kMarginNow, ledger::MarginText(r.marginNow));
    put(kBelow, r.belowFloor ? "低于底线" : "");
    put(kNote, NoteOf(r));
    if (r.belowFloor) {
      ++below;
      for (int column : {kMarginNow, kBelow}) {
        table_->item(row, column)->setForeground(QBrush(QColor(0xc0, 0x20, 0x20)));
      }
    }
  }
  table_->resizeColumnsToContents();
  // Enabled as soon as there are rows, ticked or not; SaveTicked answers an empty choice with a
  // message.
  save_->setEnabled(!rows_.empty());
  foot_->setText(
      QStringLiteral("共 %1 份，%2 份现毛利率低于底线；勾选后可另存为新版次，不勾选不改任何报价")
          .arg(rows_.size())
          .arg(below));
}

void RecostWindow::SaveTicked() {
  std::vector<std::string> ids;
  for (int row = 0; row < table_->rowCount(); ++row) {
    const QTableWidgetItem* tick = table_->item(row, kTick);
    if (tick && tick->checkState() == Qt::Checked) {
      ids.push_back(rows_[static_cast<std::size_t>(row)].record.id);
    }
  }
  if (ids.empty()) {
    if (say) say(QStringLiteral("请先勾选要另存为新版次的报价。"));
    return;
  }
  const std::optional<prices::Day> day = DayOf(day_->date());
  if (!day) return;
  // A second click before the answer comes would record the same rows again. The function returned
  // by the job turns the button back on.
  save_->setEnabled(false);
  link_.Ask(
      this,
      [this, ids, day](ledger::Register* reg, const std::string& openError,
                       bool& failed) -> std::function<void()> {
        auto outcome = std::make_shared<SaveOutcome>();
        outcome->error = openError;
        std::optional<prices::PriceList> list;
        if (reg) list = reg->ReadPrices(outcome->error);
        // A register that did not open leaves `failed` false; only one that is there but gives no
        // price list sets it. Either way the loop is skipped and the message carries
        // outcome->error.
        failed = reg && !list;
        for (std::size_t i = 0; list && i < ids.size(); ++i) {
          std::string error;
          const auto revision = reg->Revision(ids[i], error);
          // An unreadable revision ends the run, while a quotation that cannot be priced or
          // recorded costs only itself. With A, B and C ticked and B refused by RecordSave, A and
          // C are still tried and B leaves a note with its reason.
          if (!revision) {
            outcome->notes.push_back(error);
            failed = true;
            break;
          }
          quotation::QuotationModel model;
          std::string reason;
          std::optional<ledger::Record> record;
          if (model.Open(revision->number, revision->fileText, reason)) {
            model.FillPrices(*list, *day);
            record = ledger::RecordOf(model, reason);
          }
          if (!record) {
            outcome->notes.push_back(revision->number + "：" + reason);
            continue;
          }
          // The model was opened from the revision's text, not from a file, so the path is carried
          // over from the revision.
          record->path = revision->path;
          const auto recorded =
              reg->RecordSave(*record, QUuid::createUuid().toString().toStdString(), error);
          if (!recorded) {
            outcome->notes.push_back(revision->number + "：" + error);
            continue;
          }
          ++outcome->recorded;
          // When the register returns a note of its own, it replaces the sentence about the new
          // revision; the row counts as recorded all the same.
          outcome->notes.push_back(recorded->number + "：" +
                                   (recorded->note.empty()
                                        ? "保存为第 " + std::to_string(recorded->revision) + " 版"
                                        : recorded->note));
        }
        return [this, outcome] {
          QStringList lines;
          if (!outcome->error.empty()) {
            lines << QStringLiteral("报价台账：%1").arg(QtText(outcome->error));
          }
          for (const std::string& note : outcome->notes) lines << QtText(note);
          // Prepended last, so the count stands above the error and the notes; it is shown even
          // when it is 0.
          lines.prepend(QStringLiteral("已另存 %1 份报价").arg(outcome->recorded));
          save_->setEnabled(!rows_.empty());
          if (say) say(lines.join(QLatin1Char('\n')));
          // Sent after `say` returns, so with the default message box the signal waits until the
          // user has closed it.
          emit saved(outcome->recorded);
        };
      });
}

}  // namespace kelvora::ui
