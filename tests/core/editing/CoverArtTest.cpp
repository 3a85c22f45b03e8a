#include "components/KelLogFile.h"
#include "editing/CoverArt.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v2.h"

#include "support/ID3Bytes.h"
#include "support/TempFiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(CoverArt, PictureFileLookUpOrder) {
  TTestFolder folder;
  const QString mp3 = folder.Write("song.mp3", MpegFrames(2));
  EXPECT_EQ(GetPictureFileName(mp3, nullptr), QString());
  QDir().mkpath(folder.Path("Cover.jpg"));  // a folder is no picture
  folder.Write("Folder.jpg", "F");
  EXPECT_EQ(GetPictureFileName(mp3, nullptr), folder.Path("Folder.jpg"));
  folder.Write("Front.jpg", "F");
  EXPECT_EQ(GetPictureFileName(mp3, nullptr), folder.Path("Front.jpg"));
}

TEST(CoverArt, EmbeddingReplacesTheLastFrontCoverOnly) {
  TTestFolder folder;
  const QString mp3 = folder.Write("song.mp3", MpegFrames(2));
  const QString picture = folder.Write("Cover.jpg", "\x89PNG-really");
  TID3v2 tag;
  tag.SetFileName(mp3);
  tag.Open();
  tag.Images().SetPicture(ptCoverBack, "back", "image/png");
  EmbedPictureFile(tag, FrontCover(tag), picture);
  ASSERT_EQ(tag.GetFrameCountFor(fiPicture), 2);
  EXPECT_EQ(tag.Images().Picture(ptCoverBack), QByteArray("back"));
  TID3PictureFrame* front = FrontCover(tag);
  ASSERT_NE(front, nullptr);
  // The type follows the file's extension, not its content.
  EXPECT_EQ(front->MIMEType(), QByteArray("image/jpeg"));
  EXPECT_EQ(front->Data(), QByteArray("\x89PNG-really"));

  auto* second = static_cast<TID3PictureFrame*>(tag.AddFrame(fiPicture));
  second->SetPictureType(ptCoverFront);
  second->SetDescription("later");
  second->SetData("old");
  EmbedPictureFile(tag, FrontCover(tag), picture);
  EXPECT_EQ(tag.GetFrameCountFor(fiPicture), 3);
  EXPECT_EQ(front->Data(), QByteArray("\x89PNG-really"));
  EXPECT_EQ(second->Data(), QByteArray("\x89PNG-really"));
  EXPECT_EQ(second->Description(), QString());
  EXPECT_EQ(second->Index(), 2);
  EXPECT_THROW(EmbedPictureFile(tag, nullptr, folder.Path("missing.jpg")), EGeneralError);
}

}  // namespace
