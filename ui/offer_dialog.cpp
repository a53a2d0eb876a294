/*
 * Edits the customer offer of a quotation and turns it into a PDF or a print. The constructor
 * builds the fields from key tables, so one index links a key, its edit and its member; Prefill
 * then loads them from the model and the settings. An edit of the offer ends in OfferEdited, which
 * reads all fields again and gives the model the whole offer, or shows in the note why not. The
 * further lines live in lines_, and the table is only a view that ShowLines rebuilds. Content is
 * the common gate of ExportPdf and PrintDocument. Sender and language go to the settings, not to
 * the model.
 */
#include "ui/offer_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "document/amounts.h"
#include "look/message_box.h"
#include "quotation/qt_text.h"

namespace kelvora::ui {
namespace {

using quotation::OfferKey;
using quotation::OfferLine;
using quotation::QtText;

// An unknown name gives the size of the table, one past its end. The constructor uses the result
// as an index without a check, so each name in kGroups must also stand in kOfferKeys.
std::size_t KeyIndex(std::string_view name) {
  for (std::size_t i = 0; i < quotation::kOfferKeys.size(); ++i) {
    if (quotation::kOfferKeys[i].name == name) return i;
  }
  return quotation::kOfferKeys.size();
}

// The pages of the dialog and the offer's values on each, in their order.
struct Group {
  const char* caption;                   // with its letter for Alt
  std::array<std::string_view, 7> keys;  // an empty one ends the list
};
// The second group has to stay the lines' page: the constructor adds the table, the details and
// the line buttons to page and form 1. The first group fills all seven places, so an eighth key
// needs a larger array.
constexpr std::array<Group, 3> kGroups{{
    {"客户(&C)", {"customer", "contact", "address", "reference", "number", "date", "validDays"}},
    {"明细(&L)", {"product", "details", "unit", "quantity", "quoted"}},
    {"条款(&T)", {"leadTime", "payment", "delivery", "warranty", "remarks"}},
}};

// The captions of the currency quoted, in the order of kQuotedChoices.
constexpr std::array<const char*, quotation::kQuotedChoices.size()> kQuotedCaptions{
    "人民币和外币", "仅人民币", "仅外币"};

// The columns of the lines' table: a line's value each; the last two are
// shown, not typed.
struct LineColumn {
  std::string_view key;
  const char* caption;
  // False takes the editable flag from the column's cells in ShowLines and makes LineEdited ignore
  // their changes.
  bool typed;
};
// Some columns are addressed by number elsewhere: 0 stretches and is opened for typing by AddLine,
// and 4 is emptied by LineEdited. Moving a column means changing those too.
constexpr std::array<LineColumn, 6> kLineColumns{{
    {"description", "描述", true},
    {"unit", "单位", true},
    {"quantity", "数量", true},
    {"unitPrice", "含税单价（人民币）", true},
    {"foreignUnitPrice", "外币单价", false},
    {"source", "来自", false},
}};

// Incoterms 2020, offered as the start of a delivery term.
constexpr std::array<const char*, 11> kIncoterms{"EXW", "FCA", "CPT", "CIP", "DAP", "DPU",
                                                 "DDP", "FAS", "FOB", "CFR", "CIF"};

// Holds the position in kLanguages as a decimal number, so a new order of that table changes what
// a stored value means.
constexpr std::string_view kLanguageKey = "document/language";
constexpr std::string_view kFolderKey = "document/folder";

}  // namespace

// Only builds and connects; the values come with Prefill. The file questions are kept as
// functions, and an empty path from one of them means that the user cancelled.
OfferDialog::OfferDialog(quotation::QuotationModel& model, Printer print, QWidget* parent)
    : QDialog(parent), model_(model), print_(std::move(print)) {
  setWindowTitle(QStringLiteral("客户报价单"));
  choosePdf_ = [this](const QString& suggested) {
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出客户报价单"), suggested,
                                        QStringLiteral("PDF (*.pdf)"));
  };
  chooseQuotation_ = [this] {
    return QFileDialog::getOpenFileName(
        this, QStringLiteral("从报价单添加"), QString(),
        QStringLiteral("Kelvora 报价单 (*%1)").arg(QtText(quotation::kExtension)));
  };
  chooseLogo_ = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("选择标志"), QString(),
                                        QStringLiteral("图片 (*.png *.svg)"));
  };
  setMinimumWidth(720);  // the lines' six columns side by side
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("groups"));
  std::array<QFormLayout*, kGroups.size()> forms{};
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    auto* page = new QWidget(pages);
    forms[g] = new QFormLayout(page);
    pages->addTab(page, QString::fromUtf8(kGroups[g].caption));
  }
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    QWidget* page = pages->widget(static_cast<int>(g));
    for (const std::string_view name : kGroups[g].keys) {
      if (name.empty()) break;
      const std::size_t i = KeyIndex(name);
      const OfferKey& key = quotation::kOfferKeys[i];
      const QString objectName = QtText(key.name);
      QWidget* edit = nullptr;
      // There is one date_ and, below, one quoted_, so the table can have one key of each kind; a
      // second would replace the pointer to the first. The row is added here, hence the continue
      // past the common end.
      if (key.day) {
        // A day of the calendar, and 今天 to date the offer anew.
        auto* row = new QWidget(page);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        date_ = new QDateEdit(row);
        date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date_->setCalendarPopup(true);
        date_->setObjectName(objectName);
        auto* today = new QPushButton(QStringLiteral("今天"), row);
        today->setObjectName(QStringLiteral("today"));
        // Buttons in a dialog are auto-default unless told otherwise, and Enter in a field could
        // then press this one and change the date.
        today->setAutoDefault(false);
        rowLayout->addWidget(date_, 1);
        rowLayout->addWidget(today);
        connect(date_, &QDateEdit::dateChanged, this, &OfferDialog::OfferEdited);
        connect(today, &QPushButton::clicked, this,
                [this] { date_->setDate(QDate::currentDate()); });
        forms[g]->addRow(QtText(key.caption), row);
        continue;
      }
      if (!key.choices.empty()) {
        quoted_ = new QComboBox(page);
        for (const char* caption : kQuotedCaptions) quoted_->addItem(QString::fromUtf8(caption));
        // Connected after the items are in. The first item moves the index from -1 to 0, and that
        // signal would call OfferEdited while later fields do not exist yet.
        connect(quoted_, &QComboBox::currentIndexChanged, this, &OfferDialog::OfferEdited);
        edit = quoted_;
      } else if (key.lines) {
        // Only the slot of the edit made for this key is filled. Prefill and EditedOffer tell a
        // text of several lines from a single one by whether textEdits_[i] is set.
        textEdits_[i] = new QPlainTextEdit(page);
        textEdits_[i]->setTabChangesFocus(true);
        textEdits_[i]->setFixedHeight(60);
        connect(textEdits_[i], &QPlainTextEdit::textChanged, this, &OfferDialog::OfferEdited);
        edit = textEdits_[i];
      } else if (key.name == "delivery") {
        // A rule of Incoterms 2020 to begin with, then its named place; or
        // any text.
        auto* terms = new QComboBox(page);
        // Must come before lineEdit() below, which is null while the box is not editable.
        terms->setEditable(true);
        terms->setInsertPolicy(QComboBox::NoInsert);
        terms->addItem(QString());
        // The space lets the place be typed straight after the rule, as in "FOB Shanghai".
        for (const char* rule : kIncoterms) terms->addItem(QString::fromLatin1(rule) + u' ');
        // From here on the term is a plain line edit to the rest of the dialog, which reads and
        // fills it like the others. The line edit gets the key's object name below, so the box
        // takes one of its own.
        offerEdits_[i] = terms->lineEdit();
        terms->setObjectName(objectName + QStringLiteral("Rules"));
        edit = terms;
      } else {
        offerEdits_[i] = new QLineEdit(page);
        edit = offerEdits_[i];
      }
      if (offerEdits_[i]) {
        // The file's limit, not the line edit's own (32,767), which would
        // cut a longer text that the file holds.
        offerEdits_[i]->setMaxLength(kMaxFieldLength);
        offerEdits_[i]->setObjectName(objectName);
        connect(offerEdits_[i], &QLineEdit::textChanged, this, &OfferDialog::OfferEdited);
      } else {
        edit->setObjectName(objectName);
      }
      forms[g]->addRow(QtText(key.caption), edit);
    }
  }

  // The further lines, under the sheet's own product.
  QWidget* linesPage = pages->widget(1);
  table_ = new QTableWidget(0, static_cast<int>(kLineColumns.size()), linesPage);
  table_->setObjectName(QStringLiteral("lines"));
  QStringList captions;
  for (const LineColumn& c : kLineColumns) captions << QString::fromUtf8(c.caption);
  table_->setHorizontalHeaderLabels(captions);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setTabKeyNavigation(false);  // Tab leaves the table, arrows move in it
  // The description takes the room the figures leave.
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Set after the rule for all columns, which would otherwise override it.
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->setMinimumHeight(120);
  connect(table_, &QTableWidget::cellChanged, this, &OfferDialog::LineEdited);
  connect(table_, &QTableWidget::currentCellChanged, this, &OfferDialog::CurrentLineChanged);
  forms[1]->addRow(QStringLiteral("其他行"), table_);
  lineDetails_ = new QPlainTextEdit(linesPage);
  lineDetails_->setObjectName(QStringLiteral("lineDetails"));
  lineDetails_->setTabChangesFocus(true);
  lineDetails_->setFixedHeight(60);
  // Stays off until a line is current; CurrentLineChanged switches it.
  lineDetails_->setEnabled(false);
  connect(lineDetails_, &QPlainTextEdit::textChanged, this, &OfferDialog::LineDetailsEdited);
  forms[1]->addRow(QStringLiteral("所选行的技术参数"), lineDetails_);
  auto* lineButtons = new QHBoxLayout;
  const std::array<std::tuple<const char*, const char*, std::function<void()>>, 5> actions{{
      {"addLine", "添加行(&A)", [this] { AddLine(); }},
      {"addFromFile", "从报价单添加(&F)…", [this] { AddLineFromFile(); }},
      {"moveUp", "上移(&U)", [this] { MoveLine(-1); }},
      {"moveDown", "下移(&D)", [this] { MoveLine(1); }},
      {"removeLine", "删除行(&R)", [this] { RemoveLine(); }},
  }};
  for (const auto& [name, caption, act] : actions) {
    auto* button = new QPushButton(QString::fromUtf8(caption), linesPage);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, act);
    lineButtons->addWidget(button);
  }
  forms[1]->addRow(lineButtons);

  auto* senderPage = new QWidget(pages);
  auto* senderForm = new QFormLayout(senderPage);
  senderForm->addRow(new QLabel(QStringLiteral("保存在本机的设置中"), senderPage));
  for (std::size_t i = 0; i < document::kSenderKeys.size(); ++i) {
    const document::SenderKey& key = document::kSenderKeys[i];
    senderEdits_[i] = new QLineEdit(senderPage);
    senderEdits_[i]->setObjectName(QStringLiteral("sender.") + QtText(key.name));
    senderEdits_[i]->setMaxLength(kMaxFieldLength);
    // Kept as soon as one is entered, whatever happens to the dialog.
    connect(senderEdits_[i], &QLineEdit::editingFinished, this, &OfferDialog::KeepSender);
    QWidget* field = senderEdits_[i];
    if (key.member == &document::Sender::logo) {
      auto* row = new QWidget(senderPage);
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(0, 0, 0, 0);
      auto* choose = new QPushButton(QStringLiteral("选择…"), row);
      choose->setObjectName(QStringLiteral("chooseLogo"));
      choose->setAutoDefault(false);
      // The edit is captured by value, since the loop's index is gone when the button is clicked.
      connect(choose, &QPushButton::clicked, this, [this, edit = senderEdits_[i]] {
        const QString chosen = chooseLogo_();
        if (chosen.isEmpty()) return;
        edit->setText(QDir::toNativeSeparators(chosen));
        // Text set by code does not fire editingFinished, so the chosen logo has to be saved here.
        KeepSender();
      });
      senderEdits_[i]->setParent(row);
      rowLayout->addWidget(senderEdits_[i], 1);
      rowLayout->addWidget(choose);
      field = row;
    }
    senderForm->addRow(QtText(key.caption), field);
    if (key.member == &document::Sender::creditCode) {
      codeNote_ = new QLabel(senderPage);
      codeNote_->setObjectName(QStringLiteral("creditCodeNote"));
      codeNote_->setStyleSheet(QStringLiteral("color: #c00000"));
      codeNote_->setWordWrap(true);
      senderForm->addRow(QString(), codeNote_);
      // The code is checked at each change of its text, while saving waits until the field is left
      // or Enter is pressed.
      connect(senderEdits_[i], &QLineEdit::textChanged, this, &OfferDialog::SenderCodeEdited);
    }
  }
  pages->addTab(senderPage, QStringLiteral("供方(&S)"));
  layout->addWidget(pages);

  auto* languageForm = new QFormLayout;
  language_ = new QComboBox(this);
  language_->setObjectName(QStringLiteral("language"));
  for (const document::LanguageName& language : document::kLanguages) {
    language_->addItem(QtText(language.caption));
  }
  languageForm->addRow(QStringLiteral("语言(&G)"), language_);
  layout->addLayout(languageForm);

  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("note"));
  note_->setWordWrap(true);
  layout->addWidget(note_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* exportButton =
      buttons->addButton(QStringLiteral("导出 PDF(&E)…"), QDialogButtonBox::ActionRole);
  exportButton->setObjectName(QStringLiteral("exportPdf"));
  QPushButton* printButton =
      buttons->addButton(QStringLiteral("打印(&P)"), QDialogButtonBox::ActionRole);
  printButton->setObjectName(QStringLiteral("print"));
  QPushButton* closeButton =
      buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  // Enter ends an edit of a line's cell and presses no button.
  for (QPushButton* button : {exportButton, printButton, closeButton})
    button->setAutoDefault(false);
  connect(exportButton, &QPushButton::clicked, this, &OfferDialog::ExportPdf);
  connect(printButton, &QPushButton::clicked, this, &OfferDialog::PrintDocument);
  // Closing takes nothing back: each accepted edit is in the model already.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The sender and the language are kept however the dialog is left.
  connect(this, &QDialog::finished, this, [this] {
    settings_.WriteSender(EditedSender());
    // Written only here, when the dialog ends; a change of language alone saves nothing before
    // that.
    settings_.SetText(kLanguageKey, std::to_string(language_->currentIndex()));
    TellSettingsFailure();
  });
}

