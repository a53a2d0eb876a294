#pragma once

#include <QProxyStyle>

namespace kelvora::ui {

// The platform's style, less one start-up cost: a menu bar makes an
// overflow button whose icon is read from three image files, which makes Qt
// load its image format plugins before the first frame. The three commands
// of the main window always fit, so that button never shows, and its icon
// is left empty.
class WindowStyle : public QProxyStyle {
  Q_OBJECT

 public:
  using QProxyStyle::QProxyStyle;

  QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option,
                     const QWidget* widget) const override;
};

}  // namespace kelvora::ui
