#include "id3/ID3FrameIDs.h"

#define NONE3 "\0\0\0"
#define NONE4 "\0\0\0\0"

const TID3FrameIDInfo kID3FrameIDTable[kID3FrameIDCount] = {
    {NONE3, NONE4, 0},           // fiErrorFrame
    {NONE3, NONE4, 0},           // fiPaddingFrame
    {NONE3, NONE4, vbAll},       // fiUnknownFrame
    {"CRA", "AENC", vbAll},      // fiAudioCrypto
    {"PIC", "APIC", vbAll},      // fiPicture
    {NONE3, "ASPI", vbAll},      // fiAudioSeekPoint
    {"COM", "COMM", vbAll},      // fiComment
    {NONE3, "COMR", vbAll},      // fiCommercial
    {NONE3, "ENCR", vbAll},      // fiCryptoReg
    {NONE3, "EQU2", vbAll},      // fiEqualization2
    {"EQU", "EQUA", vbAll},      // fiEqualization
    {"ETC", "ETCO", vbAll},      // fiEventTiming
    {"GEO", "GEOB", vbAll},      // fiGeneralObject
    {NONE3, "GRID", vbAll},      // fiGroupingReg
    {"IPL", "IPLS", vb22 | vb23},  // fiInvolvedPeople
    {"LNK", "LINK", vbAll},      // fiLinkedInfo
    {"MCI", "MCDI", vbAll},      // fiCDID
    {"MLL", "MLLT", vbAll},      // fiMPEGLookup
    {NONE3, "OWNE", vb23 | vb24},  // fiOwnership
    {NONE3, "PRIV", vbAll},      // fiPrivate
    {"CNT", "PCNT", vbAll},      // fiPlayCounter
    {"POP", "POPM", vbAll},      // fiPopularimeter
    {NONE3, "POSS", vbAll},      // fiPositionsync
    {"BUF", "RBUF", vbAll},      // fiBufferSize
    {NONE3, "RVA2", vbAll},      // fiVolumeAdj2
    {"RVA", "RVAD", vbAll},      // fiVolumeAdj
    {"REV", "RVRB", vbAll},      // fiReverb
    {NONE3, "SEEK", vbAll},      // fiSeekFrame
    {NONE3, "SIGN", vbAll},      // fiSignature
    {"SLT", "SYLT", vbAll},      // fiSyncedLyrics
    {"STC", "SYTC", vbAll},      // fiSyncedTempo
    {"TAL", "TALB", vbAll},      // fiAlbum
    {"TBP", "TBPM", vbAll},      // fiBPM
    {"TCM", "TCOM", vbAll},      // fiComposer
    {"TCO", "TCON", vbAll},      // fiContentType
    {"TCR", "TCOP", vbAll},      // fiCopyright
    {"TDA", "TDAT", vb22 | vb23},  // fiDate
    {NONE3, "TDEN", vb24},       // fiEncodingTime
    {"TDY", "TDLY", vbAll},      // fiPlaylistDelay
    {NONE3, "TDOR", vb24},       // fiOrigReleaseTime
    {NONE3, "TDRC", vb24},       // fiRecordingTime
    {NONE3, "TDRL", vb24},       // fiReleaseTime
    {NONE3, "TDTG", vb24},       // fiTaggingTime
    {NONE3, "TIPL", vb24},       // fiInvolvedPeople2
    {"TEN", "TENC", vbAll},      // fiEncodedBy
    {"TXT", "TEXT", vbAll},      // fiLyricist
    {"TFT", "TFLT", vbAll},      // fiFileType
    {"TIM", "TIME", vb22 | vb23},  // fiTime
    {"TT1", "TIT1", vbAll},      // fiContentGroup
    {"TT2", "TIT2", vbAll},      // fiTitle
    {"TT3", "TIT3", vbAll},      // fiSubTitle
    {"TKE", "TKEY", vbAll},      // fiInitialKey
    {"TLA", "TLAN", vbAll},      // fiLanguage
    {"TLE", "TLEN", vbAll},      // fiSongLen
    {NONE3, "TMCL", vb24},       // fiMusicianCreditList
    {"TMT", "TMED", vbAll},      // fiMediaType
    {NONE3, "TMOO", vb24},       // fiMood
    {"TOT", "TOAL", vbAll},      // fiOrigAlbum
    {"TOF", "TOFN", vbAll},      // fiOrigFileName
    {"TOL", "TOLY", vbAll},      // fiOrigLyricist
    {"TOA", "TOPE", vbAll},      // fiOrigArtist
    {"TOR", "TORY", vb22 | vb23},  // fiOrigYear
    {NONE3, "TOWN", vb23 | vb24},  // fiFileOwner
    {"TP1", "TPE1", vbAll},      // fiLeadArtist
    {"TP2", "TPE2", vbAll},      // fiBand
    {"TP3", "TPE3", vbAll},      // fiConductor
    {"TP4", "TPE4", vbAll},      // fiMixArtist
    {"TPA", "TPOS", vbAll},      // fiPartInSet
    {NONE3, "TPRO", vb24},       // fiProducedNotice
    {"TPB", "TPUB", vbAll},      // fiPublisher
    {"TRK", "TRCK", vbAll},      // fiTrackNum
    {"TRD", "TRDA", vb22 | vb23},  // fiRecordingDates
    {"TRN", "TRSN", vbAll},      // fiNetRadioStation
    {"TRO", "TRSO", vbAll},      // fiNetRadioOwner
    {"TSI", "TSIZ", vb22 | vb23},  // fiSize
    {NONE3, "TSOA", vb24},       // fiAlbumSortOrder
    {NONE3, "TSOP", vb24},       // fiPerformerSortOrder
    {NONE3, "TSOT", vb24},       // fiTitleSortOrder
    {"TRC", "TSRC", vbAll},      // fiISRC
    {NONE3, "TSSE", vb23 | vb24},  // fiEncoderSettings
    {"TSS", "TSST", vb24},       // fiSetSubTitle
    {"TXX", "TXXX", vbAll},      // fiUserText
    {"TYE", "TYER", vb22 | vb23},  // fiYear
    {"UFI", "UFID", vbAll},      // fiUniqueFileID
    {NONE3, "USER", vb23 | vb24},  // fiTermsOfUse
    {"ULT", "USLT", vbAll},      // fiUnsyncedLyrics
    {"WCM", "WCOM", vbAll},      // fiWWWCommercialInfo
    {"WCP", "WCOP", vbAll},      // fiWWWCopyright
    {"WAF", "WOAF", vbAll},      // fiWWWAudioFile
    {"WAR", "WOAR", vbAll},      // fiWWWArtist
    {"WAS", "WOAS", vbAll},      // fiWWWAudioSource
    {"WRA", "WORS", vbAll},      // fiWWWRadioPage
    {"WPY", "WPAY", vbAll},      // fiWWWPayment
    {"WPB", "WPUB", vbAll},      // fiWWWPublisher
    {"WXX", "WXXX", vbAll},      // fiWWWUser
    {"CRM", NONE4, vbAll},       // fiMetaCrypto
    {"CDM", NONE4, vbAll},       // fiMetaCompression
};
