// Run-wide states: registered by their owner's slot, made when a run's context starts,
// destroyed the last made first when it ends, and never reached outside that time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/base/Assert.h"
#include "engine/run/RunState.h"
#include "tests/support/EngineFixture.h"

namespace {

engine::EngineConfig Quiet() {
  engine::EngineConfig config;
  config.logToStderr = false;
  return config;
}

std::vector<std::string>* gJournal = nullptr;
bool gReachOnDestroy = false;

template <int N>
struct Noted {
  int value = N;
  Noted() {
    if (gJournal) gJournal->push_back("made " + std::to_string(N));
  }
  ~Noted();
};

// Declared in this order, so registered in it.
const engine::RunStateSlot<Noted<1>> kFirst;
const engine::RunStateSlot<Noted<2>> kSecond;

template <int N>
Noted<N>::~Noted() {
  if (gJournal) gJournal->push_back("destroyed " + std::to_string(N));
  // The first state reaching the second, destroyed before it.
  if constexpr (N == 1) {
    if (gReachOnDestroy) (void)kSecond.Get();
  }
}

TEST(RunStates, EveryRegisteredStateIsMadeWithTheRunAndDestroyedLastMadeFirst) {
  std::vector<std::string> journal;
  gJournal = &journal;
  {
    engine::Engine run(Quiet());
    EXPECT_EQ(journal, (std::vector<std::string>{"made 1", "made 2"}));
    EXPECT_EQ(kFirst.Get().value, 1);
    kFirst.Get().value = 10;
    EXPECT_EQ(&kFirst.Get(), &kFirst.In(run.states()));
    {
      // Another run has values of its own; the first run's come back with it.
      engine::Engine other(Quiet());
      EXPECT_EQ(kFirst.Get().value, 1);
      EXPECT_NE(&kFirst.Get(), &kFirst.In(run.states()));
    }
    EXPECT_EQ(kFirst.Get().value, 10);
    journal.clear();
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"destroyed 2", "destroyed 1"}));
  gJournal = nullptr;
}

class RunStatesDeathTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!engine::kEngineAsserts) GTEST_SKIP() << "this build has no engine assertions";
  }
};

TEST_F(RunStatesDeathTest, AStateReachedOutsideItsRunOrRegisteredLateStopsTheRun) {
  engine::RunStates unmade;
  engine::RunStates ended;
  ended.MakeAll();
  ended.Clear();
  EXPECT_DEATH((void)kFirst.In(unmade),
               R"(RunState\.h:[0-9]+: engine assertion failed: run state .*Noted<1> reached before the run's states)");
  EXPECT_DEATH((void)kFirst.In(ended), "run state .*Noted<1> reached after the run's states were destroyed");
  EXPECT_DEATH(
      {
        gReachOnDestroy = true;
        const engine::Engine run(Quiet());
      },
      "run state .*Noted<2> reached while the run's states are being destroyed");
  EXPECT_DEATH({ const engine::RunStateSlot<Noted<3>> late; },
               "run state .*Noted<3> registered after a run started: declare its slot at namespace scope");
}

}  // namespace