// Fills the fields without changing the model. A quotation without an offer shows a new one, which
// enters the model with the first accepted edit or when Content runs.
void OfferDialog::Prefill() {
  const quotation::Offer offer =
      model_.offer() ? *model_.offer() : quotation::NewOffer(QDateTime::currentDateTime());
  // What the dialog fills in is no edit of the offer.
  for (std::size_t i = 0; i < quotation::kOfferKeys.size(); ++i) {
    const OfferKey& key = quotation::kOfferKeys[i];
    const std::string& value = offer.*key.member;
    if (key.day) {
      const QSignalBlocker quiet(date_);
      const QDate day = quotation::DayOf(value);
      // A stored day that cannot be read is shown as the current date, since the date edit has no
      // empty state.
      date_->setDate(day.isValid() ? day : QDate::currentDate());
    } else if (!key.choices.empty()) {
      const QSignalBlocker quiet(quoted_);
      const auto at = std::find(key.choices.begin(), key.choices.end(), value);
      // A value that is not among the choices selects the first. The position found serves as the
      // index of the box, so kQuotedCaptions has to keep the order of the choices.
      quoted_->setCurrentIndex(
          at == key.choices.end() ? 0 : static_cast<int>(at - key.choices.begin()));
    } else if (textEdits_[i]) {
      const QSignalBlocker quiet(textEdits_[i]);
      textEdits_[i]->setPlainText(QtText(value));
    } else {
      const QSignalBlocker quiet(offerEdits_[i]);
      offerEdits_[i]->setText(QtText(value));
    }
  }
  lines_ = offer.lines;
  // -1 stands for no current line, which leaves the details empty and disabled.
  ShowLines(lines_.empty() ? -1 : 0);
  const document::Sender sender = settings_.ReadSender();
  for (std::size_t i = 0; i < document::kSenderKeys.size(); ++i) {
    senderEdits_[i]->setText(QtText(sender.*document::kSenderKeys[i].member));
  }
  const QString language = QtText(settings_.Text(kLanguageKey).value_or("0"));
  // Text that is no number gives 0, and a number out of range is brought to the nearest end: with
  // two languages, a stored 9 would select index 1.
  language_->setCurrentIndex(std::clamp(language.toInt(), 0, language_->count() - 1));
  note_->clear();
  // Called directly because setText fires no textChanged when the text stays the same, as with a
  // code that is empty before and after.
  SenderCodeEdited();
  TellSettingsFailure();
}

