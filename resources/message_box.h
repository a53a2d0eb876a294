#pragma once

// The program's message box and the toolkit's texts in Chinese, shared by
// both windows like the rest of their look.

#include <QMessageBox>

class QWidget;

namespace kelvora::look {

// A message box of the program: titled with the application title, one OK
// button, modal to the program; returns when it is closed. The first one
// loads Qt's own Simplified Chinese texts, so its button reads 确定.
void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

// Loads Qt's own Simplified Chinese texts (buttons, dialogs), once.
void EnsureToolkitTranslations();

}  // namespace kelvora::look
