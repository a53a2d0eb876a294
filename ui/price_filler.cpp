/*
 * Fills the quotation's unit prices from the register's price list, or from a CSV file the user
 * picks. With a link set, Fill asks it for the list, and the function its job returns does the
 * filling, turning to the file when the list is empty or was not read. Both ways end in the
 * model's FillPrices and a note of what it did. The signal done ends a run: before Fill returns
 * without a link, from the returned function with one.
 */
#include "ui/price_filler.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

#include "document/settings_store.h"
#include "look/message_box.h"
#include "prices/fill.h"
#include "quotation/price_file.h"
#include "quotation/qt_text.h"
#include "register/quotation_register.h"
#include "ui/register_link.h"

namespace kelvora::ui {
namespace {

QString ChooseWithDialog(QWidget* parent, const QString& suggested) {
  QFileDialog dialog(parent, QStringLiteral("按价格表填单价"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("价格表 (*.csv *.CSV)"), QStringLiteral("所有文件 (*)")});
  const QFileInfo info(suggested);
  if (suggested.isEmpty()) {
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  } else {
    // The remembered value is an absolute path, so it splits in two: /a/b.csv opens the dialog in
    // /a with b.csv selected.
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace

// The filler is a child of dialogParent and is deleted with it; the model is held by reference and
// must live as long. The dialogs and the day set here are defaults that the setters replace.
PriceFiller::PriceFiller(quotation::QuotationModel& model, QWidget* dialogParent,
                         std::function<void(const QString&)> note)
    : QObject(dialogParent),
      model_(model),
      dialogParent_(dialogParent),
      note_(std::move(note)),
      chooseFile_([dialogParent](const QString& s) { return ChooseWithDialog(dialogParent, s); }),
      ask_([dialogParent](const QString& question) {
        return look::Ask(dialogParent, question, {QStringLiteral("填单价"), QStringLiteral("取消")},
                         0, 1) == 0;
      }),
      today_([] { return QDate::currentDate(); }) {}

void PriceFiller::Report(const QString& error) {
  look::ShowMessage(dialogParent_, QMessageBox::Warning, error);
}

// The link is not owned. A null one leads back to the file, and an empty priceDay means today.
void PriceFiller::setRegister(RegisterLink* link, std::function<QDate()> priceDay) {
  link_ = link;
  priceDay_ = std::move(priceDay);
}

bool PriceFiller::Fill() {
  if (!link_) {
    const bool filled = FillFromFile({});
    emit done(filled);
    return filled;
  }
  // Taken before the job is asked for, so the prices and the note go by one date even if the
  // window's date changes meanwhile.
  const QDate date = priceDay_ ? priceDay_() : today_();
  link_->Ask(
      this,
      [this, date](ledger::Register* reg, const std::string& openError,
                   bool& failed) -> std::function<void()> {
        std::string error = openError;
        // The job and the function it returns share this one list, so copying either does not copy
        // the prices.
        auto list = std::make_shared<std::optional<prices::PriceList>>();
        if (reg) *list = reg->ReadPrices(error);
        // Set when a register was there but gave no list; without a register the reason is already
        // in openError.
        failed = reg && !*list;
        return [this, list, error, date] {
          bool filled = false;
          if (*list && !(*list)->empty()) {
            filled = FillFrom(
                **list, quotation::DayOf(date),
                QStringLiteral("按报价台账的价格表（%1）填单价：").arg(date.toString(Qt::ISODate)));
          } else {
            filled = FillFromFile(*list ? QStringLiteral("报价台账的价格表是空的，改用价格表文件。")
                                        : QStringLiteral("报价台账连不上（%1），改用价格表文件。")
                                              .arg(quotation::QtText(error)));
          }
          emit done(filled);
        };
      });
  return true;
}

bool PriceFiller::FillFrom(const prices::PriceList& list, prices::Day day, QString note) {
  const prices::FillReport report = model_.FillPrices(list, day);
  note += QString::fromStdString(prices::FillNote(report, day));
  note_(note);
  return !report.filled.empty();
}

// Goes by today_, also when it stands in for the register, whose prices go by priceDay_. False
// also covers a list that was read but filled no line.
bool PriceFiller::FillFromFile(const QString& why) {
  if (!why.isEmpty()) note_(why);  // said even when no file is then taken
  document::SettingsStore settings;
  const QString last = QString::fromStdString(settings.Text(kSettingsKey).value_or(""));
  const QString path = chooseFile_(last);
  if (path.isEmpty()) return false;

  prices::PriceImport read;
  std::string error;
  if (!quotation::ReadPriceFile(QDir::toNativeSeparators(path).toStdString(), read, error)) {
    Report(QString::fromStdString(error));
    return false;
  }
  const QString name = QFileInfo(path).fileName();
  if (read.list.empty()) {
    Report(read.refused.empty()
               ? QStringLiteral("价格表 %1 中没有单价。").arg(name)
               : QStringLiteral("价格表 %1 没有一行可以采用：\n%2")
                     .arg(name, QString::fromStdString(prices::RefusalsText(read.refused))));
    return false;
  }
  if (!read.refused.empty()) {
    const QString question =
        QStringLiteral("价格表 %1 有 %2 行未能采用：\n%3\n\n用其余 %4 行填单价吗？")
            .arg(name)
            .arg(read.refused.size())
            .arg(QString::fromStdString(prices::RefusalsText(read.refused)))
            .arg(read.list.size());
    if (!ask_(question)) return false;
  }

  const prices::Day day = quotation::DayOf(today_());
  const prices::FillReport report = model_.FillPrices(read.list, day);
  // The reason for using a file is repeated ahead of the result, so the last note still tells it.
  QString note = why;
  if (!note.isEmpty()) note += QLatin1Char('\n');
  note += QString::fromStdString(prices::FillNote(report, day));
  // The list is remembered for the next time; where the settings cannot
  // keep it, the note says so.
  if (!settings.SetText(kSettingsKey, QFileInfo(path).absoluteFilePath().toStdString())) {
    note += QStringLiteral("\n") + QString::fromStdString(settings.failure());
  }
  note_(note);
  return !report.filled.empty();
}

}  // namespace kelvora::ui
