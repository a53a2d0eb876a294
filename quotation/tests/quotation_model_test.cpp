/*
 * Drives QuotationModel through its public calls: texts are typed with SetText, an offer is set or
 * prices are filled, and the quotation is then saved, opened again or recovered. Heard listens to
 * the model's signals, so a test can check what was announced as well as the state left behind.
 * Modified() is held to be a comparison with what the file holds, or with a new quotation's texts
 * where there is no file, so undoing an edit clears it. Files are written to a temporary folder
 * that the fixture owns.
 */
#include "quotation/quotation_model.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace kelvora::quotation {
namespace {

// What the model said, in order.
struct Heard {
  int edited = 0;
  int fileChanged = 0;
  // The values modifiedChanged carried, in order: {true, false} shows both flips and that no
  // needless signal came between them.
  std::vector<bool> modified;

  // The connections hold this object's address, so it must not be copied or moved while the model
  // can still emit. Signals sent before it was built are not counted, which lets a test make its
  // setup edits first.
  explicit Heard(QuotationModel& model) {
    QObject::connect(&model, &QuotationModel::edited, [this] { ++edited; });
    QObject::connect(&model, &QuotationModel::fileChanged, [this] { ++fileChanged; });
    QObject::connect(&model, &QuotationModel::modifiedChanged,
                     [this](bool m) { modified.push_back(m); });
  }
};

class QuotationModelTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const {
    return dir_.filePath(QString::fromLatin1(name)).toStdString();
  }

  // gtest builds a new fixture for each test, so no test sees another's files; the folder goes
  // when the fixture does.
  QTemporaryDir dir_;
};

TEST_F(QuotationModelTest, AnEditRunsTheSheetsCascade) {
  QuotationModel model;
  model.SetText(Field::TxtWireWg, "20");
  // Nothing but the one field was typed, so the cost rests on a price the new sheet already holds:
  // 900.00 / 20 = 45.
  EXPECT_EQ(model.sheet().Text(Field::TxtWireCost), "900.00");
}

TEST_F(QuotationModelTest, AnEditAndItsUndoingAreHeardOnceEach) {
  QuotationModel model;
  Heard heard(model);
  EXPECT_FALSE(model.Modified());
  // Read from the sheet, not written out here, so the test holds whatever text a new quotation
  // starts with.
  const std::string before = model.sheet().Text(Field::TxtWireType);
  model.SetText(Field::TxtWireType, "Q");
  model.SetText(Field::TxtWireType, "QZ");
  EXPECT_TRUE(model.Modified());
  model.SetText(Field::TxtWireType, before);
  EXPECT_FALSE(model.Modified());
  // Three SetText calls give three edited signals, but the second finds the model modified
  // already, so modifiedChanged comes just at the first and the third.
  EXPECT_EQ(heard.edited, 3);
  EXPECT_EQ(heard.modified, (std::vector<bool>{true, false}));
}

TEST_F(QuotationModelTest, TheOfferIsPartOfTheQuotation) {
  QuotationModel model;
  Heard heard(model);
  Offer offer;
  offer.customer = "上海东方电气";
  model.SetOffer(offer);
  model.SetOffer(offer);  // the same again: nothing
  EXPECT_TRUE(model.Modified());
  EXPECT_EQ(heard.edited, 1);
  // Must stop the test on failure, as the next line dereferences the offer.
  ASSERT_TRUE(model.Current().offer);
  EXPECT_EQ(model.Current().offer->customer, "上海东方电气");
}

TEST_F(QuotationModelTest, ASaveMakesTheFileTheQuotationsAndAnOpenShowsItExactly) {
  QuotationModel model;
  model.SetText(Field::TxtWireType, "QZ-2 1.0");
  model.SetText(Field::TxtWireWg, "3");
  Offer offer;
  offer.date = "2026-12-25";
  model.SetOffer(offer);
  // Built after the edits, when the model is already modified, so the save's single change to
  // false is all it should hear.
  Heard heard(model);
  std::string error;
  ASSERT_TRUE(model.SaveTo(Path("q.kvq"), error)) << error;
  EXPECT_FALSE(model.Modified());
  EXPECT_EQ(model.file(),
            QFileInfo(QString::fromStdString(Path("q.kvq"))).absoluteFilePath().toStdString());
  EXPECT_EQ(heard.fileChanged, 1);
  EXPECT_EQ(heard.modified, (std::vector<bool>{false}));

  QuotationModel opened;
  ASSERT_TRUE(opened.Open(Path("q.kvq"), error)) << error;
  EXPECT_FALSE(opened.Modified());
  EXPECT_EQ(opened.Current().texts, model.Current().texts);
  EXPECT_EQ(opened.offer(), model.offer());
}

