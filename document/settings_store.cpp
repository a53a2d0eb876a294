#include "document/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <system_error>

#include <cerrno>

#include "identity/app_identity.h"
#include "quotation/qt_text.h"
#include "quotation/system_files.h"
#include "sheet/fields.h"

#if !defined(_WIN32) && !defined(__APPLE__)
#define KELVORA_SETTINGS_FILE 1
#include <unistd.h>
#endif

namespace kelvora::document {
namespace {

using quotation::QtText;

constexpr QLatin1String kOrganisation("Kelvora");
constexpr QLatin1String kApplication("Kelvora");
constexpr QLatin1String kSenderGroup("sender/");

#ifdef KELVORA_SETTINGS_FILE

std::string Shown(const QString& file) {
  return QDir::toNativeSeparators(file).toStdString();
}

// The file the toolkit keeps the user's settings in. It names a settings
// file only once it has read it, so it is asked for the settings of an
// organisation that keeps none: that names the folder and reads nothing.
QString UserFile() {
  const QSettings probe(QSettings::NativeFormat, QSettings::UserScope,
                        QStringLiteral("Kelvora-unused-organisation"), kApplication);
  const QFileInfo named(probe.fileName());  // FOLDER/Kelvora-unused-organisation/Kelvora.conf
  return QFileInfo(named.path()).path() + QLatin1Char('/') + kOrganisation + QLatin1Char('/') +
         named.fileName();
}

// Why the settings file may not be opened: it exists and is not a regular
// file, or cannot be read. Nothing when it may be, or there is none yet;
// then `bytes`, if asked for, is what it holds.
std::optional<std::string> Unusable(const QString& file,
                                    std::optional<QByteArray>* bytes = nullptr) {
  std::error_code error;
  const std::filesystem::file_status found =
      std::filesystem::status(QFile::encodeName(file).toStdString(), error);
  if (found.type() == std::filesystem::file_type::not_found &&
      error == std::errc::no_such_file_or_directory) {
    return std::nullopt;
  }
  if (error) return Shown(file) + " 无法读取（" + quotation::ErrnoReason(error.value()) + "）";
  QFile opened(file);
  std::string reason;
  if (!quotation::OpenRegularFile(opened, reason)) return Shown(file) + " " + reason;
  if (bytes) {
    *bytes = opened.readAll();
    if (opened.error() != QFileDevice::NoError) {
      return Shown(file) + " 无法读取（" + opened.errorString().toStdString() + "）";
    }
  }
  return std::nullopt;
}

// What the system says of a write into the settings file's folder, as far
// as it can be asked without writing: the file or its folder not writable,
// no room left.
std::string WriteReason(const QString& file) {
  const QFileInfo info(file);
  const QByteArray target = QFile::encodeName(info.exists() ? file : info.path());
  if (::access(target.constData(), W_OK) != 0) return quotation::ErrnoReason(errno);
  std::error_code unknown;  // then nothing is said of the room
  const std::filesystem::space_info space =
      std::filesystem::space(QFile::encodeName(info.path()).toStdString(), unknown);
  if (!unknown && space.available == 0) return quotation::ErrnoReason(ENOSPC);
  return {};
}

// How long a write waits for another program's write of the settings.
constexpr int kLockPatience = 5000;  // ms

// The settings file's bytes in settings of their own: a copy under a name
// of its own, which the toolkit has never read. (Settings of the file
// itself would answer from the toolkit's memory of the file, even for
// texts a failed write left there, and the toolkit's writer does not see a
// failed last flush; the file is written by the program's own writer.)
class Scratch {
 public:
  bool Load(const QByteArray& bytes, std::string& reason) {
    if (!dir_.isValid()) {
      reason = dir_.errorString().toStdString();
      return false;
    }
    QFile copy(dir_.filePath(QStringLiteral("Kelvora.conf")));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        copy.write(bytes) != bytes.size()) {
      reason = copy.errorString().toStdString();
      return false;
    }
    copy.close();
    settings_ = std::make_unique<QSettings>(copy.fileName(), QSettings::NativeFormat);
    return true;
  }
  QSettings& settings() { return *settings_; }