// Rebuilds the whole table from lines_ and makes row `current` the current one. Callers change
// lines_ first and call OfferEdited themselves, since this sends nothing to the model.
void OfferDialog::ShowLines(int current) {
  {
    // Without this each cell filled in would come back through LineEdited as if the user had typed
    // it. The block ends before CurrentLineChanged.
    const QSignalBlocker quiet(table_);
    table_->setRowCount(static_cast<int>(lines_.size()));
    for (std::size_t r = 0; r < lines_.size(); ++r) {
      for (std::size_t c = 0; c < kLineColumns.size(); ++c) {
        const LineColumn& column = kLineColumns[c];
        // The result of LineKeyNamed is followed unchecked, so each key in kLineColumns must name
        // a line's value. The table takes ownership of the item and deletes the one it replaces.
        auto* item =
            new QTableWidgetItem(QtText(lines_[r].*quotation::LineKeyNamed(column.key)->member));
        if (!column.typed) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
      }
    }
    table_->setCurrentCell(current, current < 0 ? -1 : 0);
  }
  // The table's own signal was blocked above, so the details are brought up to date by hand.
  CurrentLineChanged();
}

void OfferDialog::CurrentLineChanged() {
  const int row = table_->currentRow();
  const bool any = row >= 0 && static_cast<std::size_t>(row) < lines_.size();
  // Showing another line's details is no edit; unblocked, the new text would go through
  // LineDetailsEdited to the model.
  const QSignalBlocker quiet(lineDetails_);
  lineDetails_->setEnabled(any);
  lineDetails_->setPlainText(any ? QtText(lines_[static_cast<std::size_t>(row)].details)
                                 : QString());
}

