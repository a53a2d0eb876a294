#pragma once

// The price list as a CSV file (csv.h), for a spreadsheet and back:
//
//   项目,规格,单位,单价,生效日期,来源
//   导线,QZ-2 1.0,元/kg,48,2026-12-24,上期所结算价 2026-12-24
//
// The columns are named in Chinese (项目, 规格, 单位, 单价, 生效日期,
// 来源) or English (item, type, unit, price or unit price, from or
// effective from, source; any case), in any order; 单位 and 来源 may be
// left out, and a column of another name is passed over. The separator is
// a comma or a semicolon, the text UTF-8 with or without a byte-order mark.
// Every row is checked by itself: a refused row is named by its line and
// its reason, and the others are taken.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "prices/price_list.h"

namespace kelvora::prices {

struct Refusal {
  std::size_t line = 0;  // of the file, the first line 1
  std::string reason;
};

struct PriceImport {
  PriceList list;                  // the rows taken
  std::vector<std::size_t> lines;  // the line of each of list.rows(), in its order
  std::vector<Refusal> refused;    // every row not taken, by line
  // Why the file as a whole is no price list (its first row does not name
  // the columns); empty when it is one. Nothing is taken then.
  std::string failure;
};

// Reads a price list file's text. A row is refused (and the rest read on)
// when its item is none of the eight cost lines, its type is empty, its
// unit price is no price (PriceRefusal), its day is no day (ReadDay), a
// text is longer than kMaxFieldLength characters or not UTF-8, a quote in
// it is never closed, or an earlier row gave the same item and type a
// price from the same day.
PriceImport ReadPriceCsv(std::string_view text);

// The price list as it stands on `day`: the price in force then of every
// item and type, as PriceList::On orders them, under the Chinese column
// names, with a byte-order mark and CRLF. The export of an empty list is
// the header alone: the template of a price list.
std::string WritePriceCsv(const PriceList& list, Day day);

// The refused rows as a user reads them, one a line, at most `most`, then
// how many more: "第 3 行：单价不是数".
std::string RefusalsText(const std::vector<Refusal>& refused, std::size_t most = 20);

}  // namespace kelvora::prices
