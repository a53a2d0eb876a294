// The document where fontconfig knows no face: only the faces the program
// carries draw it, and a character none of them has refuses it, named.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtGlobal>

#include <string>

#include "document/customer_quotation.h"
#include "quotation/quotation_file.h"

namespace kelvora::document {
namespace {

// Prices a sheet at 921.02 and 133.48 and returns its content for the tests to alter. The static
// variables are initialised in the order they stand, on the first call, so the font configuration
// is set before the application exists.
Content ContentIn(Language language) {
  static int argc = 1;
  static char name[] = "carried_faces_tests";
  static char* argv[] = {name, nullptr};
  // Before the toolkit reads the font configuration.
  static const bool configured = qputenv("FONTCONFIG_FILE", KELVORA_NO_FONTS_CONF);
  (void)configured;
  // The toolkit keeps references to argc and argv, so they are static and last as long as the
  // application, which is not deleted.
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  quotation::FieldTexts texts = quotation::StartUpTexts();
  texts[Index(Field::TxtRMBCost)] = "921.02";
  texts[Index(Field::TxtWhj)] = "133.48";
  CostSheet sheet;
  sheet.Restore(texts);
  quotation::Offer offer;
  offer.customer = "上海东方电气";
  offer.product = "S11-M-100/10";
  offer.number = "20261225-1430";
  std::string reason;
  auto content = ContentOf(sheet, offer, Sender{"江苏某某变压器有限公司", "南京市", "", ""},
                           language, QDate(2026, 12, 25), reason);
  EXPECT_TRUE(content) << reason;
  // A refusal is recorded as a test failure above, and the empty content lets the caller run on
  // without reading an empty optional.
  return content.value_or(Content{});
}

TEST(CarriedFacesOnly, TheCarriedFacesDrawTheirOwnCharacters) {
  for (const LanguageName& l : kLanguages) {
    SCOPED_TRACE(l.name);
    Content content = ContentIn(l.language);
    content.offer.remarks = "交货期：30 天 ¥ № —";
    EXPECT_EQ(Undrawable(content), "");
    QTemporaryDir dir;
    std::string error;
    EXPECT_TRUE(WritePdf(dir.filePath("carried.pdf").toStdString(), content, error)) << error;
  }
}

TEST(CarriedFacesOnly, ACharacterNoFaceHasRefusesTheDocumentNamingIt) {
  const struct {
    // `put` changes content that is already made, so the refusal comes from looking for faces and
    // not from ContentOf. One character is named, the first without a face: 垚 in the remark of two
    // names.
    const char* name;
    void (*put)(Content&);
    const char* refusal;
  } cases[] = {
      {"a traditional customer", [](Content& c) { c.offer.customer = "台灣電力"; },
       "“灣”(U+7063) 没有可用的字体"},
      {"a rare character in a remark", [](Content& c) { c.offer.remarks = "张垚\n李堃"; },
       "“垚”(U+579A) 没有可用的字体"},
      {"a unit sign in a line's details",
       [](Content& c) { c.lines.front().details = "10 ㎸ / 0.4 kV"; },
       "“㎸”(U+33B8) 没有可用的字体"},
      {"a character beyond the basic plane in the sender's name, drawn bold",
       [](Content& c) { c.sender.name = "𠀋 Trafo"; }, "“𠀋”(U+2000B) 没有可用的字体"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Content content = ContentIn(Language::kZhEn);
    c.put(content);
    EXPECT_EQ(Undrawable(content), c.refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath("refused.pdf");
    std::string error;
    EXPECT_FALSE(WritePdf(path.toStdString(), content, error));
    // The error is the path, then the refusal in brackets, and no file may be left at that path.
    EXPECT_EQ(error, path.toStdString() + "：不能制作报价单（" + c.refusal + "）");
    EXPECT_FALSE(QFile::exists(path));
  }
}

}  // namespace
}  // namespace kelvora::document