// Takes one typed cell into lines_ and then passes on the whole offer. On a refusal it returns
// before OfferEdited, which could clear the message; the cell keeps the typed text.
void OfferDialog::LineEdited(int row, int column) {
  if (row < 0 || static_cast<std::size_t>(row) >= lines_.size()) return;
  const LineColumn& c = kLineColumns[static_cast<std::size_t>(column)];
  if (!c.typed) return;
  OfferLine& line = lines_[static_cast<std::size_t>(row)];
  const std::string text = table_->item(row, column)->text().toStdString();
  // Copied before SetLineText writes, to tell a new price from a cell that was only confirmed.
  const std::string before = line.unitPrice;
  std::string reason;
  if (!quotation::SetLineText(line, c.key, text, reason)) {
    Say(QStringLiteral("未采用：") +
            QtText(quotation::LineRefusal(static_cast<std::size_t>(row), reason)),
        true);
    return;
  }
  // A price typed over a file's is the user's: its foreign price is then
  // the sheet's conversion of it.
  if (c.key == "unitPrice" && line.unitPrice != before && !line.foreignUnitPrice.empty()) {
    line.foreignUnitPrice.clear();
    line.currency.clear();
    // The emptied cell is a consequence of this edit, not a second one.
    const QSignalBlocker quiet(table_);
    table_->item(row, 4)->setText(QString());
  }
  OfferEdited();
}

