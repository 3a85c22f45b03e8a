#include "editing/CoverArt.h"

#include "components/KelCommonUnit.h"
#include "components/KelLogFile.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v2.h"

#include <QFileInfo>

#include <unistd.h>

QString GetPictureFileName(const QString& MP3FileName, TKelLogFile* log) {
  const QString folder = ExtractFileDir(MP3FileName);
  for (const char* name : {"Cover.jpg", "Front.jpg", "Folder.jpg"}) {
    const QString path = (folder.endsWith(u'/') ? folder : folder + u'/') + QLatin1String(name);
    const QFileInfo info(path);
    if (!info.isFile()) continue;
    if (log && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
      log->SetLogText(QStringLiteral("Covert art file is read-only // File=") + path);
    return path;
  }
  return QString();
}

TID3PictureFrame* FrontCover(const TID3v2& tag) {
  TID3PictureFrame* last = nullptr;
  for (const TID3Frame* frame = tag.FindNextFrame(fiPicture, nullptr); frame;
       frame = tag.FindNextFrame(fiPicture, frame)) {
    auto* picture = dynamic_cast<const TID3PictureFrame*>(frame);
    if (picture && picture->PictureType() == ptCoverFront) last = const_cast<TID3PictureFrame*>(picture);
  }
  return last;
}

void EmbedPictureFile(TID3v2& tag, TID3PictureFrame* frontCover, const QString& pictureFileName) {
  QFile file(pictureFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EGeneralError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(pictureFileName, file.errorString()));
  const QByteArray data = file.readAll();
  TID3PictureFrame* frame = frontCover;
  if (!frame) frame = dynamic_cast<TID3PictureFrame*>(tag.AddFrame(fiPicture));
  frame->SetPictureType(ptCoverFront);
  frame->SetDescription(QString());
  frame->SetMIMEType(MimeTypeForExtension(ExtractFileExt(pictureFileName)).toLatin1());
  frame->SetData(data);
}
