#include "quotation/quotation_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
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
bool LineOfObject(const QJsonObject& members, OfferLine& line, std::string& reason);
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

namespace {

// The bytes JSON does not take as they are, a byte a look-up: the search
// for them is what a long text costs.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (std::size_t u = 0; u < 0x20; ++u) table[u] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

bool NeedsEscape(unsigned char u) {
  return kNeedsEscape[u];
}

// The escape of a byte that NeedsEscape: the short form where JSON has one.
std::string_view EscapeOf(unsigned char u, char (&scratch)[6]) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (u) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      scratch[0] = '\\';
      scratch[1] = 'u';
      scratch[2] = '0';
      scratch[3] = '0';
      scratch[4] = kHex[u >> 4];
      scratch[5] = kHex[u & 0xF];
      return {scratch, sizeof scratch};
  }
}

// Room for the texts of an object as one JSON object, each with its
// quotes, its name and its separator: a reservation for the common case of
// texts with nothing to escape.
constexpr std::size_t kMemberOverhead = 8;
// The rest of a quotation file: its format, version and stamp, the names of
// its members and their punctuation.
constexpr std::size_t kHeadRoom = 160;

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  // The bytes up to the next escape go in as one run; the search writes
  // nothing, so it keeps to the text alone.
  char scratch[6];
  for (auto run = text.begin();;) {
    const auto escaped = std::find_if(
        run, text.end(), [](char c) { return NeedsEscape(static_cast<unsigned char>(c)); });
    out.append(run, escaped);
    if (escaped == text.end()) break;
    out.append(EscapeOf(static_cast<unsigned char>(*escaped), scratch));
    run = escaped + 1;
  }
  out += '"';
}

void AppendFieldsObject(std::string& out, const FieldTexts& texts) {
  std::size_t size = out.size() + 2;
  for (const FieldInfo& info : kFields) {
    size += info.name.size() + texts[Index(info.field)].size() + kMemberOverhead;
  }
  out.reserve(size);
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
  // The whole text in one allocation, but for what escapes add.
  std::size_t size = kHeadRoom + file.size();
  for (const FieldInfo& info : kFields) {
    size += info.name.size() + texts[Index(info.field)].size() + kMemberOverhead;
  }
  if (quotation.offer) {
    for (const OfferKey& key : kOfferKeys) {
      size += key.name.size() + (*quotation.offer.*key.member).size() + kMemberOverhead;
    }
  }
  std::string out;
  out.reserve(size);
  out += "{\"format\": ";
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
    out += ", \"lines\": [";
    for (std::size_t l = 0; l < quotation.offer->lines.size(); ++l) {
      out += l > 0 ? ", {" : "{";
      for (std::size_t i = 0; i < kLineKeys.size(); ++i) {
        if (i > 0) out += ", ";
        AppendJsonString(out, kLineKeys[i].name);
        out += ": ";
        AppendJsonString(out, quotation.offer->lines[l].*kLineKeys[i].member);
      }
      out += "}";
    }
    out += "]}";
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

bool ParseOfferLine(std::string_view json, OfferLine& line, std::string& reason) {
  QJsonParseError parseError;
  const QJsonDocument parsed = QJsonDocument::fromJson(
      QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &parseError);
  if (parseError.error != QJsonParseError::NoError || !parsed.isObject()) {
    reason = "不是 JSON 对象";
    return false;
  }
  return LineOfObject(parsed.object(), line, reason);
}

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

// One line of an offer from its object: every text checked, a price
// required.
bool LineOfObject(const QJsonObject& members, OfferLine& line, std::string& reason) {
  OfferLine read;
  for (const LineKey& key : kLineKeys) {
    const auto it = members.constFind(QtText(key.name));
    if (it == members.constEnd()) continue;
    if (!it->isString()) {
      reason = NotText(key.name);
      return false;
    }
    if (!SetLineText(read, key.name, it->toString().toStdString(), reason)) return false;
  }
  // A line is priced: one without its price is no line.
  if (!members.contains(QStringLiteral("unitPrice"))) {
    reason = NotANumber("unitPrice");
    return false;
  }
  line = std::move(read);
  return true;
}

// The offer's further lines, where it has any: each an object of texts,
// every one of them checked.
bool ParseLines(const QJsonValue& value, Offer& offer, std::string& reason) {
  if (value.isUndefined()) return true;
  if (!value.isArray()) {
    reason = "offer 的 lines 不是数组";
    return false;
  }
  const QJsonArray lines = value.toArray();
  if (static_cast<std::size_t>(lines.size()) > kMaxOfferLines) {
    reason = "offer 的 lines 多于 " + std::to_string(kMaxOfferLines) + " 行";
    return false;
  }
  for (qsizetype l = 0; l < lines.size(); ++l) {
    const auto index = static_cast<std::size_t>(l);
    if (!lines[l].isObject()) {
      reason = "offer 的 lines 第 " + std::to_string(index + 1) + " 行不是对象";
      return false;
    }
    OfferLine line;
    std::string refusal;
    if (!LineOfObject(lines[l].toObject(), line, refusal)) {
      reason = "offer 的 " + LineRefusal(index, refusal);
      return false;
    }
    offer.lines.push_back(std::move(line));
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
    // Named only when refused: a file holds 39 of them.
    const auto field = [&info] { return "字段 " + std::string(info.name); };
    if (!it->isString()) {
      reason = NotText(field() + " 的值");
      return false;
    }
    const QString text = it->toString();
    if (text.size() > kMaxFieldLength) {
      reason = TooLong(field(), kMaxFieldLength);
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
    if (!ParseLines(members.value(QStringLiteral("lines")), *offer, reason)) return false;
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
// so that a larger file is refused whatever its size.
bool ReadQuotationBytes(const std::string& path, QByteArray& bytes, std::string& error) {
  std::string reason;
  if (!ReadRegularFile(path, kMaxFileBytes + 1, bytes, reason)) {
    error = QuotationError(path, reason);
    return false;
  }
  return true;
}

// The same, opened by `open`.
bool ReadQuotationBytes(const std::string& path, QByteArray& bytes, std::string& error,
                        bool (*open)(QFile&, std::string&)) {
  QFile file(QString::fromStdString(path));
  std::string reason;
  if (!open(file, reason) || !ReadOpenFile(file, kMaxFileBytes + 1, bytes, reason)) {
    error = QuotationError(path, reason);
    return false;
  }
  return true;
}

std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

bool ReadFileBytes(const std::string& path, QByteArray& bytes, std::string& error) {
  return ReadQuotationBytes(path, bytes, error);
}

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
