/*
 * Chooses the text of each error mark and draws its frame. MarkBoard::Refresh takes the text from
 * lengthNoteOn_ or the sheet and passes it to ErrorMark::Show. The methods that set or clear the
 * note therefore change lengthNoteOn_ first and refresh afterwards.
 */
#include "ui/error_mark.h"

#include <QPainter>
#include <QToolTip>
#include <QWidget>

namespace kelvora::ui {
namespace {

// The red frame itself; takes no input.
class MarkFrame : public QWidget {
 public:
  explicit MarkFrame(QWidget* target) : QWidget(target->parentWidget()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(target->geometry());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(Qt::red, 2));
    // A 2-pixel pen straddles its path, so the inset of 1 keeps the whole stroke inside the
    // widget.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
};

}  // namespace

void ErrorMark::Show(const QString& text) {
  if (!frame_ && text.isEmpty()) return;
  if (!frame_) frame_ = new MarkFrame(target_);
  target_->setToolTip(text);
  target_->setAccessibleDescription(text);
  if (text.isEmpty()) {
    frame_->hide();
  } else {
    frame_->raise();
    frame_->show();
  }
}

QString MarkBoard::LengthNote() {
  return QStringLiteral("文本过长：每个字段最多 %1 个字符").arg(kMaxFieldLength);
}

void MarkBoard::ShowLengthNote(Field f, QWidget* box) {
  const std::optional<Field> before = lengthNoteOn_;
  lengthNoteOn_ = f;
  // Only one field holds the note, so the previous one falls back to its sheet error or to
  // nothing.
  if (before && *before != f) Refresh(before);
  Refresh(f);
  QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), LengthNote(), box);
}

void MarkBoard::ClearLengthNote() {
  if (!lengthNoteOn_) return;
  const std::optional<Field> before = lengthNoteOn_;
  lengthNoteOn_.reset();
  Refresh(before);
}

void MarkBoard::Refresh(std::optional<Field> target) {
  QString text;
  // The first test matters for the status bar: with no note set, both optionals are empty and
  // would compare equal.
  if (target && target == lengthNoteOn_) {
    text = LengthNote();
  } else if (const std::optional<NumericError::Kind> shown = MarkOn(sheet_, target)) {
    text = QString::fromUtf8(ErrorText(*shown));
  }
  markOf_(target).Show(text);
}

}  // namespace kelvora::ui
