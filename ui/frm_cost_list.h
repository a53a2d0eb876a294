#pragma once

// FrmCostList: the main window, and the program's start-up object.
//
// It shows the quotation of its QuotationModel: every field of the sheet is
// a text box (Combo1 an editable combo box) named by its control name, built
// from the layout tables (window_layout.h). The binding is two-way and
// synchronous:
//   a user's edit (textEdited) -> QuotationModel::SetText -> the sheet's cascade;
//   every text the sheet assigns -> FieldTextChanged -> the widget, at once;
//   a choice from Combo1's list -> QuotationModel::ChooseComboEntry (Click);
//   panels and step errors -> the status bar panels and the error marks;
//   the model's file and modified state -> the title and its mark.
// The keyboard flow (Tab order, Enter chain, select on focus) is in
// entry_flow.h, the error marks in error_mark.h. Besides the menu bar's
// three commands, the window's actions are the quotation file commands
// (Ctrl+S, Ctrl+Shift+S, Ctrl+O), carried out by its QuotationKeeper, and
// 客户报价单… (Ctrl+E), the OfferDialog, and 按价格表填单价 (Ctrl+Shift+P),
// its PriceFiller. While the quotation has unsaved
// changes its RecoveryCopy keeps a copy of it for after a crash.

#include <QMainWindow>
#include <QPointF>
#include <QSizeF>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "quotation/quotation_model.h"
#include "sheet/cost_sheet.h"
#include "ui/error_mark.h"
#include "ui/field_edit.h"
#include "ui/field_widgets.h"
#include "ui/window_layout.h"

class QAction;
class QPainter;
class QRectF;
class QLabel;

namespace kelvora::about {
class AboutBox;
}

namespace kelvora::ui {

class PrintService;
class RegisterLink;
class OfferDialog;
class PriceFiller;
class QuotationKeeper;
class RecoveryCopy;

// The window's outer top-left corner, in twips, that centres the client area
// on the screen: each coordinate is (screen − client) / 2 in single
// precision. The frame and the menu bar are not counted.
// Example: screen 15360 x 11520, client 5415 x 7575 -> (4972.5, 1972.5).
QPointF CentredOrigin(QSizeF screenTwips, QSizeF clientTwips);

// The window's top-left corner `origin` moved, where it lies outside
// `available` (the screen less its panels), to the nearest point inside, so
// that the menu bar and the first fields stay within reach; a corner inside
// stays where it is.
// Example: (-246, 100) in (0, 24, 1280 x 1000) -> (0, 100).
QPoint KeptOnScreen(QPoint origin, const QRect& available);

class FrmCostList : public QMainWindow, private SheetObserver {
  Q_OBJECT

 public:
  explicit FrmCostList(QWidget* parent = nullptr);
  ~FrmCostList() override;

  // The quotation the window edits, which everything that asks about it
  // asks: its texts, its offer, its file and whether it is saved.
  quotation::QuotationModel& model() { return model_; }
  const CostSheet& sheet() const { return model_.sheet(); }

  // The Load step: centre the window on its screen by the client size, and
  // write today's date into LbDate. Runs once, while the window is hidden.
  void Load();

  // Shows the window in front and active, with the focus in TxtWireType, so
  // that the user can type at once. A tool window is shown inactive on
  // Windows unless it asks to be activated.
  void Open();

  // "打印": the client area as it looks now onto one page of the default
  // printer, one job, no dialog. When nothing is printed, a message box
  // says why; nothing else changes. The window answers its events while
  // the print is under way; a second 打印 meanwhile is refused with
  // PrintUnderWayNote beside the menu bar.
  void Print();
  static QString PrintUnderWayNote();
  // One page drawn by `draw` printed as Print prints the window.
  // True when it was printed.
  bool PrintPage(const std::function<void(QPainter&, const QRectF&)>& draw);

  // "客户报价单…" (Ctrl+E): the dialog of the offer and the customer's
  // document, prefilled from the quotation each time it is shown.
  void ShowOfferDialog();
  OfferDialog& offerDialog();

  // "按价格表填单价" (Ctrl+Shift+P): the unit prices from a price list.
  PriceFiller& priceFiller() { return *priceFiller_; }

  // Saving and opening quotation files.
  QuotationKeeper& quotationKeeper() { return *keeper_; }
  // The copy of the unsaved sheet that a crash would leave.
  RecoveryCopy& recoveryCopy() { return *recovery_; }
  // The sheet holds nothing yet: it belongs to no file and differs in
  // nothing from a new sheet.
  bool HoldsNothing() const;

  // identity::kWindowTitle: the title of a sheet without a file. Once the
  // sheet belongs to a file: "FILE-NAME - " and that title,
  // with the platform's mark of unsaved changes.
  static QString AppTitle();

  // "关于": the one about box of the run, made at its first use; the
  // window's own unless it is given the run's (MainWindows).
  about::AboutBox& aboutBox();
  void setAboutBoxSource(std::function<about::AboutBox&()> source) {
    aboutBoxSource_ = std::move(source);
  }

  // Where Print sends its page; the machine's print system unless a test
  // says.
  void setPrintService(std::unique_ptr<PrintService> service);

  // The program's quotation register: each save of a quotation that has an
  // offer is recorded there, and each customer's document made of it
  // marks it sent. None: nothing is recorded.
  void setRegisterLink(RegisterLink* link);

  // A note under the menu bar, which goes by itself after a while: what a
  // command did or why it did not, what the register did, what is due. The
  // last one stays readable here.
  void ShowNote(const QString& text);
  const QString& lastNote() const { return note_; }
  static constexpr int kNoteMilliseconds = 10000;

 signals:
  // 报价台账… (Ctrl+L): the register's window is asked for.
  void registerRequested();
  // 价格表… (Ctrl+Shift+L): the price list's window is asked for.
  void pricesRequested();

 public:
 private:
  void BuildMenuBar();
  // Save, Save As and Open: actions of the window, on their keys.
  void BuildFileActions();
  void BindFields();
  ErrorMark& MarkOf(std::optional<Field> target);

  void closeEvent(QCloseEvent* event) override;
  void ShowFileInTitle();
  void ShowUnsavedMark();

  void FieldTextChanged(Field f) override;
  void PanelTextChanged(int panel) override;
  void StepErrorChanged(Step s) override;

  quotation::QuotationModel model_;
  std::unique_ptr<about::AboutBox> aboutBox_;
  std::function<about::AboutBox&()> aboutBoxSource_;
  std::unique_ptr<PrintService> printService_;  // made at the first print
  bool printing_ = false;
  ClientArea area_;
  QAction* print_ = nullptr;
  QAction* close_ = nullptr;
  QAction* about_ = nullptr;
  ErrorMark statusMark_;
  MarkBoard marks_;
  QuotationKeeper* keeper_ = nullptr;
  RecoveryCopy* recovery_ = nullptr;
  OfferDialog* offerDialog_ = nullptr;  // made at its first use
  RegisterLink* register_ = nullptr;
  QLabel* waiting_ = nullptr;  // beside the menu bar while records wait
  QString note_;
  // Records the quotation as it is now: a save, or a document sent.
  void Record(bool sent);
  void ShowWaiting(int waiting);
  PriceFiller* priceFiller_ = nullptr;
};

}  // namespace kelvora::ui
