#include "components/GeneralError.h"
#include "components/KelFlatFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempFiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(KelFlatFile, LinesOfTheFormat) {
  const struct {
    const char* line;
    bool entry;
    const char* key;
    const char* data;
  } cases[] = {
      {"Abba\tPop\tRock", true, "Abba", "Pop"},
      {"Abba\t\t\tPop", true, "Abba", "Pop"},
      {"\tAbba\tPop", true, "Abba", "Pop"},
      {"Abba", true, "Abba", ""},
      {"Abba\t", true, "Abba", ""},
      {"#Abba\tPop", false, "", ""},
      {" #Abba\tPop", true, " #Abba", "Pop"},
      {"Abba\tPop # best", true, "Abba", "Pop "},
      {"Abba\t#Pop", true, "Abba", "Pop"},
      {"Abba\tPop#", true, "Abba", "Pop"},
      {"   ", true, "   ", ""},
      {"", false, "", ""},
      {"\t\t", false, "", ""},
      {"Abba\t###", false, "", ""},
  };
  const TKelFlatFile file;
  for (const auto& c : cases) {
    TFlatFileData entry;
    ASSERT_EQ(file.ParseLine(QString::fromUtf8(c.line), entry), c.entry) << c.line;
    if (!c.entry) continue;
    EXPECT_EQ(entry.Value, QString::fromUtf8(c.key)) << c.line;
    EXPECT_EQ(entry.ValueData, QString::fromUtf8(c.data)) << c.line;
  }
}

class FlatFileTest : public testing::Test {
 protected:
  void Load(const QByteArray& bytes) {
    FFile.FileName = FFolder.Write("data.def", bytes);
    FFile.Initialize();
  }
  TTestFolder FFolder;
  TKelFlatFile FFile;
};

TEST_F(FlatFileTest, ReadsEntriesInFileOrder) {
  EXPECT_EQ(FFile.Count(), -1);
  Load("# a comment\r\nAbba\tPop\n\nAbba\tDisco\rAC/DC\tRock\r\nBj*rk\tIcelandic");
  EXPECT_EQ(FFile.Count(), 4);
  EXPECT_EQ(FFile.StringList(), QStringList({"Abba", "Abba", "AC/DC", "Bj*rk"}));
  EXPECT_EQ(FFile.GetValueData("Abba"), QStringLiteral("Pop"));
  EXPECT_EQ(FFile.GetValueData("abba"), QString());
  EXPECT_EQ(FFile.IndexOfKey("abba"), 0);
  EXPECT_EQ(FFile.IndexOfKey("ac/dc"), 2);
  EXPECT_EQ(FFile.IndexOfKey("Queen"), -1);
  EXPECT_EQ(FFile.GetValueByIndex(1), QStringLiteral("Abba"));
  EXPECT_EQ(FFile.GetValueDataByIndex(1), QStringLiteral("Disco"));
  EXPECT_EQ(FFile.GetValueDataByIndex(4), QString());
  EXPECT_EQ(FFile.GetValueDataByIndex(-1), QString());
}

TEST_F(FlatFileTest, ByteOrderMarksAndAnsi) {
  Load(QByteArray("\xFF\xFE", 2) + QByteArray("B\0j\0\xF6\0r\0k\0\t\0I\0s\0", 16));
  EXPECT_EQ(FFile.GetValueData(QString::fromUtf8("Björk")), QStringLiteral("Is"));
  Load("\xEF\xBB\xBF" "Bj\xC3\xB6rk\tIs");
  EXPECT_EQ(FFile.GetValueData(QString::fromUtf8("Björk")), QStringLiteral("Is"));
  Load("Bj\xF6rk\tIs\x80");
  EXPECT_EQ(FFile.GetValueData(QString::fromUtf8("Björk")), QString::fromUtf8("Is€"));
}

