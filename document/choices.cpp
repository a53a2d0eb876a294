// The document's choices that need no drawing: its language by name and
// the sender's values by key, which kelvora-quote reads from its command
// line before it knows whether it makes a document at all.

#include "document/customer_quotation.h"
#include "quotation/qt_text.h"
#include "quotation/refusals.h"
#include "sheet/fields.h"

namespace kelvora::document {

using quotation::QtText;

std::optional<Language> LanguageNamed(std::string_view name) {
  for (const LanguageName& l : kLanguages) {
    if (l.name == name) return l.language;
  }
  return std::nullopt;
}

bool SetSenderText(Sender& sender, std::string_view key, std::string_view text,
                   std::string& reason) {
  for (const SenderKey& k : kSenderKeys) {
    if (k.name != key) continue;
    if (QtText(text).size() > kMaxFieldLength) {
      reason = quotation::TooLong(key, kMaxFieldLength);
      return false;
    }
    sender.*k.member = std::string(text);
    return true;
  }
  reason = quotation::NoSuchKey(key);
  return false;
}

}  // namespace kelvora::document
