#include "components/KelLogFile.h"
#include "catalogue/CoverArt.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v2.h"
#include "id3/MP3File.h"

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

struct TPictureCase {
  QStringList entries;  // a trailing "/" makes a folder
  QString expected;
};

TEST(CoverArt, PictureNamesMatchInAnyLetterCase) {
  const TPictureCase cases[] = {
      {{"cover.jpg"}, "cover.jpg"},
      // The order of the names holds whatever the case.
      {{"Front.jpg", "cover.jpg"}, "cover.jpg"},
      {{"Folder.jpg", "FRONT.jpg"}, "FRONT.jpg"},
      {{"folder.JPG"}, "folder.JPG"},
      // The exact spelling beats a variant listed before it.
      {{"FRONT.JPG", "Front.jpg", "front.jpg"}, "Front.jpg"},
      // Else the first variant in listing order.
      {{"cover.jpg", "Cover.JPG", "COVER.jpg"}, "COVER.jpg"},
      {{"fOLDER.jpg", "Folder.JPG"}, "Folder.JPG"},
      // A folder is no picture, in any case.
      {{"cover.jpg/", "COVER.JPG/", "front.jpg"}, "front.jpg"},
      // ".jpeg" and ".png" come after the three ".jpg" names, name by name.
      {{"front.png", "Folder.JPG"}, "Folder.JPG"},
      {{"front.png"}, "front.png"},
      {{"FOLDER.jpeg", "cover.PNG"}, "cover.PNG"},
      {{"Cover.png", "cover.jpeg"}, "cover.jpeg"},
      {{"folder.png", "Front.Jpeg"}, "Front.Jpeg"},
      // Near names do not count.
      {{"covers.jpg", "my cover.jpg", "Cover.jpg.txt", "cover.gif", "cover.jpe", "front.pngx"}, ""},
  };
  for (const TPictureCase& c : cases) {
    TTestFolder folder;
    const QString mp3 = folder.Write("song.mp3", MpegFrames(2));
    for (const QString& entry : c.entries) {
      if (entry.endsWith(u'/'))
        QDir().mkpath(folder.Path(entry));
      else
        folder.Write(entry, "picture");
    }
    const QString expected = c.expected.isEmpty() ? QString() : folder.Path(c.expected);
    EXPECT_EQ(GetPictureFileName(mp3, nullptr), expected) << c.entries.join(u' ').toStdString();
  }
}

TEST(CoverArt, EmbeddingReplacesTheLastFrontCoverOnly) {
  TTestFolder folder;
  const QString mp3 = folder.Write("song.mp3", MpegFrames(2));
  const QString picture = folder.Write("Cover.jpg", "\x89PNG-really");
  TMP3File file;
  TID3v2& tag = file.ID3v2();
  file.Open(mp3);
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
