#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/RunContext.h"

// A type outside an anonymous namespace, whose descriptors compare by name too.
struct NamedRunState {
  int value = 0;
};

namespace {

std::vector<std::string>* gJournal = nullptr;

template <int N>
struct Noted {
  int value = 0;
  ~Noted() { gJournal->push_back("state " + std::to_string(N)); }
};

// One value per type and per run, the same one every time it is asked for, made on
// first use and destroyed the last made first.
TEST(RunStates, OneValuePerTypeMadeOnFirstUseAndDestroyedLastMadeFirst) {
  std::vector<std::string> journal;
  gJournal = &journal;
  {
    engine::RunStates states;
    states.Get<Noted<1>>().value = 10;
    states.Get<NamedRunState>().value = 20;
    states.Get<Noted<2>>().value = 30;
    // Asked again, in another order: the same values.
    EXPECT_EQ(states.Get<Noted<2>>().value, 30);
    EXPECT_EQ(states.Get<NamedRunState>().value, 20);
    EXPECT_EQ(states.Get<Noted<1>>().value, 10);
    EXPECT_EQ(&states.Get<Noted<1>>(), &states.Get<Noted<1>>());

    engine::RunStates other;
    EXPECT_EQ(other.Get<NamedRunState>().value, 0);
    EXPECT_NE(&other.Get<NamedRunState>(), &states.Get<NamedRunState>());
    EXPECT_TRUE(journal.empty());
  }
  // `other` goes first (declared last), then the first run's states, last made first.
  EXPECT_EQ(journal, (std::vector<std::string>{"state 2", "state 1"}));
  gJournal = nullptr;
}

}  // namespace