TEST_F(FlatFileTest, LookUpsByWildcardAndData) {
  Load("Bj*rk\tIcelandic\nA\tRock\nB\tPop\n");
  EXPECT_EQ(FFile.GetValueDataWildcard(QString::fromUtf8("Björk")), QStringLiteral("Icelandic"));
  EXPECT_EQ(FFile.GetValueDataWildcard("Bjork"), QStringLiteral("Icelandic"));
  EXPECT_EQ(FFile.GetValueDataWildcard("Bjoerk"), QString());
  EXPECT_EQ(FFile.GetValue("Po"), QStringLiteral("B"));
  EXPECT_EQ(FFile.GetValue("Rock"), QStringLiteral("A"));
  EXPECT_EQ(FFile.GetValue("Jazz"), QString());
}

TEST_F(FlatFileTest, RegularExpressionSearches) {
  Load("Abba\tPop\nAC/DC\tRock\nBeatles\tPop Rock\n");
  EXPECT_EQ(FFile.SearchValue("^a", false), 2);
  EXPECT_EQ(FFile.SearchResults(), QStringList({"Pop", "Rock"}));
  EXPECT_EQ(FFile.SearchValue("^a", true), 0);
  EXPECT_EQ(FFile.SearchValueData("rock", false), 2);
  EXPECT_EQ(FFile.SearchResults(), QStringList({"AC/DC", "Beatles"}));
  EXPECT_EQ(FFile.SearchValueData("(", false), 0);
  EXPECT_EQ(FFile.SearchValue("", false), 0);
}

TEST_F(FlatFileTest, VolatileDataAndPersist) {
  Load("# kept out\nAbba\tPop\n\nQueen\n");
  EXPECT_FALSE(FFile.AddVolatileData("", "x", true));
  EXPECT_FALSE(FFile.AddVolatileData("Abba", "Disco", false));
  EXPECT_TRUE(FFile.AddVolatileData("Abba", "Disco", true));
  EXPECT_TRUE(FFile.AddVolatileData(QString::fromUtf8("Motörhead"), "Metal", false));
  EXPECT_EQ(FFile.Count(), 3);
  FFile.Persist();
  EXPECT_EQ(TTestFolder::Read(FFile.FileName), QByteArray("Abba\tDisco\r\nQueen\t\r\nMot\xF6rhead\tMetal\r\n"));
  TKelFlatFile again;
  again.FileName = FFile.FileName;
  again.Initialize();
  EXPECT_EQ(again.GetValueData("Queen"), QString());
  EXPECT_EQ(again.Count(), 3);
}

TEST_F(FlatFileTest, APersistThatFailsHalfWayLeavesTheOldFile) {
  Load("Abba\tPop\n");
  for (int i = 0; i < 500; ++i) FFile.AddVolatileData(QStringLiteral("Artist %1").arg(i), "Rock", false);
  {
    const TFileSizeLimit limit(100);
    EXPECT_THROW(FFile.Persist(), EGeneralError);
  }
  EXPECT_EQ(TTestFolder::Read(FFile.FileName), QByteArray("Abba\tPop\n"));
  EXPECT_EQ(QDir(FFolder.Path(".")).entryList(QDir::Files | QDir::Hidden), QStringList({"data.def"}));
}

TEST_F(FlatFileTest, PersistWithoutEntriesLeavesTheFileAlone) {
  Load("# only a comment\n");
  EXPECT_EQ(FFile.Count(), 0);
  FFile.Persist();
  EXPECT_EQ(TTestFolder::Read(FFile.FileName), QByteArray("# only a comment\n"));
}

TEST_F(FlatFileTest, AMissingFileEmptiesAnEarlierLoad) {
  Load("Abba\tPop\n");
  FFile.FileName = FFolder.Path("missing.def");
  FFile.Initialize();
  EXPECT_EQ(FFile.Count(), 0);
  EXPECT_TRUE(FFile.StringList().isEmpty());
}

TEST_F(FlatFileTest, AnUnreadableFileIsAnError) {
  FFile.FileName = FFolder.Path("folder.def");
  QDir().mkpath(FFile.FileName);
  EXPECT_THROW(FFile.Initialize(), EGeneralError);
}

}  // namespace
