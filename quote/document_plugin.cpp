// The plugin that kelvora-quote loads for --pdf: the document maker, with
// the toolkit's graphical part it needs.

#include <QObject>

#include "quote/pdf_maker.h"

namespace kelvora::quote {

class DocumentPlugin : public QObject, public PdfMaker {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KELVORA_DOCUMENT_MAKER_IID)
  Q_INTERFACES(kelvora::quote::DocumentMaker)
};

}  // namespace kelvora::quote

#include "document_plugin.moc"
