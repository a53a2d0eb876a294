#pragma once

// "客户报价单…": the offer of the quotation in four groups, each a page of
// its own reached by Alt and its letter — 客户 (the customer, the number,
// the date and the validity), 明细 (the sheet's product, the further lines,
// typed or taken from another quotation file, and the currency quoted),
// 条款 (the terms and the remarks) and 供方 (the sender, kept in the user's
// settings) — the language, and the two ways out: 导出 PDF… and 打印. An edit of the
// offer is a change of the quotation; a value that cannot be taken is said
// under the fields, and the offer keeps its last good value. Settings that
// cannot be read or kept are said once in a message box, and a sender not
// kept is said under the fields each time.

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "document/customer_quotation.h"
#include "document/settings_store.h"
#include "quotation/quotation_model.h"
#include "ui/printing.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace kelvora::ui {

class OfferDialog : public QDialog {
  Q_OBJECT

 public:
  // Prints one page through the window's print service, with its messages;
  // true when it was printed.
  using Printer = std::function<bool(const PageDrawer& draw)>;

  // The offer of `model`'s quotation, its figures at export or print.
  OfferDialog(quotation::QuotationModel& model, Printer print, QWidget* parent);

  // Fills the fields from the quotation's offer (a new one, numbered now,
  // if it has none) and the sender from the settings.
  void Prefill();

  // Asks where (报价单-NUMBER.pdf in the last folder) and writes the
  // document there. False, with the reason under the fields, when the
  // sheet has no right price or the write failed.
  bool ExportPdf();
  // The document on the default printer.
  bool PrintDocument();

  // What the dialog says under its fields: the last refusal or result.
  QString note() const;

 signals:
  // The customer's document was exported or printed: the quotation as it
  // is now was sent.
  void documentMade();

 public:
  // The save dialog, which tests replace: the path chosen, empty when
  // cancelled.
  using PdfChooser = std::function<QString(const QString& suggested)>;
  void setPdfChooser(PdfChooser chooser) { choosePdf_ = std::move(chooser); }

  // The open dialog of "从报价单添加…" and of the logo, which tests replace:
  // the file chosen, empty when cancelled.
  using FileChooser = std::function<QString()>;
  void setQuotationChooser(FileChooser chooser) { chooseQuotation_ = std::move(chooser); }
  void setLogoChooser(FileChooser chooser) { chooseLogo_ = std::move(chooser); }

  // Adds a typed line, its description to be typed; adds the quotation
  // file chosen as a line, said under the fields when it cannot be read;
  // moves the current line up or down; removes it.
  void AddLine();
  bool AddLineFromFile();
  void MoveLine(int by);
  void RemoveLine();

  // "报价单-20261225-1430.pdf", with every character a file name cannot hold
  // replaced by "-".
  static QString SuggestedName(const std::string& number);

 private:
  // The further lines into the table, the current one `current`.
  void ShowLines(int current);
  // A cell of the table, or the details of the current line, edited.
  void LineEdited(int row, int column);
  void LineDetailsEdited();
  void CurrentLineChanged();
  void SenderCodeEdited();
  // The offer as the fields hold it, or nothing with the reason.
  std::optional<quotation::Offer> EditedOffer(std::string& reason) const;
  document::Sender EditedSender() const;
  document::Language ChosenLanguage() const;
  void OfferEdited();
  // Keeps the sender as the fields hold it; false, said under the fields,
  // when it was not kept.
  bool KeepSender();
  // A message box, once, for the first failure of the settings.
  void TellSettingsFailure();
  void Say(const QString& text, bool refusal);
  // The content of the page, or nothing with the reason said.
  std::optional<document::Content> Content();

  document::SettingsStore settings_;
  quotation::QuotationModel& model_;
  Printer print_;
  PdfChooser choosePdf_;
  FileChooser chooseQuotation_;
  FileChooser chooseLogo_;
  // The offer's values, in key order, each in the one widget of its kind:
  // a line, several lines, the date, the currency quoted.
  std::array<QLineEdit*, quotation::kOfferKeys.size()> offerEdits_{};
  std::array<QPlainTextEdit*, quotation::kOfferKeys.size()> textEdits_{};
  QDateEdit* date_ = nullptr;
  QComboBox* quoted_ = nullptr;
  // The further lines as last taken, and the table that shows them.
  std::vector<quotation::OfferLine> lines_;
  QTableWidget* table_ = nullptr;
  QPlainTextEdit* lineDetails_ = nullptr;
  std::array<QLineEdit*, document::kSenderKeys.size()> senderEdits_{};
  QLabel* codeNote_ = nullptr;
  QComboBox* language_ = nullptr;
  QLabel* note_ = nullptr;
};

}  // namespace kelvora::ui
