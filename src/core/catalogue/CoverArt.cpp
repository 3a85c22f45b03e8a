#include "catalogue/CoverArt.h"

#include "components/KelCommonUnit.h"
#include "components/KelFileFind.h"
#include "components/KelLogFile.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3v2.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

// The names the program has always looked for come first; what rippers and players on other
// systems write (".jpeg", ".png") only after them.
const QLatin1String kPictureNames[] = {
    QLatin1String("Cover.jpg"),  QLatin1String("Front.jpg"),   QLatin1String("Folder.jpg"),
    QLatin1String("Cover.jpeg"), QLatin1String("Cover.png"),   QLatin1String("Front.jpeg"),
    QLatin1String("Front.png"),  QLatin1String("Folder.jpeg"), QLatin1String("Folder.png")};

// The picture file for the first name that has one, whatever its letter case (rippers on
// Linux write "cover.jpg"): the exact spelling, else the first case variant in listing order.
// Empty when there is none.
QString FindPicture(const QString& prefix) {
  // The spelling the program has always looked for costs no folder listing.
  const QString first = prefix + kPictureNames[0];
  if (QFileInfo(first).isFile()) return first;

  const QStringList listed = ListFolderNames(prefix);
  for (const QLatin1String name : kPictureNames) {
    if (listed.contains(name) && QFileInfo(prefix + name).isFile()) return prefix + name;
    const QString lowered = LowerCaseAZ(name);
    for (const QString& entry : listed) {
      if (entry.size() == name.size() && LowerCaseAZ(entry) == lowered &&
          QFileInfo(prefix + entry).isFile())
        return prefix + entry;
    }
  }
  return QString();
}

}  // namespace

QString GetPictureFileName(const QString& MP3FileName, TKelLogFile* log) {
  const QString folder = ExtractFileDir(MP3FileName);
  const QString path = FindPicture(folder.endsWith(u'/') ? folder : folder + u'/');
  if (!path.isEmpty() && log && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
    log->SetLogText(QStringLiteral("Covert art file is read-only // File=") + path);
  return path;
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
