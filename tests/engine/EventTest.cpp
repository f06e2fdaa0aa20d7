/*
 * Subscribes handlers to an engine::Event<int>, raises it and compares the log they leave. Member
 * functions, a free function and lambdas all write to the fixture's one list of calls, so the
 * order of entries across receivers can be checked, and the raised number tells one raise from the
 * next. The tests pin the order of calls, which entry an unsubscribe matches, and what happens
 * when a handler changes the event in the middle of a raise.
 */
#include "engine/base/Event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// A receiver that writes its name and the operation into a shared log.
struct Listener {
  std::string name;
  // Not owned: the log has to outlive the listener.
  std::vector<std::string>* calls;
  void A(int v) { calls->push_back(name + ".A" + std::to_string(v)); }
  void B(int v) { calls->push_back(name + ".B" + std::to_string(v)); }
};

// A free function has no receiver to carry the log, so it reaches it through this pointer, which
// has to be set before FreeHandler runs.
std::vector<std::string>* g_freeCalls = nullptr;
void FreeHandler(int v) { g_freeCalls->push_back("free" + std::to_string(v)); }

class EventTest : public ::testing::Test {
 protected:
  // Each test has its own fixture and so its own log; the pointer is aimed at the new one before
  // the test body starts.
  void SetUp() override { g_freeCalls = &calls; }
  // Declared before the listeners that keep its address, so it is built before them and destroyed
  // after them.
  std::vector<std::string> calls;
  Listener x{"x", &calls};
  Listener y{"y", &calls};
  engine::Event<int> event;
};

TEST_F(EventTest, RaisesInSubscriptionOrderWithTheSameArguments) {
  event.Subscribe(&x, &Listener::A);
  event.Subscribe(&FreeHandler);
  event.Subscribe(&y, &Listener::B);
  event.Raise(7);
  EXPECT_THAT(calls, ElementsAre("x.A7", "free7", "y.B7"));
}

TEST_F(EventTest, RaisingAnEmptyEventDoesNothing) {
  event.Raise(1);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(event.Empty());
}

// The entries are x, y, x. Dropping the last x leaves x.A1, y.A1; dropping the first would leave
// y.A1, x.A1, so the order in the log shows which one went.
TEST_F(EventTest, UnsubscribeRemovesOnlyTheMostRecentEqualEntry) {
  event.Subscribe(&x, &Listener::A);
  event.Subscribe(&y, &Listener::A);
  event.Subscribe(&x, &Listener::A);
  event.Unsubscribe(&x, &Listener::A);
  event.Raise(1);
  EXPECT_THAT(calls, ElementsAre("x.A1", "y.A1"));
}

TEST_F(EventTest, EqualityNeedsTheSameReceiverAndTheSameOperation) {
  event.Subscribe(&x, &Listener::A);
  event.Unsubscribe(&y, &Listener::A);  // other receiver
  event.Unsubscribe(&x, &Listener::B);  // other operation
  event.Unsubscribe(&FreeHandler);      // never added
  event.Raise(2);
  EXPECT_THAT(calls, ElementsAre("x.A2"));
}

// Each lambda expression has a type of its own, so the two differ as operations although they
// capture and take the same things.
TEST_F(EventTest, LambdasCompareByReceiverAndTheirExpression) {
  auto record = [this](int v) { calls.push_back("lambda" + std::to_string(v)); };
  auto otherExpression = [this](int v) { calls.push_back("other" + std::to_string(v)); };
  // The lambda takes just the number, so the receiver serves here only to tell the entries apart,
  // and both log the same text.
  event.Subscribe(&x, record);
  event.Subscribe(&y, record);
  event.Unsubscribe(&x, otherExpression);  // another operation: nothing removed
  event.Raise(3);
  EXPECT_THAT(calls, ElementsAre("lambda3", "lambda3"));

  calls.clear();
  event.Unsubscribe(&x, record);  // same expression, same receiver
  EXPECT_EQ(event.Count(), 1u);
  event.Unsubscribe(&x, record);  // nothing left for x
  EXPECT_EQ(event.Count(), 1u);
}

// The first raise starts with remover, adder and x. The remover takes itself out and the adder
// puts y in, yet that raise still goes through the three entries it started with.
TEST_F(EventTest, ChangesDuringARaiseApplyToLaterRaisesOnly) {
  struct SelfRemover {
    engine::Event<int>* event;
    std::vector<std::string>* calls;
    void Handle(int v) {
      calls->push_back("remover" + std::to_string(v));
      event->Unsubscribe(this, &SelfRemover::Handle);
    }
  } remover{&event, &calls};
  struct Adder {
    engine::Event<int>* event;
    Listener* late;
    // Writes nothing to the log, so its own calls do not show in the expected lists.
    void Handle(int) { event->Subscribe(late, &Listener::B); }
  } adder{&event, &y};

  event.Subscribe(&remover, &SelfRemover::Handle);
  event.Subscribe(&adder, &Adder::Handle);
  event.Subscribe(&x, &Listener::A);
  event.Raise(1);
  // The remover still ran first, x still ran, and y's new entry waits for the next raise.
  EXPECT_THAT(calls, ElementsAre("remover1", "x.A1"));
  calls.clear();
  // The adder runs again and subscribes y a second time. That entry waits as well, so y.B2 appears
  // once and not twice.
  event.Raise(2);
  EXPECT_THAT(calls, ElementsAre("x.A2", "y.B2"));
}

// The remover runs first and drops x, but x.A1 is still logged. The second raise finds x gone, and
// unsubscribing it again does nothing.
TEST_F(EventTest, UnsubscribingALaterEntryDuringARaiseStillCallsItThisTime) {
  struct Remover {
    engine::Event<int>* event;
    Listener* target;
    void Handle(int) { event->Unsubscribe(target, &Listener::A); }
  } remover{&event, &x};
  event.Subscribe(&remover, &Remover::Handle);
  event.Subscribe(&x, &Listener::A);
  event.Raise(1);
  event.Raise(2);
  EXPECT_THAT(calls, ElementsAre("x.A1"));
}

}  // namespace
