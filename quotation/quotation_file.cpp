#include "quotation/quotation_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cmath>

#include "prices/price_list.h"
#include "quotation/qt_text.h"
#include "quotation/refusals.h"
#include "quotation/system_files.h"

namespace kelvora::quotation {
namespace {

std::string SerializeWith(const Quotation& quotation, const QDateTime& saved,
                          std::string_view file);
bool ParseRoot(std::string_view json, QJsonObject& root, std::string& reason);
bool ParseObject(const QJsonObject& root, Quotation& quotation, std::string& reason);

// 2026-12-22T17:05:09+08:00: the time with its offset, never "Z".
std::string SavedStamp(const QDateTime& saved) {
  const int offset = saved.offsetFromUtc();
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  return (saved.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
          QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60))
      .toStdString();
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendFieldsObject(std::string& out, const FieldTexts& texts) {
  out += '{';
  for (const FieldInfo& info : kFields) {
    if (info.field != kFields.front().field) out += ", ";
    AppendJsonString(out, info.name);
    out += ": ";
    AppendJsonString(out, texts[Index(info.field)]);
  }
  out += '}';
}

FieldTexts StartUpTexts() {
  FieldTexts texts;
  for (const FieldInfo& info : kFields) texts[Index(info.field)] = info.defaultText;
  return texts;
}

FieldTexts TextsOf(const CostSheet& sheet) {
  FieldTexts texts;
  for (const FieldInfo& info : kFields) texts[Index(info.field)] = sheet.Text(info.field);
  return texts;
}

std::string PriceDateRefusal(std::string_view text) {
  const auto day = prices::ReadDay(text);
  if (!day || prices::DayText(*day) != text) return NotADate("priceDate");
  return {};
}

std::string Serialize(const Quotation& quotation, const QDateTime& saved) {
  return SerializeWith(quotation, saved, {});
}

namespace {

// The file text, with the member "file" last where `file` is not empty.
std::string SerializeWith(const Quotation& quotation, const QDateTime& saved,
                          std::string_view file) {
  const FieldTexts& texts = quotation.texts;
  std::string out = "{\"format\": ";
  AppendJsonString(out, kFormat);
  out += ", \"version\": " + std::to_string(kVersion) + ", \"saved\": ";
  AppendJsonString(out, SavedStamp(saved));
  out += ", \"fields\": ";
  AppendFieldsObject(out, texts);
  if (quotation.offer) {
    out += ", \"offer\": {";
    for (std::size_t i = 0; i < kOfferKeys.size(); ++i) {
      if (i > 0) out += ", ";
      AppendJsonString(out, kOfferKeys[i].name);
      out += ": ";
      AppendJsonString(out, *quotation.offer.*kOfferKeys[i].member);
    }
    out += "}";
  }
  if (!quotation.priceDate.empty()) {
    out += ", \"priceDate\": ";
    AppendJsonString(out, quotation.priceDate);
  }
  if (!file.empty()) {
    out += ", \"file\": ";
    AppendJsonString(out, file);
  }
  out += "}\n";
  return out;
}

}  // namespace

bool Parse(std::string_view json, Quotation& quotation, std::string& reason) {
  QJsonObject root;
  return ParseRoot(json, root, reason) && ParseObject(root, quotation, reason);
}

namespace {

// The JSON's object, of our format.
bool ParseRoot(std::string_view json, QJsonObject& root, std::string& reason) {
  QJsonParseError parseError;
  const QJsonDocument parsed = QJsonDocument::fromJson(
      QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    reason = "不是 JSON 文档（" + parseError.errorString().toStdString() + "，位置 " +
             std::to_string(parseError.offset) + "）";
    return false;
  }
  root = parsed.object();
  if (!parsed.isObject() || root.value(QStringLiteral("format")) != QJsonValue(QtText(kFormat))) {
    reason = "不是 Kelvora 报价单";
    return false;
  }
  return true;
}

bool ParseObject(const QJsonObject& root, Quotation& quotation, std::string& reason) {
  const QJsonValue version = root.value(QStringLiteral("version"));
  // A whole number from 1 on; any number, however large, is compared as a
  // double and never converted to an integer type.
  const double v = version.toDouble(-1);
  if (!version.isDouble() || !(v >= 1) || std::floor(v) != v) {
    reason = "版本号无效";
    return false;
  }
  if (v > kVersion) {
    reason = "由更新的版本制作（版本 " + QString::number(v, 'g', 17).toStdString() + "）";
    return false;
  }
  const QJsonValue fieldsValue = root.value(QStringLiteral("fields"));
  if (!fieldsValue.isObject()) {
    reason = "没有 fields 对象";
    return false;
  }
  const QJsonObject fields = fieldsValue.toObject();
  FieldTexts read = StartUpTexts();
  for (const FieldInfo& info : kFields) {
    const auto it = fields.constFind(QtText(info.name));
    if (it == fields.constEnd()) continue;
    const std::string field = "字段 " + std::string(info.name);
    if (!it->isString()) {
      reason = NotText(field + " 的值");
      return false;
    }
    const QString text = it->toString();
    if (text.size() > kMaxFieldLength) {
      reason = TooLong(field, kMaxFieldLength);
      return false;
    }
    read[Index(info.field)] = text.toStdString();
  }
  std::optional<Offer> offer;
  const QJsonValue offerValue = root.value(QStringLiteral("offer"));
  if (!offerValue.isUndefined()) {
    if (!offerValue.isObject()) {
      reason = "offer 不是对象";
      return false;
    }
    const QJsonObject members = offerValue.toObject();
    offer.emplace();
    for (const OfferKey& key : kOfferKeys) {
      const auto it = members.constFind(QtText(key.name));
      if (it == members.constEnd()) continue;
      if (!it->isString()) {
        reason = NotText("offer 的 " + std::string(key.name));
        return false;
      }
      std::string refusal;
      if (!SetOfferText(*offer, key.name, it->toString().toStdString(), refusal)) {
        reason = "offer 的 " + refusal;
        return false;
      }
    }
    // An offer of before it kept its day was made no later than the file
    // was saved: that day is its date.
    if (!members.contains(QStringLiteral("date"))) {
      const QDateTime saved =
          QDateTime::fromString(root.value(QStringLiteral("saved")).toString(), Qt::ISODate);
      if (saved.isValid()) offer->date = saved.date().toString(Qt::ISODate).toStdString();
    }
  }
  std::string priceDate;
  const QJsonValue priceDateValue = root.value(QStringLiteral("priceDate"));
  if (!priceDateValue.isUndefined()) {
    if (!priceDateValue.isString()) {
      reason = NotText("priceDate");
      return false;
    }
    priceDate = priceDateValue.toString().toStdString();
    if (std::string refusal = PriceDateRefusal(priceDate); !refusal.empty()) {
      reason = std::move(refusal);
      return false;
    }
  }
  quotation.texts = std::move(read);
  quotation.offer = std::move(offer);
  quotation.priceDate = std::move(priceDate);
  return true;
}

}  // namespace

namespace {

// The JSON's object, of our format and not too large.
bool ReadRoot(std::string_view name, std::string_view bytes, QJsonObject& root,
              std::string& error) {
  if (static_cast<std::int64_t>(bytes.size()) > kMaxFileBytes) {
    error = QuotationError(name, "文件大于 8 MiB");
    return false;
  }
  std::string reason;
  if (!ParseRoot(bytes, root, reason)) {
    error = QuotationError(name, reason);
    return false;
  }
  return true;
}

bool ReadObject(std::string_view name, const QJsonObject& root, Quotation& quotation,
                std::string& error) {
  std::string reason;
  if (!ParseObject(root, quotation, reason)) {
    error = QuotationError(name, reason);
    return false;
  }
  return true;
}

}  // namespace

bool ReadBytes(std::string_view name, std::string_view bytes, Quotation& quotation,
               std::string& error) {
  QJsonObject root;
  return ReadRoot(name, bytes, root, error) && ReadObject(name, root, quotation, error);
}

namespace {

// The bytes of the regular file at `path`, one past the size limit at most,
// so that a larger file is refused whatever its size; opened by `open`.
bool ReadQuotationBytes(const std::string& path, QByteArray& bytes, std::string& error,
                        bool (*open)(QFile&, std::string&) = OpenRegularFile) {
  QFile file(QString::fromStdString(path));
  std::string reason;
  if (!open(file, reason)) {
    error = QuotationError(path, reason);
    return false;
  }
  bytes = file.read(kMaxFileBytes + 1);
  if (file.error() != QFileDevice::NoError) {
    error = QuotationError(path, "无法读取（" + file.errorString().toStdString() + "）");
    return false;
  }
  return true;
}

std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

bool ReadFile(const std::string& path, Quotation& quotation, std::string& error) {
  QByteArray bytes;
  return ReadQuotationBytes(path, bytes, error) && ReadBytes(path, View(bytes), quotation, error);
}

bool WriteFile(const std::string& path, const Quotation& quotation, std::string& error) {
  SaveSteps steps;
  return WriteFile(path, quotation, error, steps);
}

bool WriteFile(const std::string& path, const Quotation& quotation, std::string& error,
               SaveSteps& steps) {
  return WriteQuotationBytes(path, Serialize(quotation, SavedStampNow()), error, steps);
}

QDateTime SavedStampNow() {
  QDateTime now = QDateTime::currentDateTime();
  now.setOffsetFromUtc(now.offsetFromUtc());
  return now;
}

std::string SerializeRecoveryCopy(const Quotation& quotation, const QDateTime& saved,
                                  std::string_view file) {
  return SerializeWith(quotation, saved, file);
}

bool WriteRecoveryCopy(const std::string& path, std::string_view copy, std::string& error) {
  return WriteQuotationBytes(path, copy, error);
}

bool WriteRecoveryCopy(const std::string& path, std::string_view copy, std::string& error,
                       SaveSteps& steps) {
  return WriteQuotationBytes(path, copy, error, steps);
}

bool ReadRecoveryCopy(const std::string& path, Quotation& quotation, std::string& file,
                      std::string& error) {
  QByteArray bytes;
  QJsonObject root;
  Quotation read = quotation;
  // A copy lies in the program's own folder: a link there is not followed.
  if (!ReadQuotationBytes(path, bytes, error, OpenOwnRegularFile) ||
      !ReadRoot(path, View(bytes), root, error) || !ReadObject(path, root, read, error)) {
    return false;
  }
  const QJsonValue member = root.value(QStringLiteral("file"));
  if (!member.isUndefined() && !member.isString()) {
    error = QuotationError(path, NotText("file 的值"));
    return false;
  }
  quotation = std::move(read);
  file = member.toString().toStdString();
  return true;
}

}  // namespace kelvora::quotation