// What a register records of the quotation is the file's own bytes while
// nothing has changed, even a second later or for a file stamped years ago.
TEST_F(QuotationModelTest, TheFileTextIsTheBytesWrittenOrReadUntilAnEdit) {
  // Opened without QIODevice::Text, so no line end is translated and the comparison is byte for
  // byte.
  const auto bytes = [](const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  };
  QuotationModel model;
  model.SetText(Field::TxtWireWg, "3");
  std::string error;
  ASSERT_TRUE(model.SaveTo(Path("saved.kvq"), error)) << error;
  EXPECT_EQ(model.FileText(), bytes(Path("saved.kvq")));

  // A stamp years back, at UTC+8 (8 * 3600 seconds), makes a text stamped with the present time
  // differ from the old one, even where the quotation is equal.
  const QDateTime longAgo(QDate(2020, 3, 1), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);
  const std::string old = Serialize(model.Current(), longAgo);
  {
    // The inner block closes the file, and so flushes it, before Open reads it.
    QFile f(QString::fromStdString(Path("old.kvq")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(old.data(), static_cast<qint64>(old.size())),
              static_cast<qint64>(old.size()));
  }
  QuotationModel opened;
  ASSERT_TRUE(opened.Open(Path("old.kvq"), error)) << error;
  EXPECT_EQ(opened.FileText(), old);
  QuotationModel piped;
  // Here the text itself is handed over, with "-" standing where the path would be.
  ASSERT_TRUE(piped.Open("-", old, error)) << error;
  EXPECT_EQ(piped.FileText(), old);

  // An edit, and an edit undone: the text a save would write now.
  opened.SetText(Field::TxtWireWg, "4");
  EXPECT_NE(opened.FileText(), old);
  Quotation reread;
  // The stamp alone could make the two texts differ, so the new text is parsed to show that it
  // carries the edit.
  ASSERT_TRUE(Parse(opened.FileText(), reread, error)) << error;
  EXPECT_EQ(reread.texts, opened.Current().texts);
  // "3" is what old was serialized with, so the texts match the file again and its own bytes come
  // back, 2020 stamp included.
  opened.SetText(Field::TxtWireWg, "3");
  EXPECT_EQ(opened.FileText(), old);
  // A recovered copy that holds what its file holds.
  QuotationModel recovered;
  // The copy and old.kvq hold the same texts, so the model counts as unmodified and gives the
  // file's bytes, not a fresh serialization.
  recovered.Recover(model.Current(), Path("old.kvq"));
  EXPECT_FALSE(recovered.Modified());
  EXPECT_EQ(recovered.FileText(), old);
  recovered.SetText(Field::TxtWireWg, "5");
  EXPECT_NE(recovered.FileText(), old);
}

TEST_F(QuotationModelTest, AFailedOpenOrSaveChangesNothing) {
  QuotationModel model;
  model.SetText(Field::TxtWireWg, "3");
  Heard heard(model);
  std::string error;
  // One path has no file to read and the other no folder to write into; neither may become the
  // model's file or disturb the edit made above.
  EXPECT_FALSE(model.Open(Path("missing.kvq"), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(model.SaveTo(Path("no-such-folder/q.kvq"), error));
  EXPECT_TRUE(model.Modified());
  EXPECT_FALSE(model.HasFile());
  EXPECT_EQ(model.sheet().Text(Field::TxtWireWg), "3");
  EXPECT_EQ(heard.fileChanged, 0);
  EXPECT_TRUE(heard.modified.empty());
}

TEST_F(QuotationModelTest, ARecoveredCopyIsModifiedAgainstWhatItsFileHoldsNow) {
  QuotationModel saved;
  saved.SetText(Field::TxtWireWg, "3");
  std::string error;
  ASSERT_TRUE(saved.SaveTo(Path("q.kvq"), error)) << error;

  Quotation copy = saved.Current();
  // Set in the copy alone, so q.kvq still has the former text and the two differ in just this
  // field.
  copy.texts[Index(Field::TxtWireType)] = "typed after the save";
  QuotationModel model;
  model.Recover(copy, Path("q.kvq"));
  EXPECT_TRUE(model.HasFile());
  EXPECT_TRUE(model.Modified());
  model.SetText(Field::TxtWireType, saved.sheet().Text(Field::TxtWireType));
  EXPECT_FALSE(model.Modified()) << "back to what the file holds";

  QuotationModel withoutFile;
  // With an empty path there is no file to compare with; the copy differs from a new quotation in
  // both TxtWireWg and TxtWireType.
  withoutFile.Recover(copy, {});
  EXPECT_FALSE(withoutFile.HasFile());
  EXPECT_TRUE(withoutFile.Modified()) << "a new quotation's texts are what it is held against";
}

TEST_F(QuotationModelTest, AFileChangedElsewhereIsToldButADeletedOneIsNot) {
  QuotationModel model;
  std::string error;
  ASSERT_TRUE(model.SaveTo(Path("q.kvq"), error)) << error;
  EXPECT_FALSE(model.FileChangedElsewhere());
  {
    // Written past the model. The added blank alters the file's length and bytes, not just its
    // time, and the block closes it before the model looks.
    QFile other(QString::fromStdString(Path("q.kvq")));
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write(" ");
  }
  EXPECT_TRUE(model.FileChangedElsewhere());
  // The file differed a moment ago, yet once it is gone the answer must turn back to false.
  QFile::remove(QString::fromStdString(Path("q.kvq")));
  EXPECT_FALSE(model.FileChangedElsewhere());
}

constexpr prices::Day D(int y, unsigned m, unsigned d) {
  return prices::Day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}

// The wire stands twice so that the day asked for decides: 1 December gives 48, 24 December 52.8.
// ZJ-1 and QZ-9 are left out, which the tests rely on for their misses.
prices::PriceList CopperList() {
  prices::PriceList list;
  list.Add({Row::Wire, "QZ-2 1.0", "元/kg", "48", D(2026, 12, 1), ""});
  list.Add({Row::Wire, "QZ-2 1.0", "元/kg", "52.8", D(2026, 12, 24), ""});
  list.Add({Row::Core, "30Q130", "元/kg", "13.8", D(2026, 12, 1), ""});
  return list;
}

TEST_F(QuotationModelTest, FillingFromThePriceListIsAnEditThatKeepsItsDay) {
  QuotationModel model;
  model.SetText(Field::TxtWireType, "QZ-2 1.0");
  model.SetText(Field::TxtWireWg, "12.5");
  model.SetText(Field::TxtCoreType, "30Q130");
  model.SetText(Field::TxtCoreWg, "40");
  // A type the list lacks, with a price typed by hand that the fill must leave alone.
  model.SetText(Field::TxtBsType, "ZJ-1");
  model.SetText(Field::TxtBsPrice, "9");
  std::string saveError;
  ASSERT_TRUE(model.SaveTo(Path("q.kvq"), saveError)) << saveError;
  Heard heard(model);

  const prices::FillReport report = model.FillPrices(CopperList(), D(2026, 12, 24));
  EXPECT_EQ(report.filled.size(), 2U);
  ASSERT_EQ(report.notFound.size(), 1U);
  EXPECT_EQ(report.notFound[0].type, "ZJ-1");
  // 12.5 x 52.8 = 660.00, 40 x 13.8 = 552.00, the support's 9 x 0 kept.
  EXPECT_EQ(model.sheet().Text(Field::TxtWireCost), "660.00");
  EXPECT_EQ(model.sheet().Text(Field::TxtCoreCost), "552.00");
  EXPECT_EQ(model.sheet().Text(Field::TxtBsPrice), "9");
  // 660.00 + 552.00 + 0 = 1212.00, so the total has followed both new prices.
  EXPECT_EQ(model.sheet().Text(Field::TxtCost), "1212.00");
  EXPECT_EQ(model.sheet().PanelText(4), "￥1212.00");
  EXPECT_EQ(model.priceDate(), "2026-12-24");
  // Two prices and the date changed, but the whole fill is heard as one edit.
  EXPECT_EQ(heard.edited, 1);
  EXPECT_EQ(heard.modified, (std::vector<bool>{true}));

  std::string error;
  ASSERT_TRUE(model.SaveTo(Path("q.kvq"), error)) << error;
  QuotationModel reopened;
  ASSERT_TRUE(reopened.Open(Path("q.kvq"), error)) << error;
  EXPECT_EQ(reopened.priceDate(), "2026-12-24");
  EXPECT_FALSE(reopened.Modified());

  // The same prices from another day of the list change only the date,
  // which is a change of the quotation all the same.
  reopened.FillPrices(CopperList(), D(2026, 12, 25));
  EXPECT_EQ(reopened.priceDate(), "2026-12-25");
  EXPECT_TRUE(reopened.Modified());
}

TEST_F(QuotationModelTest, FillingThatFindsNothingKeepsThePriceDate) {
  QuotationModel model;
  model.SetText(Field::TxtWireType, "QZ-2 1.0");
  model.FillPrices(CopperList(), D(2026, 12, 1));
  // The second fill has no match for this type, so the 48 and the date of the first must both
  // stay.
  model.SetText(Field::TxtWireType, "QZ-9");
  const prices::FillReport report = model.FillPrices(CopperList(), D(2026, 12, 24));
  EXPECT_TRUE(report.filled.empty());
  EXPECT_EQ(model.priceDate(), "2026-12-01");
  EXPECT_EQ(model.sheet().Text(Field::TxtWirePrice), "48");
}

}  // namespace
}  // namespace kelvora::quotation
