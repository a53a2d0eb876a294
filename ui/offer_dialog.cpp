#include "ui/offer_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "look/message_box.h"
#include "quotation/qt_text.h"

namespace kelvora::ui {
namespace {

using quotation::QtText;

// The one value of several lines, the remarks; every other is one line.
constexpr std::size_t LinesKey() {
  for (std::size_t i = 0; i < quotation::kOfferKeys.size(); ++i) {
    if (quotation::kOfferKeys[i].lines) return i;
  }
  return quotation::kOfferKeys.size();
}
constexpr std::size_t kRemarks = LinesKey();
static_assert(kRemarks < quotation::kOfferKeys.size());

// The one day, the offer's date.
constexpr std::size_t DayKey() {
  for (std::size_t i = 0; i < quotation::kOfferKeys.size(); ++i) {
    if (quotation::kOfferKeys[i].day) return i;
  }
  return quotation::kOfferKeys.size();
}
constexpr std::size_t kDate = DayKey();
static_assert(kDate < quotation::kOfferKeys.size());

constexpr std::string_view kLanguageKey = "document/language";
constexpr std::string_view kFolderKey = "document/folder";

}  // namespace

OfferDialog::OfferDialog(quotation::QuotationModel& model, Printer print, QWidget* parent)
    : QDialog(parent), model_(model), print_(std::move(print)) {
  setWindowTitle(QStringLiteral("客户报价单"));
  choosePdf_ = [this](const QString& suggested) {
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出客户报价单"), suggested,
                                        QStringLiteral("PDF (*.pdf)"));
  };
  auto* layout = new QVBoxLayout(this);
  auto* offerBox = new QGroupBox(QStringLiteral("报价"), this);
  auto* offerForm = new QFormLayout(offerBox);
  for (std::size_t i = 0; i < quotation::kOfferKeys.size(); ++i) {
    const QString name = QtText(quotation::kOfferKeys[i].name);
    QWidget* edit = nullptr;
    if (i == kDate) {
      // A day of the calendar, and 今天 to date the offer anew.
      auto* row = new QWidget(offerBox);
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(0, 0, 0, 0);
      date_ = new QDateEdit(row);
      date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      date_->setCalendarPopup(true);
      date_->setObjectName(name);
      auto* today = new QPushButton(QStringLiteral("今天"), row);
      today->setObjectName(QStringLiteral("today"));
      today->setAutoDefault(false);
      rowLayout->addWidget(date_, 1);
      rowLayout->addWidget(today);
      connect(date_, &QDateEdit::dateChanged, this, &OfferDialog::OfferEdited);
      connect(today, &QPushButton::clicked, this, [this] { date_->setDate(QDate::currentDate()); });
      offerForm->addRow(QtText(quotation::kOfferKeys[i].caption), row);
      continue;
    }
    if (i == kRemarks) {
      remarks_ = new QPlainTextEdit(offerBox);
      remarks_->setTabChangesFocus(true);
      remarks_->setFixedHeight(72);
      connect(remarks_, &QPlainTextEdit::textChanged, this, &OfferDialog::OfferEdited);
      edit = remarks_;
    } else {
      offerEdits_[i] = new QLineEdit(offerBox);
      // The file's limit, not the line edit's own (32,767), which would cut
      // a longer text that the file holds.
      offerEdits_[i]->setMaxLength(kMaxFieldLength);
      connect(offerEdits_[i], &QLineEdit::textChanged, this, &OfferDialog::OfferEdited);
      edit = offerEdits_[i];
    }
    edit->setObjectName(name);
    offerForm->addRow(QtText(quotation::kOfferKeys[i].caption), edit);
  }
  layout->addWidget(offerBox);

