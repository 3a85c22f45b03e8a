#pragma once

#include "components/PosixFile.h"
#include "fileio/FileReplace.h"
#include "id3/ID3ByteSource.h"
#include "id3/ID3FileInfo.h"

#include <QString>

#include <memory>

class TID3v1;
class TID3v2;

// One MP3 file with its two tags. The tags only parse and render bytes; the file owns the path,
// which file the path named when it was read, where each tag lies (the ID3v2 tag's area from
// the start to its real end, whatever its header claims; the ID3v1 tag in the last 128 bytes)
// and the commits that put rendered tags back. One object serves one file after another.
class TMP3File {
 public:
  TMP3File();
  ~TMP3File();
  TMP3File(const TMP3File&) = delete;
  TMP3File& operator=(const TMP3File&) = delete;

  // Reads both tags. Throws EGeneralError when the file cannot be opened or read, or its ID3v2
  // tag cannot be parsed.
  void Open(const QString& path);
  void Close();
  bool IsOpen() const { return FOpen; }
  const QString& FileName() const { return FFileName; }
  // At commit time, the path must still name this file.
  const TFileIdentity& Identity() const { return FIdentity; }
  TID3v2& ID3v2() { return *FID3v2; }
  const TID3v2& ID3v2() const { return *FID3v2; }
  TID3v1& ID3v1() { return *FID3v1; }
  const TID3v1& ID3v1() const { return *FID3v1; }

  // Whether MPEG audio begins where the ID3v2 tag's area ends.
  bool AudioAfterTag() const;
  // Read the first time it is asked for, so opening touches only the tags.
  const TID3FileInfo& AudioInfo();

  // Puts the ID3v2 tag into its area: in place when it fits, else into a rebuilt file. True
  // when the file changed; a tag that comes out as the file holds it is not written. Throws
  // EGeneralError when the tag cannot be written.
  bool CommitID3v2();
  // Writes the ID3v1 tag over the file's, or appends it when the file has none; true when the
  // file changed. Throws EGeneralError when it cannot.
  bool CommitID3v1();
  // Cut the tag off the file, measured on the file as it is now; the tag read again is empty.
  void EraseID3v2();
  void EraseID3v1();

 private:
  void RequireOpen() const;
  // Opened for writing at the first commit, once the path is seen to name the file read.
  int WritableFd();
  bool AreaHolds(int fd, const QByteArray& tag) const;

  QString FFileName;
  TFd FFile;
  TFileIdentity FIdentity;
  // The bytes of the file's start that parsing the ID3v2 tag took.
  TID3ByteSource FStart;
  // Its size, first page and last bytes as Open read them.
  TFileBytesTaken FTaken;
  std::unique_ptr<TID3v1> FID3v1;
  std::unique_ptr<TID3v2> FID3v2;
  TFd FWritable;
  TID3FileInfo FAudioInfo;
  bool FAudioInfoRead = false;
  bool FOpen = false;
  // The bytes read of the file's start still are its bytes.
  bool FHeadCurrent = false;
};

// True when the file is at least 128 bytes long and its last 128 bytes start with "TAG".
bool HasID3v1Block(const QString& path);
