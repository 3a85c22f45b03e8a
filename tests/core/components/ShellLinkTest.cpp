#include "components/ShellLink.h"

#include "support/TempFiles.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray U32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// A link with an item-ID list and a LinkInfo block holding a local base path and a suffix.
QByteArray MakeLink(const QByteArray& base, const QByteArray& suffix) {
  QByteArray header = U32(0x4C) + QByteArray(16, '\x01') + U32(0x1 | 0x2);
  header += QByteArray(0x4C - header.size(), '\0');
  const QByteArray idList = QByteArray("\x04\x00", 2) + QByteArray(4, '\x07');
  const quint32 headerSize = 28;
  const QByteArray volume = U32(16) + QByteArray(12, '\0');
  const quint32 baseOffset = headerSize + volume.size();
  const quint32 suffixOffset = baseOffset + base.size() + 1;
  QByteArray info = U32(0) + U32(headerSize) + U32(1) + U32(headerSize) + U32(baseOffset) + U32(0) +
                    U32(suffixOffset) + volume + base + '\0' + suffix + '\0';
  info.replace(0, 4, U32(info.size()));
  return header + idList + info;
}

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