  // The bytes of the settings as they are now, checked: read again into
  // settings of their own, they hold every value these hold.
  std::optional<QByteArray> Bytes(std::string& reason) {
    settings_->sync();
    QFile written(settings_->fileName());
    const QByteArray bytes =
        settings_->status() == QSettings::NoError && written.open(QIODevice::ReadOnly)
            ? written.readAll()
            : QByteArray();
    Scratch again;
    if (!again.Load(bytes, reason)) return std::nullopt;
    for (const QString& key : settings_->allKeys()) {
      if (again.settings().value(key) != settings_->value(key)) {
        reason = "临时文件夹中的副本不完整";
        return std::nullopt;
      }
    }
    return bytes;
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QSettings> settings_;
};

#endif

}  // namespace

SettingsStore::SettingsStore() {
#ifdef KELVORA_SETTINGS_FILE
  file_ = UserFile();
#endif
}

std::string SettingsStore::TakeNotice() {
  if (!notice_.empty()) told_ = true;
  return std::exchange(notice_, {});
}

bool SettingsStore::Fail(const std::string& reason) {
  failure_ = "设置无法保存：" + reason;
  if (!told_ && notice_.empty()) notice_ = failure_;
  return false;
}

bool SettingsStore::Succeed() {
  failure_.clear();
  return true;
}

std::optional<std::vector<std::optional<QString>>> SettingsStore::Read(const QStringList& keys) {
#ifdef KELVORA_SETTINGS_FILE
  std::optional<QByteArray> bytes;
  if (const auto why = Unusable(file_, &bytes)) {
    Fail(*why);
    return std::nullopt;
  }
  Scratch scratch;
  std::string reason;
  if (!scratch.Load(bytes.value_or(QByteArray()), reason)) {
    Fail("无法读取 " + Shown(file_) + "（" + reason + "）");
    return std::nullopt;
  }
  const QSettings& settings = scratch.settings();
#else
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                           kApplication);
#endif
  std::vector<std::optional<QString>> texts;
  for (const QString& key : keys) {
    const QVariant value = settings.value(key);
    texts.push_back(value.isValid() ? std::optional(value.toString()) : std::nullopt);
  }
  Succeed();
  return texts;
}

bool SettingsStore::Write(const Texts& texts) {
#ifdef KELVORA_SETTINGS_FILE
  if (const auto why = Unusable(file_)) return Fail(*why);
  const QString folder = QFileInfo(file_).path();
  const auto cannotWrite = [this] {
    const std::string reason = WriteReason(file_);
    return Fail("无法写入 " + Shown(file_) + (reason.empty() ? "" : "（" + reason + "）"));
  };
  if (!QDir().mkpath(folder)) return cannotWrite();
  // The toolkit's own lock of the file, which other programs' settings of
  // the same file take too.
  QLockFile lock(file_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockPatience)) return cannotWrite();
  std::optional<QByteArray> before;  // the file as it is, if there is one
  if (const auto why = Unusable(file_, &before)) return Fail(*why);
  Scratch scratch;
  std::string reason;
  if (!scratch.Load(before.value_or(QByteArray()), reason)) {
    return Fail("无法读取 " + Shown(file_) + "（" + reason + "）");
  }
  for (const auto& [key, text] : texts) scratch.settings().setValue(key, text);
  const std::optional<QByteArray> after = scratch.Bytes(reason);
  if (!after) return Fail("无法写入 " + Shown(file_) + "（" + reason + "）");
  if (after == before) return Succeed();
  if (!quotation::WriteAtomically(file_.toStdString(), after->toStdString(), reason)) {
    return Fail("无法写入 " + Shown(file_) + "（" + reason + "）");
  }
  std::optional<QByteArray> back;
  if (const auto why = Unusable(file_, &back)) return Fail("写入后" + *why);
  if (back != after) return Fail("读回 " + Shown(file_) + " 的设置与写入的不符");
#else
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
  for (const auto& [key, text] : texts) settings.setValue(key, text);
  settings.sync();
  if (settings.status() != QSettings::NoError) return Fail("无法写入注册表");
  const QSettings back(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
  for (const auto& [key, text] : texts) {
    const QVariant value = back.value(key);
    if (!value.isValid() || value.toString() != text) {
      return Fail("读回注册表中的设置与写入的不符");
    }
  }
#endif
  return Succeed();
}

Sender SettingsStore::ReadSender() {
  Sender sender;
  sender.name = std::string(identity::kCompanyName);
  QStringList keys;
  for (const SenderKey& k : kSenderKeys) keys << kSenderGroup + QtText(k.name);
  if (const auto texts = Read(keys)) {
    for (std::size_t i = 0; i < kSenderKeys.size(); ++i) {
      if ((*texts)[i])
        sender.*kSenderKeys[i].member = (*texts)[i]->left(kMaxFieldLength).toStdString();
    }
  }
  return sender;
}

bool SettingsStore::WriteSender(const Sender& sender) {
  Texts texts;
  for (const SenderKey& k : kSenderKeys)
    texts.emplace_back(kSenderGroup + QtText(k.name), QtText(sender.*k.member));
  return Write(texts);
}

std::optional<std::string> SettingsStore::Text(std::string_view key) {
  const auto texts = Read({QtText(key)});
  if (!texts || !texts->front()) return std::nullopt;
  return texts->front()->toStdString();
}

bool SettingsStore::SetText(std::string_view key, std::string_view text) {
  return Write({{QtText(key), QtText(text)}});
}

}  // namespace kelvora::document
