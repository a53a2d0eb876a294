/*
 * Checks the offer a quotation may carry: read from JSON text, written to a file or a recovery
 * copy, and set one text at a time by key. The reading tests hand Parse short JSON texts; the
 * writing tests build an offer with NewOffer, send it through a temporary folder and compare what
 * comes back. SetOfferText and SetLineText run from tables where an empty reason means the value
 * is taken. A refusal must give the expected start of a reason and leave its target as it was.
 */
#include "quotation/offer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "quotation/quotation_file.h"

namespace kelvora::quotation {
namespace {

// With no offer in the text the optional must stay empty, not turn into an offer of defaults.
// "later" holds an object with an array in it, so the reader has to get past a nested value and
// not just a text.
constexpr char kWithoutOffer[] = R"({"format": "kelvora-quotation", "version": 1,
    "saved": "2026-12-25T14:30:00+08:00", "later": {"a": [1, 2]},
    "fields": {"TxtWireWg": "2"}})";

TEST(Offer, AVersionOneFileReadsWithAndWithoutAnOfferAndIgnoresWhatItDoesNotKnow) {
  Quotation plain;
  std::string reason;
  ASSERT_TRUE(Parse(kWithoutOffer, plain, reason)) << reason;
  EXPECT_FALSE(plain.offer);
  EXPECT_EQ(plain.texts[Index(Field::TxtWireWg)], "2");

  // Unknown members stand at both levels: "colour" inside the offer and "file" beside it. A
  // recovery copy uses "file" for a text, yet a number there must not make Parse fail.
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
  // A null `date` leaves the member out of the JSON, while an empty one writes it as an empty
  // text. The expected values hang on that difference.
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
    // A `saved` fragment brings its own trailing comma, so an empty one still leaves valid JSON.
    // 23:30 at +08:00 is already 00:30 of the next day at +09:00, so the expected 2026-12-01 is
    // the day as the stamp writes it, whatever zone the test runs in.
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
  // NewOffer takes number and day from the moment it is given, to the minute: 14:30 on 25 December
  // 2026 gives 20261225-1430. A fixed moment keeps the test independent of the clock.
  Quotation quotation{StartUpTexts(), NewOffer(QDateTime(QDate(2026, 12, 25), QTime(14, 30)))};
  // Quotes, a line break and a tab need escapes in JSON; the Chinese characters have to come back
  // byte for byte.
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

// Every member an offer holds, each line's too, filled with a text of its
// own that the file must carry back.
Offer FullOffer() {
  Offer offer = NewOffer(QDateTime(QDate(2026, 12, 25), QTime(14, 30)));
  // Passes over members that take no free text: numbers with a greatest value, days and fixed
  // choices. The made-up text would be refused when the file is read, so these keep what NewOffer
  // gave them.
  for (const OfferKey& key : kOfferKeys) {
    if (key.max == 0 && !key.day && key.choices.empty())
      offer.*key.member = std::string(key.name) + " \"文\"\n";
  }
  // Set by hand, because the loop leaves out members with fixed choices.
  offer.quoted = std::string(kQuotedForeign);
  offer.lines.resize(2);
  for (std::size_t l = 0; l < offer.lines.size(); ++l) {
    // The line's index goes into the text, so "description0" and "description1" differ, and lines
    // swapped or doubled on the way would not compare equal. Prices and ranged numbers are left
    // out for the same reason as above.
    for (const LineKey& key : kLineKeys) {
      if (key.max == 0 && !key.price)
        offer.lines[l].*key.member = std::string(key.name) + std::to_string(l) + "\t行";
    }
    // Values a line accepts: the quantities become 2 and 3, which also tells the lines apart.
    offer.lines[l].quantity = std::to_string(l + 2);
    offer.lines[l].unitPrice = "800.5";
  }
  // The first line gets no foreign price, which a line may lack, so both cases make the trip.
  offer.lines[1].foreignUnitPrice = "116.01";
  return offer;
}

TEST(Offer, EveryMemberAndEveryLineRoundTripThroughTheFileAndTheRecoveryCopy) {
  QTemporaryDir dir;
  const Quotation quotation{StartUpTexts(), FullOffer()};
  std::string error;
  const std::string path = dir.filePath("a.kvq").toStdString();
  ASSERT_TRUE(WriteFile(path, quotation, error)) << error;
  Quotation back;
  ASSERT_TRUE(ReadFile(path, back, error)) << error;
  EXPECT_EQ(back.offer, quotation.offer);

  // The copy takes its own way to the disk: SerializeRecoveryCopy makes the text, naming the file
  // it belongs to, and WriteRecoveryCopy stores it.
  const std::string copy = dir.filePath("copy.kvq").toStdString();
  ASSERT_TRUE(WriteRecoveryCopy(
      copy, SerializeRecoveryCopy(quotation, QDateTime::currentDateTime(), "a.kvq"), error))
      << error;
  Quotation recovered;
  std::string file;
  ASSERT_TRUE(ReadRecoveryCopy(copy, recovered, file, error)) << error;
  EXPECT_EQ(recovered.offer, quotation.offer);
}

// The file stays of version 1: an offer of before reads with the defaults
// of what it lacks, and the members are where a reader of before looks
// past them.
TEST(Offer, AnOfferOfBeforeTakesTheDefaultsOfTheNewMembers) {
  Quotation read;
  std::string reason;
  ASSERT_TRUE(Parse(R"({"format": "kelvora-quotation", "version": 1, "fields": {},
      "offer": {"customer": "Ostwind AG", "date": "2026-12-01"}})",
                    read, reason))
      << reason;
  ASSERT_TRUE(read.offer);
  EXPECT_EQ(read.offer->unit, "台");
  EXPECT_EQ(read.offer->quoted, "both");
  EXPECT_TRUE(read.offer->lines.empty());
  // The full offer uses the newer members and lines, so this shows that writing them does not
  // raise the version. Parse refuses a file of version 2 as made by a newer program.
  const std::string written = Serialize(Quotation{StartUpTexts(), FullOffer()}, QDateTime());
  EXPECT_NE(written.find(R"("version": 1,)"), std::string::npos);
}