  auto* senderBox = new QGroupBox(QStringLiteral("发件方（保存在本机的设置中）"), this);
  auto* senderForm = new QFormLayout(senderBox);
  for (std::size_t i = 0; i < document::kSenderKeys.size(); ++i) {
    senderEdits_[i] = new QLineEdit(senderBox);
    senderEdits_[i]->setObjectName(QStringLiteral("sender.") +
                                   QtText(document::kSenderKeys[i].name));
    senderEdits_[i]->setMaxLength(kMaxFieldLength);
    // Kept as soon as one is entered, whatever happens to the dialog.
    connect(senderEdits_[i], &QLineEdit::editingFinished, this, &OfferDialog::KeepSender);
    senderForm->addRow(QtText(document::kSenderKeys[i].caption), senderEdits_[i]);
  }
  layout->addWidget(senderBox);

  auto* languageForm = new QFormLayout;
  language_ = new QComboBox(this);
  language_->setObjectName(QStringLiteral("language"));
  for (const document::LanguageName& language : document::kLanguages) {
    language_->addItem(QtText(language.caption));
  }
  languageForm->addRow(QStringLiteral("语言"), language_);
  layout->addLayout(languageForm);

  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("note"));
  note_->setWordWrap(true);
  layout->addWidget(note_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* exportButton =
      buttons->addButton(QStringLiteral("导出 PDF…"), QDialogButtonBox::ActionRole);
  exportButton->setObjectName(QStringLiteral("exportPdf"));
  QPushButton* printButton =
      buttons->addButton(QStringLiteral("打印"), QDialogButtonBox::ActionRole);
  printButton->setObjectName(QStringLiteral("print"));
  buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  connect(exportButton, &QPushButton::clicked, this, &OfferDialog::ExportPdf);
  connect(printButton, &QPushButton::clicked, this, &OfferDialog::PrintDocument);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The sender and the language are kept however the dialog is left.
  connect(this, &QDialog::finished, this, [this] {
    settings_.WriteSender(EditedSender());
    settings_.SetText(kLanguageKey, std::to_string(language_->currentIndex()));
    TellSettingsFailure();
  });
}

void OfferDialog::Prefill() {
  const quotation::Offer offer =
      model_.offer() ? *model_.offer() : quotation::NewOffer(QDateTime::currentDateTime());
  // What the dialog fills in is no edit of the offer.
  for (std::size_t i = 0; i < quotation::kOfferKeys.size(); ++i) {
    const QString text = QtText(offer.*quotation::kOfferKeys[i].member);
    if (i == kDate) {
      const QSignalBlocker quiet(date_);
      const QDate day = quotation::DayOf(offer.*quotation::kOfferKeys[i].member);
      date_->setDate(day.isValid() ? day : QDate::currentDate());
    } else if (i == kRemarks) {
      const QSignalBlocker quiet(remarks_);
      remarks_->setPlainText(text);
    } else {
      const QSignalBlocker quiet(offerEdits_[i]);
      offerEdits_[i]->setText(text);
    }
  }
  const document::Sender sender = settings_.ReadSender();
  for (std::size_t i = 0; i < document::kSenderKeys.size(); ++i) {
    senderEdits_[i]->setText(QtText(sender.*document::kSenderKeys[i].member));
  }
  const QString language = QtText(settings_.Text(kLanguageKey).value_or("0"));
  language_->setCurrentIndex(std::clamp(language.toInt(), 0, language_->count() - 1));
  note_->clear();
  TellSettingsFailure();
}

bool OfferDialog::KeepSender() {
  if (settings_.WriteSender(EditedSender())) return true;
  Say(QStringLiteral("发件方未保存（") + QtText(settings_.failure()) + QStringLiteral("）"), true);
  TellSettingsFailure();
  return false;
}

void OfferDialog::TellSettingsFailure() {
  const std::string notice = settings_.TakeNotice();
  if (notice.empty()) return;
  // After the event at hand, so that the box never stands in the way of the
  // dialog being shown or of the edit being finished.
  QTimer::singleShot(0, this, [this, text = QtText(notice)] {
    look::ShowMessage(isVisible() ? this : parentWidget(), QMessageBox::Warning, text);
  });
}

