// Any bytes as a quotation file and as a recovery copy: the reader either
// refuses them with a reason, leaving what it was given as it was, or gives
// a quotation (its texts, its offer and its price date) that a save and a second read give
// back unchanged; a recovery copy keeps its file the same way, and the
// sheet takes the texts.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quotation/quotation_file.h"

namespace {

using kelvora::quotation::Quotation;

[[noreturn]] void Broken(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "%s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

// What a reader is handed before it reads: a refusal must leave it so.
Quotation Before() {
  Quotation before{kelvora::quotation::StartUpTexts(), kelvora::quotation::Offer{}};
  before.offer->customer = "before";
  return before;
}

// The stamp of every save here; the reader does not keep it.
QDateTime Stamp() {
  return QDateTime(QDate(2026, 12, 22), QTime(17, 5, 9), QTimeZone(8 * 3600));
}

// The recovery copy reader reads a file: each input is written to one file
// of a folder that lives as long as the fuzzer.
std::string CopyPath() {
  static QTemporaryDir folder;
  static const std::string path = folder.filePath(QStringLiteral("copy.kvq")).toStdString();
  if (!folder.isValid()) Broken("no folder for the recovery copy");
  return path;
}

void Put(const std::string& path, std::string_view bytes) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.flush()) {
    Broken("the recovery copy could not be written", path);
  }
}

struct Copy {
  bool read = false;
  Quotation quotation = Before();
  std::string file = "before";
  std::string error;
};

Copy ReadCopy(std::string_view bytes) {
  const std::string path = CopyPath();
  Put(path, bytes);
  Copy copy;
  copy.read = kelvora::quotation::ReadRecoveryCopy(path, copy.quotation, copy.file, copy.error);
  if (!copy.read && (copy.error.empty() || copy.quotation.texts != Before().texts ||
                     copy.quotation.offer != Before().offer || copy.file != "before")) {
    Broken("a refused recovery copy changed what it was given or gave no reason");
  }
  return copy;
}

bool Same(const Quotation& a, const Quotation& b) {
  return a.texts == b.texts && a.offer == b.offer && a.priceDate == b.priceDate;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace q = kelvora::quotation;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  Quotation quotation = Before();
  std::string error;
  const bool read = q::ReadBytes("fuzz.kvq", bytes, quotation, error);
  if (!read && (error.empty() || !Same(quotation, Before()))) {
    Broken("a refusal changed the quotation or gave no reason");
  }
  if (!read) return 0;

  // Read as a recovery copy: the same quotation, and the file it names.
  // (Every read of a file costs the reader's whole buffer, 8 MiB, which
  // the sanitizers make slow: only documents that are quotations are read
  // from a file.)
  const Copy copy = ReadCopy(bytes);
  if (copy.read && !Same(copy.quotation, quotation)) {
    Broken("a recovery copy read otherwise than the quotation it holds");
  }

  const std::string saved = q::Serialize(quotation, Stamp());
  Quotation again;
  if (!q::ReadBytes("saved.kvq", saved, again, error) || !Same(again, quotation)) {
    Broken("a saved quotation did not read back", error + "\n" + saved);
  }

  // A copy of what was read, with its file (none where the input named
  // none, or a file that is no text).
  const std::string file = copy.read ? copy.file : std::string();
  const std::string copied = q::SerializeRecoveryCopy(quotation, Stamp(), file);
  if (!q::ReadBytes("copied.kvq", copied, again, error) || !Same(again, quotation)) {
    Broken("a recovery copy did not read back as a quotation", error + "\n" + copied);
  }
  const Copy back = ReadCopy(copied);
  if (!back.read || !Same(back.quotation, quotation) || back.file != file) {
    Broken("a recovery copy did not read back", back.error + "\n" + copied);
  }

  kelvora::CostSheet sheet;
  sheet.Restore(quotation.texts);
  if (q::TextsOf(sheet) != quotation.texts) Broken("the sheet did not take the texts");
  return 0;
}
