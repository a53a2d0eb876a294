/*
 * Withholds two toolbar extension icons and leaves other standard icons to the proxied style.
 */
#include "ui/window_style.h"

namespace kelvora::ui {

QIcon WindowStyle::standardIcon(StandardPixmap pixmap, const QStyleOption* option,
                                const QWidget* widget) const {
  if (pixmap == SP_ToolBarHorizontalExtensionButton ||
      pixmap == SP_ToolBarVerticalExtensionButton) {
    // Returning a null icon here keeps the base style from loading image files.
    return {};
  }
  return QProxyStyle::standardIcon(pixmap, option, widget);
}

}  // namespace kelvora::ui
