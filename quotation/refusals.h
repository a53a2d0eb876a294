#pragma once

// The sentences a refused value is said in, one wording wherever it is
// refused: the quotation file's reader, the offer, the sender of the
// customer's document and kelvora-quote's options.
//
// The subject names what was refused, a key ("customer") or a phrase
// ("字段 TxtMlv 的值"). As Chinese is written beside Latin words, a blank
// stands between a subject that ends in a Latin letter or digit and the
// Chinese after it, none after a Chinese character.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora::quotation {

// "customer 长于 65535 个字符", "文本长于 65535 个字符"
std::string TooLong(std::string_view subject, std::int64_t max);

// "字段 TxtMlv 的值不是文本", "offer 的 customer 不是文本"
std::string NotText(std::string_view subject);

// "quantity 须是 1 到 999999999 的整数"
std::string NotWholeNumberIn(std::string_view subject, std::int64_t min, std::int64_t max);

// "date 须是 2026-12-26 这样的日期"
std::string NotADate(std::string_view subject);

// "unitPrice 须是数": a text that is not a number as the sheet reads one
// whole.
std::string NotANumber(std::string_view subject);

// "quoted 须是 both、rmb 或 foreign"
std::string NotOneOf(std::string_view subject, std::string_view choices);

// "没有 colour 这一项": a key that no table has.
std::string NoSuchKey(std::string_view key);

// "不是 KEY=TEXT": an argument not of the shape an option takes.
std::string NotShaped(std::string_view shape);

// "报价单 q.kvq：文件大于 8 MiB": why a quotation, its file or the
// customer's PDF, could not be read or saved, named by its file.
std::string QuotationError(std::string_view file, std::string_view reason);

}  // namespace kelvora::quotation