TEST(Offer, RefusesValuesOutOfRangeOrTooLong) {
  // Several rows stand on both sides of a limit: 999999999 and 1000000000, 3650 and 3651, 65535
  // and 65536 characters. The long row of nines exceeds 64 bits and must be refused, not wrap
  // round into the range. 29 February is a day in 2024, a leap year, but not in 2026.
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
      {"quoted", "both", ""},
      {"quoted", "rmb", ""},
      {"quoted", "foreign", ""},
      {"quoted", "", "quoted 须是 both、rmb 或 foreign"},
      {"quoted", "RMB", "quoted 须是"},
      {"unit", "", ""},
      {"details", "100 kVA\n10/0.4 kV", ""},
      {"warranty", std::string(65536, 'x'), "warranty 长于 65535 个字符"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text.substr(0, 30));
    Offer offer;
    const Offer before = offer;
    std::string reason;
    const bool taken = SetOfferText(offer, c.key, c.text, reason);
    EXPECT_EQ(taken, *c.reason == '\0');
    if (taken) {
      // Looked up only once the text was taken: "colour" names no member, so there would be
      // nothing to point to.
      EXPECT_EQ(offer.*OfferKeyNamed(c.key)->member, c.text);
    } else {
      // The expected reason need only begin the one given, so rows can leave off the part another
      // row has spelled out.
      EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
      EXPECT_EQ(offer, before);
    }
  }
}

TEST(Offer, ALineRefusesWhatItCannotTake) {
  // " 800.5 " is taken and, by the check below, kept with its blanks: a price is stored as typed.
  // An empty text is refused for unitPrice but taken for foreignUnitPrice, which is optional.
  const struct {
    const char* key;
    std::string text;
    const char* reason;  // empty: taken
  } cases[] = {
      {"quantity", "999999999", ""},
      {"quantity", "0", "quantity 须是 1 到 999999999 的整数"},
      {"quantity", "1.5", "quantity 须是"},
      {"unitPrice", "800", ""},
      {"unitPrice", " 800.5 ", ""},
      {"unitPrice", "-5", ""},  // a number; the document refuses it
      {"unitPrice", "", "unitPrice 须是数"},
      {"unitPrice", "800元", "unitPrice 须是数"},
      {"foreignUnitPrice", "", ""},
      {"foreignUnitPrice", "1e3", ""},
      {"foreignUnitPrice", "n/a", "foreignUnitPrice 须是数"},
      {"description", std::string(65536, 'x'), "description 长于 65535 个字符"},
      {"colour", "blue", "没有 colour 这一项"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text.substr(0, 30));
    OfferLine line;
    const OfferLine before = line;
    std::string reason;
    const bool taken = SetLineText(line, c.key, c.text, reason);
    EXPECT_EQ(taken, *c.reason == '\0');
    if (taken) {
      EXPECT_EQ(line.*LineKeyNamed(c.key)->member, c.text);
    } else {
      EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
      EXPECT_EQ(line, before);
    }
  }
}

TEST(Offer, AFileWithARefusedOfferIsRefusedAndChangesNothing) {
  std::string tooMany = R"("offer": {"lines": [)";
  // Runs up to and including kMaxOfferLines, which makes one line too many. The lines themselves
  // are valid, so their number is the sole ground for refusing.
  for (std::size_t i = 0; i <= kMaxOfferLines; ++i) {
    tooMany += std::string(i > 0 ? ", " : "") + R"({"unitPrice": "1"})";
  }
  tooMany += "]}";
  // Wrong types and bad values at each depth: the offer, its lines, one line's member. A good line
  // ahead of a bad one does not save the offer, and a line with just a description is refused for
  // want of a price.
  for (const std::string& offer :
       {std::string(R"("offer": [1])"), std::string(R"("offer": {"quantity": 3})"),
        std::string(R"("offer": {"quantity": "0"})"), std::string(R"("offer": {"quoted": "all"})"),
        std::string(R"("offer": {"lines": {}})"), std::string(R"("offer": {"lines": [1]})"),
        std::string(R"("offer": {"lines": [{"unitPrice": "1", "quantity": 3}]})"),
        std::string(R"("offer": {"lines": [{"unitPrice": "1"}, {"unitPrice": "x"}]})"),
        std::string(R"("offer": {"lines": [{"description": "运费"}]})"), tooMany}) {
    SCOPED_TRACE(offer.substr(0, 80));
    Quotation quotation{StartUpTexts(), std::nullopt};
    std::string reason;
    EXPECT_FALSE(
        Parse(std::string(R"({"format": "kelvora-quotation", "version": 1, "fields": {}, )") +
                  offer + "}",
              quotation, reason));
    SCOPED_TRACE(reason);
    // The reason has to say that the fault lies in the offer, wherever inside it was found.
    EXPECT_EQ(reason.rfind("offer ", 0), 0u) << reason;
    EXPECT_FALSE(quotation.offer);
  }
}

}  // namespace
}  // namespace kelvora::quotation
