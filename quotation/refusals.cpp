/*
 * Builds each refusal from fixed Chinese wording around the caller's subject, key or limits.
 * Sentences that begin with a subject go through Said(), which settles the blank between the two;
 * the others have their blanks written in.
 */
#include "quotation/refusals.h"

namespace kelvora::quotation {
namespace {

std::string Said(std::string_view subject, std::string_view predicate) {
  std::string sentence(subject);
  // Every byte of a Chinese character in UTF-8 is 0x80 or above.
  if (!sentence.empty()) {
    const auto last = static_cast<unsigned char>(sentence.back());
    // "customer" ends in 0x72 and gets a blank; "字段 TxtMlv 的值" ends in a byte of 0x80 or above and
    // gets none. ASCII punctuation counts like a letter, and a subject that already ends in a
    // blank gets no second one.
    if (last > ' ' && last < 0x80) sentence += ' ';
  }
  sentence.append(predicate);
  return sentence;
}

}  // namespace

std::string TooLong(std::string_view subject, std::int64_t max) {
  return Said(subject, "长于 " + std::to_string(max) + " 个字符");
}

std::string NotText(std::string_view subject) {
  return Said(subject, "不是文本");
}

std::string NotWholeNumberIn(std::string_view subject, std::int64_t min, std::int64_t max) {
  return Said(subject, "须是 " + std::to_string(min) + " 到 " + std::to_string(max) + " 的整数");
}

std::string NotADate(std::string_view subject) {
  return Said(subject, "须是 2026-12-26 这样的日期");
}

std::string NotANumber(std::string_view subject) {
  return Said(subject, "须是数");
}

std::string NotOneOf(std::string_view subject, std::string_view choices) {
  return Said(subject, "须是 " + std::string(choices));
}

std::string NoSuchKey(std::string_view key) {
  return "没有 " + std::string(key) + " 这一项";
}

std::string NotShaped(std::string_view shape) {
  return "不是 " + std::string(shape);
}

std::string QuotationError(std::string_view file, std::string_view reason) {
  std::string error = "报价单 ";
  error.append(file);
  error += "：";
  error.append(reason);
  return error;
}

}  // namespace kelvora::quotation