// Runs at each change of the text and writes to the table's current line, so the details box and
// the current row have to agree; CurrentLineChanged sees to that.
void OfferDialog::LineDetailsEdited() {
  const int row = table_->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= lines_.size()) return;
  std::string reason;
  if (!quotation::SetLineText(lines_[static_cast<std::size_t>(row)], "details",
                              lineDetails_->toPlainText().toStdString(), reason)) {
    Say(QStringLiteral("未采用：") +
            QtText(quotation::LineRefusal(static_cast<std::size_t>(row), reason)),
        true);
    return;
  }
  OfferEdited();
}

void OfferDialog::AddLine() {
  if (lines_.size() >= quotation::kMaxOfferLines) {
    Say(QStringLiteral("最多 %1 行").arg(quotation::kMaxOfferLines), true);
    return;
  }
  OfferLine line;
  line.unitPrice = "0";  // a number, which the document refuses until it is typed
  lines_.push_back(std::move(line));
  const int row = static_cast<int>(lines_.size()) - 1;
  // Rebuilds the table first, because the item opened for typing below has to be the one made
  // here. A later rebuild would replace it under the editor.
  ShowLines(row);
  OfferEdited();
  table_->setFocus();
  table_->editItem(table_->item(row, 0));
}

// Returns true only once a line was added. A full list, a cancelled question and a file that gives
// no line all return false and leave lines_ as it was. The limit is tested first, so that no file
// is asked for in vain.
bool OfferDialog::AddLineFromFile() {
  if (lines_.size() >= quotation::kMaxOfferLines) {
    Say(QStringLiteral("最多 %1 行").arg(quotation::kMaxOfferLines), true);
    return false;
  }
  const QString path = chooseQuotation_();
  if (path.isEmpty()) return false;
  OfferLine line;
  std::string error;
  if (!quotation::LineOfFile(QDir::toNativeSeparators(path).toStdString(), line, error)) {
    Say(QtText(error), true);
    return false;
  }
  lines_.push_back(std::move(line));
  ShowLines(static_cast<int>(lines_.size()) - 1);
  OfferEdited();
  return true;
}

