/*
 * Keeps a list of tracked windows and filters their events, so that the hide which leaves none of
 * them visible quits the application.
 */
#include "ui/lifetime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>

namespace kelvora::ui {

QuitWhenAllClosed::QuitWhenAllClosed() {
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

void QuitWhenAllClosed::Track(QWidget* window) {
  if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
  windows_.emplace_back(window);
  window->installEventFilter(this);
}

bool QuitWhenAllClosed::eventFilter(QObject* watched, QEvent* event) {
  // A spontaneous hide comes from the window system, as when a window is minimised, and does not
  // count as closing.
  if (event->type() == QEvent::Hide && !event->spontaneous()) {
    const bool anyOpen = std::any_of(windows_.begin(), windows_.end(), [watched](const auto& w) {
      // A destroyed window has left a null QPointer; the one now hiding is not counted, whatever
      // isVisible() says.
      return w && w != watched && w->isVisible();
    });
    if (!anyOpen) QCoreApplication::quit();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kelvora::ui