std::optional<quotation::Offer> OfferDialog::EditedOffer(std::string& reason) const {
  quotation::Offer offer;
  for (std::size_t i = 0; i < quotation::kOfferKeys.size(); ++i) {
    const QString text = i == kDate      ? date_->date().toString(Qt::ISODate)
                         : i == kRemarks ? remarks_->toPlainText()
                                         : offerEdits_[i]->text();
    if (!quotation::SetOfferText(offer, quotation::kOfferKeys[i].name, text.toStdString(),
                                 reason)) {
      return std::nullopt;
    }
  }
  return offer;
}

document::Sender OfferDialog::EditedSender() const {
  document::Sender sender;
  for (std::size_t i = 0; i < document::kSenderKeys.size(); ++i) {
    sender.*document::kSenderKeys[i].member = senderEdits_[i]->text().toStdString();
  }
  return sender;
}

document::Language OfferDialog::ChosenLanguage() const {
  return document::kLanguages[static_cast<std::size_t>(std::max(0, language_->currentIndex()))]
      .language;
}

void OfferDialog::OfferEdited() {
  std::string reason;
  if (const auto offer = EditedOffer(reason)) {
    model_.SetOffer(*offer);
    note_->clear();
  } else {
    Say(QStringLiteral("未采用：") + QtText(reason), true);
  }
}

void OfferDialog::Say(const QString& text, bool refusal) {
  note_->setStyleSheet(refusal ? QStringLiteral("color: #c00000") : QString());
  note_->setText(text);
}

QString OfferDialog::note() const {
  return note_->text();
}

QString OfferDialog::SuggestedName(const std::string& number) {
  QString name = QStringLiteral("报价单-") + QtText(number);
  for (QChar& c : name) {
    if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c)) c = QLatin1Char('-');
  }
  return name + QStringLiteral(".pdf");
}

std::optional<document::Content> OfferDialog::Content() {
  std::string reason;
  const auto offer = EditedOffer(reason);
  if (!offer) {
    Say(QStringLiteral("不能制作报价单：") + QtText(reason), true);
    return std::nullopt;
  }
  model_.SetOffer(*offer);
  const document::Sender sender = EditedSender();
  auto content = document::ContentOf(model_.sheet(), *offer, sender, ChosenLanguage(),
                                     QDate::currentDate(), reason);
  if (!content) {
    Say(QStringLiteral("不能制作报价单：") + QtText(reason), true);
  } else {
    KeepSender();
  }
  return content;
}

bool OfferDialog::ExportPdf() {
  const auto content = Content();
  if (!content) return false;
  QString folder = QtText(settings_.Text(kFolderKey).value_or(""));
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = !model_.HasFile() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : QFileInfo(QString::fromStdString(model_.file())).absolutePath();
  }
  const QString path = choosePdf_(QDir(folder).filePath(SuggestedName(content->offer.number)));
  if (path.isEmpty()) return false;
  std::string error;
  if (!document::WritePdf(QDir::toNativeSeparators(path).toStdString(), *content, error)) {
    Say(QtText(error), true);
    return false;
  }
  const bool senderKept = settings_.failure().empty();
  settings_.SetText(kFolderKey, QFileInfo(path).absolutePath().toStdString());
  QString said = QStringLiteral("已导出：") + QDir::toNativeSeparators(path);
  if (!senderKept) said += QStringLiteral("\n发件方未保存");
  Say(said, !senderKept);
  TellSettingsFailure();
  emit documentMade();
  return true;
}

bool OfferDialog::PrintDocument() {
  const auto content = Content();
  if (!content) return false;
  const document::Content page = *content;
  if (!print_([page](QPainter& painter, const QRectF& area) {
        document::Paint(painter, page, area);
      })) {
    return false;
  }
  emit documentMade();
  return true;
}

}  // namespace kelvora::ui
