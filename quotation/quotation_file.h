#pragma once

// The quotation file (.kvq): the 39 field texts of one cost sheet, kept as
// UTF-8 JSON, one format for the window and the command line:
//
//   {"format": "kelvora-quotation", "version": 1, "saved": "2026-12-22T17:05:09+08:00",
//    "fields": {"TxtWireType": "QZ-2 1.0", ..., "TxtWhj": "26.09"}}
//
// Every field is kept by its control name, exactly as it holds its text.
// A quotation that has been given an offer for the customer keeps it as one
// more member, "offer" (quotation/offer.h); one whose unit prices were
// filled from the price list keeps the day of the prices it was filled
// with, "priceDate": "2026-12-24". A reader ignores members it does not
// know.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quotation/offer.h"
#include "sheet/cost_sheet.h"

#include <QtGlobal>

class QDateTime;

namespace kelvora::quotation {

class SaveSteps;  // quotation/system_files.h

using FieldTexts = std::array<std::string, kFieldCount>;

// What a quotation file holds.
struct Quotation {
  FieldTexts texts;
  std::optional<Offer> offer;
  // The day of the price list the unit prices were last filled from,
  // 2026-12-24; empty when they never were.
  std::string priceDate = {};
};

// Why `text` cannot be a quotation's price date (a day written as
// 2026-12-24), or empty when it can.
std::string PriceDateRefusal(std::string_view text);

inline constexpr std::string_view kFormat = "kelvora-quotation";
inline constexpr int kVersion = 1;
// The file name's ending, with its dot.
inline constexpr std::string_view kExtension = ".kvq";
// Larger files, or texts longer than kMaxFieldLength, are refused.
inline constexpr std::int64_t kMaxFileBytes = 8 * 1024 * 1024;

// Appends `text` as a JSON string: quotes, backslashes and control
// characters escaped, every other byte as it is (UTF-8 stays readable).
void AppendJsonString(std::string& out, std::string_view text);

// Appends the texts as one JSON object, each field by its control name in
// the catalogue's order: {"TxtWireType": "QZ-2", ..., "TxtWhj": "26.09"}.
void AppendFieldsObject(std::string& out, const FieldTexts& texts);

// The start-up texts of every field.
FieldTexts StartUpTexts();
// What the sheet holds now.
FieldTexts TextsOf(const CostSheet& sheet);

// The file text (JSON) of the quotation saved at `saved` (local time with
// its offset).
std::string Serialize(const Quotation& quotation, const QDateTime& saved);

// Reads a file text: on success fills `quotation` and returns true (a field
// the JSON lacks keeps its start-up text, a name we do not know is ignored,
// and the offer is read where there is one: a refused offer value refuses
// it all); otherwise leaves `quotation` as it was and says why in `reason`.
bool Parse(std::string_view json, Quotation& quotation, std::string& reason);

// Reads the file at `path` (UTF-8). On failure `error` names the file and
// the reason, and `quotation` is left as it was.
bool ReadFile(const std::string& path, Quotation& quotation, std::string& error);
// The same from bytes already read, named `name` in the error.
bool ReadBytes(std::string_view name, std::string_view bytes, Quotation& quotation,
               std::string& error);

// Writes the quotation to `path` atomically, stamped with the time now: a
// failed save leaves the file that was there as it was, byte for byte, and
// leaves no temporary file behind. On failure `error` names the file and
// the system's reason: "报价单 PATH：无法保存（磁盘已满）". `steps` are the
// system's steps of the save (quotation/system_files.h), which a test
// replaces.
bool WriteFile(const std::string& path, const Quotation& quotation, std::string& error);
bool WriteFile(const std::string& path, const Quotation& quotation, std::string& error,
               SaveSteps& steps);

// The time now, with its offset from UTC: what a save is stamped with.
QDateTime SavedStampNow();

// The recovery copy of a sheet that has unsaved changes: the file text of
// its quotation with one more member, "file", the quotation file the sheet
// belongs to (none for a sheet that has no file yet). Written atomically
// like a quotation; read back with the same refusals.
std::string SerializeRecoveryCopy(const Quotation& quotation, const QDateTime& saved,
                                  std::string_view file);

// Writes a copy made by SerializeRecoveryCopy, as WriteFile writes.
bool WriteRecoveryCopy(const std::string& path, std::string_view copy, std::string& error);
bool WriteRecoveryCopy(const std::string& path, std::string_view copy, std::string& error,
                       SaveSteps& steps);
// Reads one as ReadFile reads, but only a regular file of the user's own
// that is no link (OpenOwnRegularFile).
bool ReadRecoveryCopy(const std::string& path, Quotation& quotation, std::string& file,
                      std::string& error);

}  // namespace kelvora::quotation