void OfferDialog::MoveLine(int by) {
  const int row = table_->currentRow();
  const int to = row + by;
  // Also stops at both ends: of three lines, row 0 moved up gives -1 and row 2 moved down gives 3,
  // and neither moves. With no current line nothing happens.
  if (row < 0 || to < 0 || static_cast<std::size_t>(to) >= lines_.size()) return;
  std::swap(lines_[static_cast<std::size_t>(row)], lines_[static_cast<std::size_t>(to)]);
  // The moved line stays current, so that repeated clicks carry it further.
  ShowLines(to);
  OfferEdited();
}

void OfferDialog::RemoveLine() {
  const int row = table_->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= lines_.size()) return;
  lines_.erase(lines_.begin() + row);
  // The line that moves up into the gap becomes current, or the new last one: removing row 2 of
  // three gives min(2, 1) = 1, and removing the only line gives -1, no current line.
  ShowLines(std::min(row, static_cast<int>(lines_.size()) - 1));
  OfferEdited();
}

// Finds the field by its member rather than by a position, so the order of kSenderKeys is free.
// The spaces around the code are dropped for the check only; EditedSender passes the text on as
// typed.
void OfferDialog::SenderCodeEdited() {
  for (std::size_t i = 0; i < document::kSenderKeys.size(); ++i) {
    if (document::kSenderKeys[i].member != &document::Sender::creditCode) continue;
    // Said, never refused: the seller may know better than the check.
    codeNote_->setText(
        QtText(document::CreditCodeProblem(senderEdits_[i]->text().trimmed().toStdString())));
  }
}

// Writes all sender fields, not just the one that was left. A failure appears in the note, and
// through TellSettingsFailure also in a box if the settings have a notice to give.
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
    // By then the dialog may have been closed, as its finished signal leads here too; the box then
    // belongs to the parent. If the dialog is deleted first, the timer does not fire.
    look::ShowMessage(isVisible() ? this : parentWidget(), QMessageBox::Warning, text);
  });
}

