/*
 * Checks that frames and their list work with nothing but an IID3FrameOwner behind them.
 * TBareOwner puts the owner interface over its own TID3Frames. It counts each FramesChanged call
 * and can hide the list by returning null from FramesInUse. The tests use it to show four things:
 * frame and list edits reach the owner, a version change builds the 2.4 timestamp from year and
 * date, frame lookups go blank while the list is hidden, and errors are prefixed with the owner's
 * Name.
 */
#include "id3/ID3Error.h"
#include "id3/ID3FrameFind.h"
#include "id3/ID3FrameOwner.h"
#include "id3/ID3FrameTypes.h"

#include <gtest/gtest.h>

namespace {

// A tag without a controller: the frames and their list must get by with the owner alone.
class TBareOwner : public IID3FrameOwner {
 public:
  const QString& Name() const override { return FName; }
  // Returning null while FInUse is false makes FindFrameOf see no frames, even though FFrames
  // still holds them.
  const TID3Frames* FramesInUse() const override { return FInUse ? &FFrames : nullptr; }
  bool HasFrame(TID3FrameID frameID) const override {
    return FFrames.FindFrame(frameID) != nullptr;
  }
  bool CanAddFrame(TID3FrameID frameID) const override {
    // Leaves the rules for adding a frame to the check of the registry class the frame ID belongs
    // to.
    return ClassCanAddFrame(RegistryClass(frameID), *this, frameID);
  }
  TID3Frame* AddFrame(TID3FrameID frameID) override {
    return FFrames.Add(CreateFrame(this, frameID));
  }
  TID3ForceEncoding WriteEncodingAs() const override { return ifeAuto; }
  void FramesChanged() override { ++FChanges; }
  // Clearing in the body runs while every member is still alive, so anything the frames call on
  // the owner during removal reaches a whole object.
  ~TBareOwner() override { FFrames.Clear(); }

  QString FName = QStringLiteral("Bare");
  bool FInUse = true;
  int FChanges = 0;
  // Declared last and built with this, so the list starts after the name, flag and counter it may
  // reach through the owner.
  TID3Frames FFrames{this};
};

TEST(FrameOwner, HearsOfEveryChangeToAFrameOrTheList) {
  TBareOwner owner;
  auto* title = dynamic_cast<TID3TextFrame*>(owner.AddFrame(fiTitle));
  ASSERT_NE(title, nullptr);
  // Adding the frame counts as one change.
  EXPECT_EQ(owner.FChanges, 1);
  title->SetText(QStringLiteral("Song"));
  EXPECT_EQ(owner.FChanges, 2);
  // Setting the text it already holds must not notify again.
  title->SetText(QStringLiteral("Song"));
  EXPECT_EQ(owner.FChanges, 2) << "the same value is no change";
  owner.FFrames.Delete(title);
  EXPECT_EQ(owner.FChanges, 3);
}

TEST(FrameOwner, AVersionChangeAddsTheCounterpartThroughTheOwner) {
  TBareOwner owner;
  // 1999 as the year and "3112" as the DDMM date, so the 2.4 timestamp is expected to be 31
  // December 1999.
  dynamic_cast<TID3NumberFrame&>(*owner.AddFrame(fiYear)).SetValue(1999);
  dynamic_cast<TID3TextFrame&>(*owner.AddFrame(fiDate)).SetText(QStringLiteral("3112"));
  owner.FFrames.ChangeToVersion(ive2_4);
  auto* time = FindFrameOf<TID3TimestampFrame>(&owner, fiRecordingTime);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->Value(), TagDateTime(QDate(1999, 12, 31)));
  EXPECT_EQ(owner.FFrames.GetFrameNames(), QStringList({"TDRC"}));
}

TEST(FrameOwner, FramesLookAtTheOthersOnlyWhileTheTagIsInUse) {
  TBareOwner owner;
  owner.AddFrame(fiTitle);
  EXPECT_NE(FindFrameOf<TID3TextFrame>(&owner, fiTitle), nullptr);
  // The title is still stored; only the owner's answer changes.
  owner.FInUse = false;
  EXPECT_EQ(FindFrameOf<TID3TextFrame>(&owner, fiTitle), nullptr);
}

TEST(FrameOwner, ErrorsCarryTheOwnersName) {
  TBareOwner owner;
  owner.AddFrame(fiTitle);
  try {
    owner.AddFrame(fiTitle);
    FAIL() << "a second title was taken";
  } catch (const EID3Error& error) {
    // The refusal names the frame ID of the duplicate.
    EXPECT_TRUE(error.Message().contains(u"TIT2")) << error.what();
  }
  try {
    owner.FFrames.FrameByID(fiAlbum);
    FAIL() << "a missing frame was found";
  } catch (const EID3Error& error) {
    // The prefix is the owner's FName followed by ": ".
    EXPECT_TRUE(error.Message().startsWith(u"Bare: ")) << error.what();
  }
}

}  // namespace
