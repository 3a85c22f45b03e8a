#pragma once

#include "id3/ID3v1.h"
#include "id3/MP3File.h"
#include "support/FixFixture.h"

#include <QFile>

// A fix fixture whose quick edits and Properties writes take a private lock and never wait
// on the event loop.
class TEditFixture : public TFixFixture {
 protected:
  TEditFixture() {
    FCore->BulkEditor.EventPump = nullptr;
    FCore->BulkEditor.WriteLockFile = FHome.Path("write.lock");
    FCore->Properties.EventPump = nullptr;
    FCore->Properties.WriteLockFile = FHome.Path("write.lock");
  }
  // A picture frame of a 2.3 tag (2.4 when major is 4): Latin-1 description.
  static QByteArray Picture(int major, int type, const QByteArray& mime, const QByteArray& data) {
    return Frame(major, "APIC", QByteArray(1, '\0') + mime + '\0' + char(type) + '\0' + data);
  }
  // A comment frame with an English language code.
  static QByteArray Comment(int major, const QByteArray& description, const QByteArray& text) {
    return Frame(major, "COMM", QByteArray(1, '\0') + "eng" + description + '\0' + text);
  }
  static void AppendBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
  }
  static void SetModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(time, QFileDevice::FileModificationTime);
  }
  // The front covers of the file's tag in frame order, as their MIME type and data.
  QList<QPair<QByteArray, QByteArray>> Pictures(const QString& path, TID3PictureType type) {
    QList<QPair<QByteArray, QByteArray>> found;
    TID3v2& tag = Reopen(path);
    for (const TID3Frame* f = tag.FindFirstFrame(fiPicture); f;
         f = tag.FindNextFrame(fiPicture, f)) {
      auto* picture = dynamic_cast<const TID3PictureFrame*>(f);
      if (picture && picture->PictureType() == type)
        found.append({picture->MIMEType(), picture->Data()});
    }
    return found;
  }
  static TID3v1 V1Of(const QString& path) {
    TMP3File file;
    file.Open(path);
    return file.ID3v1();
  }
  const QDateTime FOldTime{QDate(2003, 4, 5), QTime(6, 7, 8), Qt::UTC};
};
