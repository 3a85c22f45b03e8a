#include "id3/ID3FrameTypes.h"

bool ClassCanAddFrame(TID3FrameClass frameClass, const IID3FrameOwner& owner, TID3FrameID frameID) {
  switch (frameClass) {
    case fcText:
    case fcSimpleList:
    case fcNumber:
    case fcTimestamp:
    case fcDoubleList:
    case fcBinary:
    case fcPlayCounter:
    case fcTermsOfUse:
    case fcOwnership:
      return !owner.HasFrame(frameID);
    case fcURL:
      return frameID == fiWWWCommercialInfo || frameID == fiWWWArtist || !owner.HasFrame(frameID);
    default:
      return true;
  }
}

std::unique_ptr<TID3Frame> CreateFrame(IID3FrameOwner* owner, TID3FrameID id) {
  switch (RegistryClass(id)) {
    case fcBinary:
      return std::make_unique<TID3BinaryFrame>(owner, id);
    case fcGeneralObj:
      return std::make_unique<TID3GeneralObjFrame>(owner, id);
    case fcAudioEncryption:
      return std::make_unique<TID3AudioEncryptionFrame>(owner, id);
    case fcPicture:
      return std::make_unique<TID3PictureFrame>(owner, id);
    case fcText:
      return std::make_unique<TID3TextFrame>(owner, id);
    case fcSimpleList:
      return std::make_unique<TID3SimpleListFrame>(owner, id);
    case fcNumber:
      return std::make_unique<TID3NumberFrame>(owner, id);
    case fcTimestamp:
      return std::make_unique<TID3TimestampFrame>(owner, id);
    case fcDoubleList:
      return std::make_unique<TID3DoubleListFrame>(owner, id);
    case fcContent:
      return std::make_unique<TID3ContentFrame>(owner, id);
    case fcPopularimeter:
      return std::make_unique<TID3PopularimeterFrame>(owner, id);
    case fcPlayCounter:
      return std::make_unique<TID3PlayCounterFrame>(owner, id);
    case fcTermsOfUse:
      return std::make_unique<TID3TermsOfUseFrame>(owner, id);
    case fcOwnership:
      return std::make_unique<TID3OwnershipFrame>(owner, id);
    case fcURL:
      return std::make_unique<TID3URLFrame>(owner, id);
    case fcUser:
      return std::make_unique<TID3UserFrame>(owner, id);
    case fcURLUser:
      return std::make_unique<TID3URLUserFrame>(owner, id);
    default:
      return std::make_unique<TID3SkipFrame>(owner, id);
  }
}
