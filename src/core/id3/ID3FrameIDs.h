#pragma once

#include <QString>

#include <cstdint>

// Every frame kind the tag library knows, in registry order.
enum TID3FrameID : std::uint8_t {
  fiErrorFrame, fiPaddingFrame, fiUnknownFrame, fiAudioCrypto, fiPicture, fiAudioSeekPoint,
  fiComment, fiCommercial, fiCryptoReg, fiEqualization2, fiEqualization, fiEventTiming,
  fiGeneralObject, fiGroupingReg, fiInvolvedPeople, fiLinkedInfo, fiCDID, fiMPEGLookup,
  fiOwnership, fiPrivate, fiPlayCounter, fiPopularimeter, fiPositionsync, fiBufferSize,
  fiVolumeAdj2, fiVolumeAdj, fiReverb, fiSeekFrame, fiSignature, fiSyncedLyrics, fiSyncedTempo,
  fiAlbum, fiBPM, fiComposer, fiContentType, fiCopyright, fiDate, fiEncodingTime,
  fiPlaylistDelay, fiOrigReleaseTime, fiRecordingTime, fiReleaseTime, fiTaggingTime,
  fiInvolvedPeople2, fiEncodedBy, fiLyricist, fiFileType, fiTime, fiContentGroup, fiTitle,
  fiSubTitle, fiInitialKey, fiLanguage, fiSongLen, fiMusicianCreditList, fiMediaType, fiMood,
  fiOrigAlbum, fiOrigFileName, fiOrigLyricist, fiOrigArtist, fiOrigYear, fiFileOwner,
  fiLeadArtist, fiBand, fiConductor, fiMixArtist, fiPartInSet, fiProducedNotice, fiPublisher,
  fiTrackNum, fiRecordingDates, fiNetRadioStation, fiNetRadioOwner, fiSize, fiAlbumSortOrder,
  fiPerformerSortOrder, fiTitleSortOrder, fiISRC, fiEncoderSettings, fiSetSubTitle, fiUserText,
  fiYear, fiUniqueFileID, fiTermsOfUse, fiUnsyncedLyrics, fiWWWCommercialInfo, fiWWWCopyright,
  fiWWWAudioFile, fiWWWArtist, fiWWWAudioSource, fiWWWRadioPage, fiWWWPayment, fiWWWPublisher,
  fiWWWUser, fiMetaCrypto, fiMetaCompression,
};

inline constexpr int kID3FrameIDCount = fiMetaCompression + 1;

// The tag versions a frame kind exists in, as bits.
enum TID3VersionBits : std::uint8_t { vb22 = 1, vb23 = 2, vb24 = 4, vbAll = vb22 | vb23 | vb24 };

// The class of frame object that holds each kind.
enum TID3FrameClass : std::uint8_t {
  fcNone,  // error and padding: no frame at all
  fcSkip, fcBinary, fcGeneralObj, fcAudioEncryption, fcPicture, fcText, fcSimpleList, fcNumber,
  fcTimestamp, fcDoubleList, fcContent, fcPopularimeter, fcPlayCounter, fcTermsOfUse,
  fcOwnership, fcURL, fcUser, fcURLUser,
};

// "TID3TextFrame" and so on: the names error messages use.
QString FrameClassName(TID3FrameClass frameClass);

struct TID3FrameIDInfo {
  char ShortID[4];  // 2.2 ID, all zero when the kind has none
  char LongID[5];   // 2.3/2.4 ID, all zero when the kind has none
  std::uint8_t Versions;
  TID3FrameClass Class;
};

// Indexed by TID3FrameID.
extern const TID3FrameIDInfo kID3FrameIDTable[kID3FrameIDCount];
