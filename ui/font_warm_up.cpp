#include "ui/font_warm_up.h"

#if KELVORA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace kelvora::ui {

FontWarmUp::FontWarmUp() {
#if KELVORA_HAVE_FONTCONFIG
  // FcInit is thread-safe; when the toolkit calls it later it finds the
  // configuration already loaded.
  thread_ = std::jthread([] { FcInit(); });
#endif
}

}  // namespace kelvora::ui
