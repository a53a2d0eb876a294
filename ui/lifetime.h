#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace kelvora::ui {

// Ends the program when none of its windows is open any more. Qt's own rule
// does not count parentless tool windows, which both windows of this
// program are, so the program keeps the count itself.
class QuitWhenAllClosed : public QObject {
  Q_OBJECT

 public:
  QuitWhenAllClosed();

  void Track(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QPointer<QWidget>> windows_;
};

}  // namespace kelvora::ui