// Builds a new offer from the fields and leaves the model alone. The first value refused ends it,
// with the cause in `reason` and no offer returned.
std::optional<quotation::Offer> OfferDialog::EditedOffer(std::string& reason) const {
  quotation::Offer offer;
  for (std::size_t i = 0; i < quotation::kOfferKeys.size(); ++i) {
    const OfferKey& key = quotation::kOfferKeys[i];
    // The kinds are told apart in the order used by the constructor and Prefill; a new kind of
    // field has to be added in all three. A box with no selection has index -1 and is read as the
    // first choice.
    const std::string text =
        key.day ? date_->date().toString(Qt::ISODate).toStdString()
        : !key.choices.empty()
            ? std::string(
                  key.choices[static_cast<std::size_t>(std::max(0, quoted_->currentIndex()))])
        : textEdits_[i] ? textEdits_[i]->toPlainText().toStdString()
                        : offerEdits_[i]->text().toStdString();
    if (!quotation::SetOfferText(offer, key.name, text, reason)) return std::nullopt;
  }
  // Taken from lines_, not from the table, so a cell whose text was refused does not enter as
  // shown there.
  offer.lines = lines_;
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
  // Relies on the box having been filled from kLanguages in the same order; no selection gives the
  // first language.
  return document::kLanguages[static_cast<std::size_t>(std::max(0, language_->currentIndex()))]
      .language;
}

// All or nothing: while one field is refused, the model keeps the last accepted offer and edits of
// other fields do not reach it either. The first edit after the correction passes on everything.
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
  // An empty style sheet takes back the red of an earlier refusal, since one label shows both
  // kinds of message.
  note_->setStyleSheet(refusal ? QStringLiteral("color: #c00000") : QString());
  note_->setText(text);
}

QString OfferDialog::note() const {
  return note_->text();
}

QString OfferDialog::SuggestedName(const std::string& number) {
  QString name = QStringLiteral("报价单-") + QtText(number);
  for (QChar& c : name) {
    // Control characters and those that Windows forbids in file names become hyphens, path
    // separators included: the number "A/7:2" gives 报价单-A-7-2.pdf.
    if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c)) c = QLatin1Char('-');
  }
  return name + QStringLiteral(".pdf");
}

// Checks and gathers what the document needs, or says why it cannot be made and returns nothing. A
// sender that could not be saved is reported but does not stop the document.
std::optional<document::Content> OfferDialog::Content() {
  std::string reason;
  const auto offer = EditedOffer(reason);
  if (!offer) {
    Say(QStringLiteral("不能制作报价单：") + QtText(reason), true);
    return std::nullopt;
  }
  // A new offer that Prefill showed and nobody edited enters the model here. It stays there even
  // if ContentOf then refuses.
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
  // The folder of the last export is used while it still exists, else the quotation file's own,
  // else the user's documents folder when the quotation has no file.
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
  // Read before the folder is written to the same settings, so that it tells of the sender that
  // Content has just saved.
  const bool senderKept = settings_.failure().empty();
  // Remembered only after the PDF was written, so a cancelled or failed export leaves the old
  // folder in place.
  settings_.SetText(kFolderKey, QFileInfo(path).absolutePath().toStdString());
  QString said = QStringLiteral("已导出：") + QDir::toNativeSeparators(path);
  // The message of success replaces the one KeepSender left in the note, so the failure is
  // repeated here and keeps the text red.
  if (!senderKept) said += QStringLiteral("\n发件方未保存");
  Say(said, !senderKept);
  TellSettingsFailure();
  emit documentMade();
  return true;
}

bool OfferDialog::PrintDocument() {
  const auto content = Content();
  if (!content) return false;
  // Asked before the printer is involved, so that content which cannot be drawn prints nothing.
  if (const std::string missing = document::Undrawable(*content); !missing.empty()) {
    Say(QStringLiteral("不能制作报价单：") + QtText(missing), true);
    return false;
  }
  const document::Content page = *content;
  // The painting function carries its own copy of the content and needs nothing of the dialog. If
  // print_ returns false, nothing more is said here and documentMade is not sent.
  if (!print_([page](QPainter& painter, const QRectF& area) {
        document::Paint(painter, page, area);
      })) {
    return false;
  }
  emit documentMade();
  return true;
}

}  // namespace kelvora::ui
