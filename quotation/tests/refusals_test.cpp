#include "quotation/refusals.h"

#include <gtest/gtest.h>

namespace kelvora::quotation {
namespace {

// The sentences of refusals.h, and the blank that stands after a Latin
// subject and never after a Chinese one.
TEST(Refusals, SayEachRefusalInTheWordsOfTheirHeader) {
  const struct {
    std::string said;
    const char* expected;
  } cases[] = {
      {TooLong("customer", 65535), "customer 长于 65535 个字符"},
      {TooLong("文本", 65535), "文本长于 65535 个字符"},
      {TooLong("字段 TxtWireType", 65535), "字段 TxtWireType 长于 65535 个字符"},
      {TooLong("", 3), "长于 3 个字符"},
      {NotText("字段 TxtMlv 的值"), "字段 TxtMlv 的值不是文本"},
      {NotText("offer 的 customer"), "offer 的 customer 不是文本"},
      {NotText("file 的值"), "file 的值不是文本"},
      {NotWholeNumberIn("quantity", 1, 999'999'999), "quantity 须是 1 到 999999999 的整数"},
      {NotWholeNumberIn("validDays", 1, 3650), "validDays 须是 1 到 3650 的整数"},
      {NoSuchKey("colour"), "没有 colour 这一项"},
      {NotShaped("KEY=TEXT"), "不是 KEY=TEXT"},
      {QuotationError("q.kvq", "文件大于 8 MiB"), "报价单 q.kvq：文件大于 8 MiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.said, c.expected);
}

}  // namespace
}  // namespace kelvora::quotation
