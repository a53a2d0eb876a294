#include "quotation/offer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "quotation/quotation_file.h"

namespace kelvora::quotation {
namespace {

constexpr char kWithoutOffer[] = R"({"format": "kelvora-quotation", "version": 1,
    "saved": "2026-12-25T14:30:00+08:00", "later": {"a": [1, 2]},
    "fields": {"TxtWireWg": "2"}})";

TEST(Offer, AVersionOneFileReadsWithAndWithoutAnOfferAndIgnoresWhatItDoesNotKnow) {
  Quotation plain;
  std::string reason;
  ASSERT_TRUE(Parse(kWithoutOffer, plain, reason)) << reason;
  EXPECT_FALSE(plain.offer);
  EXPECT_EQ(plain.texts[Index(Field::TxtWireWg)], "2");

  Quotation offered;
  ASSERT_TRUE(Parse(R"({"format": "kelvora-quotation", "version": 1, "fields": {},
      "offer": {"customer": "Hansa Trafo GmbH", "quantity": "3", "remarks": "交货：30 天\n付款：预付",
                "colour": "blue"}, "file": 7})",
                    offered, reason))
      << reason;
  ASSERT_TRUE(offered.offer);
  EXPECT_EQ(offered.offer->customer, "Hansa Trafo GmbH");
  EXPECT_EQ(offered.offer->quantity, "3");
  EXPECT_EQ(offered.offer->validDays, "30");  // a value the file lacks keeps its default
  EXPECT_EQ(offered.offer->remarks, "交货：30 天\n付款：预付");
}

// An offer of a file from before offers kept their day was made no later
// than the file was saved; with no stamp either, it stays without a day.
// An offer that was written without a day keeps none, so that a file
// reads back as it was written.
TEST(Offer, AnOfferWithoutItsDayTakesTheDayTheFileWasSaved) {
  const struct {
    const char* saved;
    const char* date;
    const char* expected;
  } cases[] = {
      {R"("saved": "2026-12-01T23:30:00+08:00", )", "", ""},
      {R"("saved": "2026-12-01T23:30:00+08:00", )", nullptr, "2026-12-01"},
      {R"("saved": "2026-12-01T23:30:00+08:00", )", "2026-11-30", "2026-11-30"},
      {"", nullptr, ""},
      {R"("saved": "yesterday", )", nullptr, ""},
  };
  for (const auto& c : cases) {
    const std::string offer = c.date ? std::string(R"("offer": {"date": ")") + c.date + R"("})"
                                     : std::string(R"("offer": {})");
    const std::string json = std::string(R"({"format": "kelvora-quotation", "version": 1, )") +
                             c.saved + R"("fields": {}, )" + offer + "}";
    SCOPED_TRACE(json);
    Quotation read;
    std::string reason;
    ASSERT_TRUE(Parse(json, read, reason)) << reason;
    ASSERT_TRUE(read.offer);
    EXPECT_EQ(read.offer->date, c.expected);
  }
}

TEST(Offer, RoundTripsThroughTheFile) {
  QTemporaryDir dir;
  Quotation quotation{StartUpTexts(), NewOffer(QDateTime(QDate(2026, 12, 25), QTime(14, 30)))};
  quotation.offer->customer = "上海\"东方\"电气";
  quotation.offer->product = "S11-M-100/10";
  quotation.offer->remarks = "line 1\nline 2\t";
  EXPECT_EQ(quotation.offer->number, "20261225-1430");
  EXPECT_EQ(quotation.offer->date, "2026-12-25");
  const std::string path = dir.filePath("a.kvq").toStdString();
  std::string error;
  ASSERT_TRUE(WriteFile(path, quotation, error)) << error;
  Quotation back;
  ASSERT_TRUE(ReadFile(path, back, error)) << error;
  EXPECT_EQ(back.texts, quotation.texts);
  EXPECT_EQ(back.offer, quotation.offer);
}

TEST(Offer, RefusesValuesOutOfRangeOrTooLong) {
  const struct {
    const char* key;
    std::string text;
    const char* reason;  // empty: taken
  } cases[] = {
      {"quantity", "1", ""},
      {"quantity", "999999999", ""},
      {"quantity", "0", "quantity 须是 1 到 999999999 的整数"},
      {"quantity", "1000000000", "quantity 须是 1 到 999999999 的整数"},
      {"quantity", "99999999999999999999999", "quantity 须是"},
      {"quantity", "-3", "quantity 须是"},
      {"quantity", " 3", "quantity 须是"},
      {"quantity", "2.5", "quantity 须是"},
      {"quantity", "", "quantity 须是"},
      {"validDays", "3650", ""},
      {"validDays", "3651", "validDays 须是 1 到 3650 的整数"},
      {"customer", std::string(65535, 'x'), ""},
      {"customer", std::string(65536, 'x'), "customer 长于 65535 个字符"},
      {"remarks", "", ""},
      {"date", "2026-12-01", ""},
      {"date", "", ""},  // none: an offer made before offers kept their day
      {"date", "2024-02-29", ""},
      {"date", "2026-02-29", "date 须是 2026-12-26 这样的日期"},
      {"date", "2026-12-1", "date 须是"},
      {"date", "20261201", "date 须是"},
      {"date", "2026-12-01T09:30", "date 须是"},
      {"colour", "blue", "没有 colour 这一项"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text.substr(0, 30));
    Offer offer;
    const Offer before = offer;
    std::string reason;
    const bool taken = SetOfferText(offer, c.key, c.text, reason);
    EXPECT_EQ(taken, *c.reason == '\0');
    if (taken) {
      EXPECT_EQ(offer.*OfferKeyNamed(c.key)->member, c.text);
    } else {
      EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
      EXPECT_EQ(offer, before);
    }
  }
}

TEST(Offer, AFileWithARefusedOfferIsRefusedAndChangesNothing) {
  for (const char* offer :
       {R"("offer": [1])", R"("offer": {"quantity": 3})", R"("offer": {"quantity": "0"})"}) {
    SCOPED_TRACE(offer);
    Quotation quotation{StartUpTexts(), std::nullopt};
    std::string reason;
    EXPECT_FALSE(
        Parse(std::string(R"({"format": "kelvora-quotation", "version": 1, "fields": {}, )") +
                  offer + "}",
              quotation, reason));
    EXPECT_EQ(reason.rfind("offer ", 0), 0u) << reason;
    EXPECT_FALSE(quotation.offer);
  }
}

}  // namespace
}  // namespace kelvora::quotation
