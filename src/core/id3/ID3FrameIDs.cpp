#include "id3/ID3FrameIDs.h"

#define NONE3 "\0\0\0"
#define NONE4 "\0\0\0\0"

const TID3FrameIDInfo kID3FrameIDTable[kID3FrameIDCount] = {
    {NONE3, NONE4, 0, fcNone},  // fiErrorFrame
    {NONE3, NONE4, 0, fcNone},  // fiPaddingFrame
    {NONE3, NONE4, vbAll, fcSkip},  // fiUnknownFrame
    {"CRA", "AENC", vbAll, fcAudioEncryption},  // fiAudioCrypto
    {"PIC", "APIC", vbAll, fcPicture},  // fiPicture
    {NONE3, "ASPI", vbAll, fcSkip},  // fiAudioSeekPoint
    {"COM", "COMM", vbAll, fcContent},  // fiComment
    {NONE3, "COMR", vbAll, fcSkip},  // fiCommercial
    {NONE3, "ENCR", vbAll, fcSkip},  // fiCryptoReg
    {NONE3, "EQU2", vbAll, fcSkip},  // fiEqualization2
    {"EQU", "EQUA", vbAll, fcSkip},  // fiEqualization
    {"ETC", "ETCO", vbAll, fcSkip},  // fiEventTiming
    {"GEO", "GEOB", vbAll, fcGeneralObj},  // fiGeneralObject
    {NONE3, "GRID", vbAll, fcSkip},  // fiGroupingReg
    {"IPL", "IPLS", vb22 | vb23, fcDoubleList},  // fiInvolvedPeople
    {"LNK", "LINK", vbAll, fcSkip},  // fiLinkedInfo
    {"MCI", "MCDI", vbAll, fcBinary},  // fiCDID
    {"MLL", "MLLT", vbAll, fcSkip},  // fiMPEGLookup
    {NONE3, "OWNE", vb23 | vb24, fcOwnership},  // fiOwnership
    {NONE3, "PRIV", vbAll, fcSkip},  // fiPrivate
    {"CNT", "PCNT", vbAll, fcPlayCounter},  // fiPlayCounter
    {"POP", "POPM", vbAll, fcPopularimeter},  // fiPopularimeter
    {NONE3, "POSS", vbAll, fcSkip},  // fiPositionsync
    {"BUF", "RBUF", vbAll, fcSkip},  // fiBufferSize
    {NONE3, "RVA2", vbAll, fcSkip},  // fiVolumeAdj2
    {"RVA", "RVAD", vbAll, fcSkip},  // fiVolumeAdj
    {"REV", "RVRB", vbAll, fcSkip},  // fiReverb
    {NONE3, "SEEK", vbAll, fcSkip},  // fiSeekFrame
    {NONE3, "SIGN", vbAll, fcSkip},  // fiSignature
    {"SLT", "SYLT", vbAll, fcSkip},  // fiSyncedLyrics
    {"STC", "SYTC", vbAll, fcSkip},  // fiSyncedTempo
    {"TAL", "TALB", vbAll, fcText},  // fiAlbum
    {"TBP", "TBPM", vbAll, fcText},  // fiBPM
    {"TCM", "TCOM", vbAll, fcSimpleList},  // fiComposer
    {"TCO", "TCON", vbAll, fcSimpleList},  // fiContentType
    {"TCR", "TCOP", vbAll, fcText},  // fiCopyright
    {"TDA", "TDAT", vb22 | vb23, fcText},  // fiDate
    {NONE3, "TDEN", vb24, fcTimestamp},  // fiEncodingTime
    {"TDY", "TDLY", vbAll, fcNumber},  // fiPlaylistDelay
    {NONE3, "TDOR", vb24, fcTimestamp},  // fiOrigReleaseTime
    {NONE3, "TDRC", vb24, fcTimestamp},  // fiRecordingTime
    {NONE3, "TDRL", vb24, fcTimestamp},  // fiReleaseTime
    {NONE3, "TDTG", vb24, fcTimestamp},  // fiTaggingTime
    {NONE3, "TIPL", vb24, fcDoubleList},  // fiInvolvedPeople2
    {"TEN", "TENC", vbAll, fcText},  // fiEncodedBy
    {"TXT", "TEXT", vbAll, fcSimpleList},  // fiLyricist
    {"TFT", "TFLT", vbAll, fcText},  // fiFileType
    {"TIM", "TIME", vb22 | vb23, fcText},  // fiTime
    {"TT1", "TIT1", vbAll, fcText},  // fiContentGroup
    {"TT2", "TIT2", vbAll, fcText},  // fiTitle
    {"TT3", "TIT3", vbAll, fcText},  // fiSubTitle
    {"TKE", "TKEY", vbAll, fcText},  // fiInitialKey
    {"TLA", "TLAN", vbAll, fcSimpleList},  // fiLanguage
    {"TLE", "TLEN", vbAll, fcNumber},  // fiSongLen
    {NONE3, "TMCL", vb24, fcDoubleList},  // fiMusicianCreditList
    {"TMT", "TMED", vbAll, fcText},  // fiMediaType
    {NONE3, "TMOO", vb24, fcText},  // fiMood
    {"TOT", "TOAL", vbAll, fcText},  // fiOrigAlbum
    {"TOF", "TOFN", vbAll, fcText},  // fiOrigFileName
    {"TOL", "TOLY", vbAll, fcSimpleList},  // fiOrigLyricist
    {"TOA", "TOPE", vbAll, fcSimpleList},  // fiOrigArtist
    {"TOR", "TORY", vb22 | vb23, fcNumber},  // fiOrigYear
    {NONE3, "TOWN", vb23 | vb24, fcText},  // fiFileOwner
    {"TP1", "TPE1", vbAll, fcSimpleList},  // fiLeadArtist
    {"TP2", "TPE2", vbAll, fcText},  // fiBand
    {"TP3", "TPE3", vbAll, fcText},  // fiConductor
    {"TP4", "TPE4", vbAll, fcText},  // fiMixArtist
    {"TPA", "TPOS", vbAll, fcText},  // fiPartInSet
    {NONE3, "TPRO", vb24, fcText},  // fiProducedNotice
    {"TPB", "TPUB", vbAll, fcText},  // fiPublisher
    {"TRK", "TRCK", vbAll, fcText},  // fiTrackNum
    {"TRD", "TRDA", vb22 | vb23, fcText},  // fiRecordingDates
    {"TRN", "TRSN", vbAll, fcText},  // fiNetRadioStation
    {"TRO", "TRSO", vbAll, fcText},  // fiNetRadioOwner
    {"TSI", "TSIZ", vb22 | vb23, fcNumber},  // fiSize
    {NONE3, "TSOA", vb24, fcText},  // fiAlbumSortOrder
    {NONE3, "TSOP", vb23 | vb24, fcText},  // fiPerformerSortOrder
    {NONE3, "TSOT", vb24, fcText},  // fiTitleSortOrder
    {"TRC", "TSRC", vbAll, fcText},  // fiISRC
    {"TSS", "TSSE", vbAll, fcText},  // fiEncoderSettings
    {NONE3, "TSST", vb24, fcText},  // fiSetSubTitle
    {"TXX", "TXXX", vbAll, fcUser},  // fiUserText
    {"TYE", "TYER", vb22 | vb23, fcNumber},  // fiYear
    {"UFI", "UFID", vbAll, fcSkip},  // fiUniqueFileID
    {NONE3, "USER", vb23 | vb24, fcTermsOfUse},  // fiTermsOfUse
    {"ULT", "USLT", vbAll, fcContent},  // fiUnsyncedLyrics
    {"WCM", "WCOM", vbAll, fcURL},  // fiWWWCommercialInfo
    {"WCP", "WCOP", vbAll, fcURL},  // fiWWWCopyright
    {"WAF", "WOAF", vbAll, fcURL},  // fiWWWAudioFile
    {"WAR", "WOAR", vbAll, fcURL},  // fiWWWArtist
    {"WAS", "WOAS", vbAll, fcURL},  // fiWWWAudioSource
    {"WRA", "WORS", vbAll, fcURL},  // fiWWWRadioPage
    {"WPY", "WPAY", vbAll, fcURL},  // fiWWWPayment
    {"WPB", "WPUB", vbAll, fcURL},  // fiWWWPublisher
    {"WXX", "WXXX", vbAll, fcURLUser},  // fiWWWUser
    {"CRM", NONE4, vbAll, fcSkip},  // fiMetaCrypto
    {"CDM", NONE4, vbAll, fcSkip},  // fiMetaCompression
};

QString FrameClassName(TID3FrameClass frameClass) {
  static const char* const kNames[] = {
      "",
      "TID3SkipFrame",         "TID3BinaryFrame",       "TID3GeneralObjFrame",
      "TID3AudioEncryptionFrame", "TID3PictureFrame",   "TID3TextFrame",
      "TID3SimpleListFrame",   "TID3NumberFrame",       "TID3TimestampFrame",
      "TID3DoubleListFrame",   "TID3ContentFrame",      "TID3PopularimeterFrame",
      "TID3PlayCounterFrame",  "TID3TermsOfUseFrame",   "TID3OwnershipFrame",
      "TID3URLFrame",          "TID3UserFrame",         "TID3URLUserFrame"};
  return QString::fromLatin1(kNames[frameClass]);
}
