#pragma once

// The program's message box and question box, shared by both windows like
// the rest of their look.

#include <QMessageBox>
#include <QStringList>

class QWidget;

namespace kelvora::look {

// A message box of the program: titled with the application title, one OK
// button, modal to the program; returns when it is closed. The first one
// loads Qt's own Simplified Chinese texts, so its button reads 确定.
void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

// A question of the program, titled like its messages and modal to it, with
// a button for each of `answers`: Enter presses the one at `enter`, Escape
// the one at `escape`. The index of the button pressed; `escape` when the
// box was closed otherwise.
int Ask(QWidget* parent, const QString& question, const QStringList& answers, int enter,
        int escape);

}  // namespace kelvora::look
