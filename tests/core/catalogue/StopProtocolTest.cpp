#include "catalogue/StopProtocol.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Runs a loop of count passes in which the user answers "stop" during pass stopAt (-1: never).
int RunLoop(TProcessingFlags& flags, int count, int stopAt) {
  int pass = 0;
  int done = 0;
  TLongLoop loop(flags, [&] {
    EXPECT_TRUE(flags.Processing);
    if (pass++ == stopAt) flags.StopRequested = true;
  });
  if (!loop.Started()) return -1;
  for (int i = 0; i < count; ++i) {
    if (!loop.NextPass()) break;
    ++done;
  }
  return done;
}

TEST(LongLoop, RunsEveryPassWhenNobodyStops) {
  TProcessingFlags flags;
  EXPECT_EQ(RunLoop(flags, 5, -1), 5);
  EXPECT_FALSE(flags.Processing);
  EXPECT_FALSE(flags.StopRequested);
}

TEST(LongLoop, StopsAtTheTopOfTheNextPass) {
  const int stopAts[] = {0, 2, 4};
  for (int stopAt : stopAts) {
    TProcessingFlags flags;
    EXPECT_EQ(RunLoop(flags, 5, stopAt), stopAt);
    EXPECT_FALSE(flags.Processing);
    EXPECT_FALSE(flags.StopRequested);
  }
}

TEST(LongLoop, ASecondLoopDoesNotStartWhileOneRuns) {
  TProcessingFlags flags;
  TLongLoop outer(flags, nullptr);
  ASSERT_TRUE(outer.Started());
  EXPECT_EQ(RunLoop(flags, 3, -1), -1);
  EXPECT_TRUE(flags.Processing) << "the refused loop must leave the running one's flag alone";
}

TEST(LongLoop, ClearsProcessingWhenThePassThrows) {
  TProcessingFlags flags;
  try {
    TLongLoop loop(flags, nullptr);
    loop.NextPass();
    throw std::runtime_error("file vanished");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(flags.Processing);
}

}  // namespace
