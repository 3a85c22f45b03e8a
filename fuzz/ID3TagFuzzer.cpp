// Parses arbitrary bytes as the start of an MP3 file, then uses the tag the way the program
// does: reads the common values, validates, converts between versions and renders it again.
#include "components/GeneralError.h"
#include "id3/ID3v2.h"

#include <cstddef>
#include <cstdint>

namespace {

void UseTag(TID3v2& tag) {
  TID3Text& texts = tag.Texts();
  (void)texts.Title();
  (void)texts.LeadArtist();
  (void)texts.ContentType();
  (void)texts.TrackNum();
  (void)texts.Year();
  (void)texts.RecordingTime();
  (void)tag.Images().Picture(ptCoverFront);
  (void)tag.UserDefinedText().Value();
  tag.Frames().CheckFrames(heAutoCorrect);
  tag.Frames().RemoveEmptyFrames();
  (void)tag.RenderTag();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (TID3Version version : {ive2_4, ive2_3, ive2_2}) {
    TID3v2 tag;
    try {
      tag.ReadTagFromBytes(bytes);
      tag.SetVersion(version);
      UseTag(tag);
    } catch (const EGeneralError&) {
      // Rejecting a broken tag with an error is fine; crashing or hanging is not.
    }
  }
  return 0;
}
