#include "components/KelRegistryEnhanced.h"

#include "support/FileSizeLimit.h"
#include "support/TempFiles.h"

#include <QDir>


#include <gtest/gtest.h>

namespace {

class StoreTest : public testing::Test {
 protected:
  std::unique_ptr<TKelRegistryEnhanced> Open() {
    auto store = std::make_unique<TKelRegistryEnhanced>(FFile);
    store->Key = "Software\\Corvane\\Sonarium";
    return store;
  }
  TTestFolder FFolder;
  const QString FFile = FFolder.Path("config/Corvane/Sonarium/settings");
};

TEST_F(StoreTest, ValuesSurviveAndNamesIgnoreCase) {
  {
    auto store = Open();
    EXPECT_EQ(store->GetValueDefault("Options\\MaxSearchDepth", 5).toInt(), 5);
    store->SetValue("Options\\MaxSearchDepth", 3);
    store->SetValue("Options\\MP3tagPath", "/opt/tag \"x\"\\y");
    store->SetValue("Options\\Recursive", true);
    store->SetValue("Version", "0.1.0");
  }
  auto store = Open();
  EXPECT_EQ(store->GetValueDefault("Options\\MaxSearchDepth", 5), QVariant(3));
  EXPECT_EQ(store->GetValueDefault("options\\Mp3tagPath", "").toString(),
            QStringLiteral("/opt/tag \"x\"\\y"));
  EXPECT_EQ(store->GetValueDefault("Options\\\\Recursive", false).toBool(), true);
  EXPECT_EQ(store->GetValueDefault("\\Version\\", "").toString(), QStringLiteral("0.1.0"));
  store->Key = "Software\\Corvane\\Sonarium\\";
  EXPECT_EQ(store->GetValueDefault("Version", "").toString(), QStringLiteral("0.1.0"));
  EXPECT_TRUE(store->KeyExists("OPTIONS"));
  EXPECT_FALSE(store->KeyExists("Missing"));
  // The name keeps the case it was created with.
  store->SetValue("Options\\mp3TAGpath", "/other");
  EXPECT_TRUE(TTestFolder::Read(FFile).contains("\"MP3tagPath\"=\"/other\""));
}

TEST_F(StoreTest, AnEmptyKeyDoesNothing) {
  TKelRegistryEnhanced store(FFile);
  store.SetValue("Version", "x");
  EXPECT_FALSE(QFile::exists(FFile));
  EXPECT_EQ(store.GetValueDefault("Version", "default").toString(), QStringLiteral("default"));
}

TEST_F(StoreTest, DeleteKeyRemovesTheSubtree) {
  auto store = Open();
  store->SetValue("ListViewInfo\\Main Window", "1, 2");
  EXPECT_TRUE(store->DeleteKey("listviewinfo"));
  EXPECT_FALSE(store->KeyExists("ListViewInfo"));
  EXPECT_FALSE(store->DeleteKey("ListViewInfo"));
  EXPECT_EQ(Open()->GetValueDefault("ListViewInfo\\Main Window", "none").toString(), QStringLiteral("none"));
}

TEST(FormInfo, EncodingBothWays) {
  const TFormPlacement normal{621, 266, 123, 957, TFormPlacement::wsNormal};
  EXPECT_EQ(EncodeFormInfo(normal), QStringLiteral("621, 266, 123, 957, wsNormal"));
  TFormPlacement minimized = normal;
  minimized.State = TFormPlacement::wsMinimized;
  EXPECT_EQ(EncodeFormInfo(minimized), QStringLiteral("621, 266, 123, 957, "));
  EXPECT_EQ(DecodeFormInfo("621, 266, 123, 957, wsNormal"), normal);
  TFormPlacement maximized = normal;
  maximized.State = TFormPlacement::wsMaximized;
  EXPECT_EQ(DecodeFormInfo(EncodeFormInfo(maximized)), maximized);
  EXPECT_EQ(DecodeFormInfo("621, 266, 123, 957, ")->State, TFormPlacement::wsUnchanged);
  EXPECT_FALSE(DecodeFormInfo("621, 266, 123, 957").has_value());
  EXPECT_FALSE(DecodeFormInfo("").has_value());
  EXPECT_FALSE(DecodeFormInfo("a, 266, 123, 957, wsNormal").has_value());
}

TEST(ColumnWidths, EncodingBothWays) {
  EXPECT_EQ(EncodeColumnWidths({200, 300, 300, 150}), QStringLiteral("200, 300, 300, 150"));
  EXPECT_EQ(DecodeColumnWidths("200, 300, x"), QList<int>({200, 300, -1}));
  EXPECT_TRUE(DecodeColumnWidths("").isEmpty());
}

TEST_F(StoreTest, CheckListsAndMenus) {
  auto store = Open();
  const QList<TCheckItem> before = {{"Old", true}, {"Other", false}};
  EXPECT_EQ(store->GetCheckListBox("Genres", before, false), before);
  EXPECT_EQ(store->GetCheckListBox("Genres", before, true),
            QList<TCheckItem>({{"Old", true}, {"Other", true}}));
  store->SetCheckListBox("Genres", {{"B", false}, {"A", true}});
  const QList<TCheckItem> back = Open()->GetCheckListBox("Genres", before, true);
  EXPECT_EQ(back, QList<TCheckItem>({{"A", true}, {"B", false}}));
  store->SetCheckListBox("Genres", {{"C", true}});
  EXPECT_EQ(Open()->GetCheckListBox("Genres", {}, false), QList<TCheckItem>({{"C", true}}));

  EXPECT_FALSE(store->GetMenu("History Lists\\Browse").has_value());
  store->SetMenu("History Lists\\Browse", {"/music/c", "/music/a", "/music/b"});
  EXPECT_EQ(Open()->GetMenu("History Lists\\Browse"), QStringList({"/music/c", "/music/a", "/music/b"}));
  store->SetMenu("History Lists\\Browse", {});
  EXPECT_EQ(Open()->GetMenu("history lists\\browse"), QStringList());
  EXPECT_EQ(Open()->GetValueDefault("History Lists\\Browse\\Count", -1), QVariant(0));
}

TEST_F(StoreTest, ADamagedStoreIsSetAsideAndTheProgramStartsFromDefaults) {
  QDir().mkpath(QFileInfo(FFile).absolutePath());
  QFile damaged(FFile);
  damaged.open(QIODevice::WriteOnly);
  damaged.write("Sonarium settings 1\n[Software\\Corvane\\Sonarium]\n\"Version\"=\"0.1");
  damaged.close();
  auto store = Open();
  EXPECT_EQ(store->GetValueDefault("Version", "none").toString(), QStringLiteral("none"));
  const QStringList aside = QDir(QFileInfo(FFile).absolutePath()).entryList({"settings.damaged-*"});
  ASSERT_EQ(aside.size(), 1);
  store->SetValue("Version", "0.2");
  EXPECT_EQ(Open()->GetValueDefault("Version", "").toString(), QStringLiteral("0.2"));
}

TEST_F(StoreTest, ASaveThatFailsHalfWayLeavesTheOldStore) {
  auto store = Open();
  store->SetValue("Version", "old");
  const QByteArray before = TTestFolder::Read(FFile);
  {
    const TFileSizeLimit limit(before.size() + 10);
    store->SetValue("Big", QString(4096, u'x'));
  }
  EXPECT_FALSE(store->LastSaveError().isEmpty());
  EXPECT_EQ(TTestFolder::Read(FFile), before);
  EXPECT_EQ(QDir(QFileInfo(FFile).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"settings"}));
}

}  // namespace
