// Starts the cost and quotation calculator: creates the main window with its
// default texts, runs its Load step while it is hidden, shows it with the
// focus in the first field and serves input until no window is open.

#include <QApplication>

#include "resources/app_identity.h"
#include "resources/appearance.h"
#include "ui/font_warm_up.h"
#include "ui/frm_cost_list.h"
#include "ui/lifetime.h"
#include "ui/window_style.h"

int main(int argc, char** argv) {
  kelvora::ui::FontWarmUp fonts;
  // The program takes no command line of its own: Qt sees only the name.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  QApplication::setStyle(new kelvora::ui::WindowStyle);
  kelvora::ui::QuitWhenAllClosed lifetime;

  QGuiApplication::setDesktopFileName(kelvora::look::ToQString(kelvora::identity::kAppId));

  fonts.Wait();
  kelvora::ui::FrmCostList window;
  lifetime.Track(&window);
  QObject::connect(&window, &kelvora::ui::FrmCostList::windowOpened, &lifetime,
                   &kelvora::ui::QuitWhenAllClosed::Track);
  window.Load();
  window.Open();
  return app.exec();
}
