#pragma once

// Every frame kind of the tag library, and the rule on how many of a kind a tag may hold.

#include "id3/ID3CommentFrames.h"
#include "id3/ID3Frame.h"
#include "id3/ID3NumberFrames.h"
#include "id3/ID3OtherFrames.h"
#include "id3/ID3PictureFrames.h"
#include "id3/ID3TextFrames.h"

// Whether another frame of the kind may join the tag outside reading.
bool ClassCanAddFrame(TID3FrameClass frameClass, const IID3FrameOwner& owner, TID3FrameID frameID);
