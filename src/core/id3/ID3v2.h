#pragma once

#include "id3/ID3Controller.h"
#include "id3/ID3FrameTypes.h"

#include <QDateTime>
#include <QStringList>

// Typed access to the text frames of a controller's tag. Reading a missing frame gives the
// empty value; setting finds or creates the frame while the controller is active.
class TID3Text {
 public:
  explicit TID3Text(TID3Controller& controller) : FController(controller) {}

  QString Text(TID3FrameID id) const;
  void SetText(TID3FrameID id, const QString& value);
  // Creates the frame when missing (while active), as a list editor expects to find one.
  QStringList List(TID3FrameID id);
  void SetList(TID3FrameID id, const QStringList& value);
  quint32 Number(TID3FrameID id) const;
  void SetNumber(TID3FrameID id, quint32 value);
  QDateTime Timestamp(TID3FrameID id) const;
  void SetTimestamp(TID3FrameID id, const QDateTime& value);

#define ID3_TEXT(Name, Id)                  \
  QString Name() const { return Text(Id); } \
  void Set##Name(const QString& v) { SetText(Id, v); }
#define ID3_LIST(Name, Id)                \
  QStringList Name() { return List(Id); } \
  void Set##Name(const QStringList& v) { SetList(Id, v); }
#define ID3_NUMBER(Name, Id)                  \
  quint32 Name() const { return Number(Id); } \
  void Set##Name(quint32 v) { SetNumber(Id, v); }
#define ID3_TIMESTAMP(Name, Id)                    \
  QDateTime Name() const { return Timestamp(Id); } \
  void Set##Name(const QDateTime& v) { SetTimestamp(Id, v); }

  ID3_TEXT(Album, fiAlbum)
  ID3_TEXT(AlbumSortOrder, fiAlbumSortOrder)
  ID3_TEXT(Band, fiBand)
  ID3_TEXT(BPMStr, fiBPM)
  ID3_LIST(Composer, fiComposer)
  ID3_TEXT(Conductor, fiConductor)
  ID3_LIST(ContentType, fiContentType)
  ID3_TEXT(ContentGroup, fiContentGroup)
  ID3_TEXT(Copyright, fiCopyright)
  ID3_TEXT(Date, fiDate)
  ID3_TEXT(EncodedBy, fiEncodedBy)
  ID3_TEXT(EncoderSettings, fiEncoderSettings)
  ID3_TIMESTAMP(EncodingTime, fiEncodingTime)
  ID3_TEXT(FileOwner, fiFileOwner)
  ID3_TEXT(FileType, fiFileType)
  ID3_TEXT(InitialKey, fiInitialKey)
  ID3_TEXT(ISRC, fiISRC)
  ID3_LIST(Language, fiLanguage)
  ID3_LIST(LeadArtist, fiLeadArtist)
  ID3_LIST(Lyricist, fiLyricist)
  ID3_TEXT(MediaType, fiMediaType)
  ID3_TEXT(MixArtist, fiMixArtist)
  ID3_TEXT(Mood, fiMood)
  ID3_TEXT(NetRadioOwner, fiNetRadioOwner)
  ID3_TEXT(NetRadioStation, fiNetRadioStation)
  ID3_TEXT(OrigAlbum, fiOrigAlbum)
  ID3_LIST(OrigArtist, fiOrigArtist)
  ID3_TEXT(OrigFileName, fiOrigFileName)
  ID3_LIST(OrigLyricist, fiOrigLyricist)
  ID3_TIMESTAMP(OrigReleaseTime, fiOrigReleaseTime)
  ID3_NUMBER(OrigYear, fiOrigYear)
  ID3_TEXT(PartInSet, fiPartInSet)
  ID3_TEXT(PerformerSortOrder, fiPerformerSortOrder)
  ID3_NUMBER(PlaylistDelay, fiPlaylistDelay)
  ID3_TEXT(ProducedNotice, fiProducedNotice)
  ID3_TEXT(Publisher, fiPublisher)
  ID3_TEXT(RecordingDates, fiRecordingDates)
  ID3_TIMESTAMP(RecordingTime, fiRecordingTime)
  ID3_TIMESTAMP(ReleaseTime, fiReleaseTime)
  ID3_TEXT(SetSubTitle, fiSetSubTitle)
  ID3_NUMBER(Size, fiSize)
  ID3_NUMBER(SongLen, fiSongLen)
  ID3_TEXT(SubTitle, fiSubTitle)
  ID3_TIMESTAMP(TaggingTime, fiTaggingTime)
  ID3_TEXT(Time, fiTime)
  ID3_TEXT(Title, fiTitle)
  ID3_TEXT(TitleSortOrder, fiTitleSortOrder)
  ID3_TEXT(TrackNum, fiTrackNum)
  ID3_NUMBER(Year, fiYear)
#undef ID3_TEXT
#undef ID3_LIST
#undef ID3_NUMBER
#undef ID3_TIMESTAMP

 private:
  TID3Controller& FController;
};

// The user-defined text (TXXX) or URL (WXXX) frames, one at a time by ItemIndex.
class TID3UserDefined {
 public:
  TID3UserDefined(TID3Controller& controller, TID3FrameID frameID)
      : FController(controller), FFrameID(frameID) {}
  int ItemCount() const;
  int ItemIndex() const;
  QString Description() const;
  void SetDescription(const QString& value);
  // The value of a TXXX frame, or the URL of a WXXX frame.
  QString Value() const;
  void SetValue(const QString& value);
  void Add(const QString& description, const QString& value);

 private:
  TID3Frame* Current() const;
  TID3Controller& FController;
  TID3FrameID FFrameID;
  int FItemIndex = 0;
};

// Pictures by type, as the bytes of the image file (which QImage decodes from memory).
class TID3Images {
 public:
  TID3Images(TID3Controller& controller, const bool& processPictures)
      : FController(controller), FProcessPictures(processPictures) {}
  QByteArray Picture(TID3PictureType type) const;
  QString PictureMIMEType(TID3PictureType type) const;
  // Stores the image in the picture frame of its type (created when missing).
  void SetPicture(TID3PictureType type, const QByteArray& data, const QString& MIMEType);
  QString Info(TID3PictureType type) const;

 private:
  TID3PictureFrame* Frame(TID3PictureType type, bool create) const;
  TID3Controller& FController;
  const bool& FProcessPictures;
};

// The controller the program uses: the tag and typed access to its common frames.
class TID3v2 : public TID3Controller {
 public:
  explicit TID3v2(const QString& name = QStringLiteral("ID3v21"));

  TID3Text& Texts() { return FID3Text; }
  TID3UserDefined& UserDefinedText() { return FUserDefinedText; }
  TID3Images& Images() { return FImages; }
  void SetProcessPictures(bool value) { FProcessPictures = value; }

  // The version of the tag's header; setting it converts the frames.
  TID3Version Version() const { return Header().Version(); }
  void SetVersion(TID3Version version);

 private:
  bool FProcessPictures = true;
  TID3Text FID3Text{*this};
  TID3UserDefined FUserDefinedText{*this, fiUserText};
  TID3Images FImages{*this, FProcessPictures};
};
