#include "components/ShellLink.h"

#include "support/ShellLinkBytes.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellLink, ReadsTheLocalTarget) {
  TTestFolder folder;
  const QString link = folder.Write("music.lnk", MakeLink("C:\\Music\\", "Queen"));
  EXPECT_EQ(ReadShellLinkTarget(link), QStringLiteral("C:/Music/Queen"));
  const QString plain = folder.Write("plain.lnk", MakeLink("/data/music", ""));
  EXPECT_EQ(ReadShellLinkTarget(plain), QStringLiteral("/data/music"));
}

TEST(ShellLink, AnythingElseGivesThePathBack) {
  TTestFolder folder;
  const QString notALink = folder.Write("text.lnk", "not a link at all");
  EXPECT_EQ(ReadShellLinkTarget(notALink), notALink);
  QByteArray truncated = MakeLink("C:\\x", "");
  truncated.truncate(0x4C + 8);
  const QString cut = folder.Write("cut.lnk", truncated);
  EXPECT_EQ(ReadShellLinkTarget(cut), cut);
  EXPECT_EQ(ReadShellLinkTarget(folder.Path("missing.lnk")), folder.Path("missing.lnk"));
}

}  // namespace
