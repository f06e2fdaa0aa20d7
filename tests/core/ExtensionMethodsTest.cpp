// UI helpers: listeners of a UI event trigger by kind, and the colour tag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/ExtensionMethods.h"

namespace {

using engine::Color;
using engine::UiEventData;
using engine::UiEventKind;
using engine::UiEventTrigger;
using Larkspan::ExtensionMethods;
using testing::ElementsAre;
using testing::IsEmpty;

// --- WithColor --------------------------------------------------------------

struct ColorCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string text;
  Color color;
  std::string tagged;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// gtest finds this by argument type, so it must stay in the namespace of ColorCase. Without it a
// failing case would be printed as raw bytes.
void PrintTo(const ColorCase& c, std::ostream* out) { *out << c.name; }

// Each channel is clamped to 0..1, scaled to 255, rounded and written as two upper-case hex
// digits. In RoundsToNearest 0.2 gives 51 (33), 0.498 gives 126.99, so 127 (7F), 0.502 gives
// 128.01, so 128 (80), and 0.999 gives 254.7, so 255 (FF). Cutting off the fraction would give 7E
// for the second. The text is neither escaped nor checked, so tags inside it stay.
const ColorCase kColorCases[] = {
    {"OpaqueRed", "Debt", Color::Red(), "<color=#FF0000FF>Debt</color>"},
    {"White", "x", Color::White(), "<color=#FFFFFFFF>x</color>"},
    {"Clear", "x", Color::Clear(), "<color=#00000000>x</color>"},
    {"ChannelOrderIsRgba", "x", {0.0f, 1.0f / 255, 2.0f / 255, 3.0f / 255}, "<color=#00010203>x</color>"},
    {"UpperCaseHex", "x", {0.0f, 0.0f, 0.0f, 171.0f / 255}, "<color=#000000AB>x</color>"},
    {"RoundsToNearest", "x", {0.2f, 0.498f, 0.502f, 0.999f}, "<color=#337F80FF>x</color>"},
    {"AboveOneClampsToFF", "x", {1.5f, 0.0f, 0.0f, 1.0f}, "<color=#FF0000FF>x</color>"},
    {"BelowZeroClampsTo00", "x", {-0.2f, 1.0f, 1.0f, 1.0f}, "<color=#00FFFFFF>x</color>"},
    {"NotANumberIs00", "x", {kNaN, 0.0f, 0.0f, 1.0f}, "<color=#000000FF>x</color>"},
    {"InfinitiesClamp", "x", {kInf, -kInf, 0.0f, 1.0f}, "<color=#FF0000FF>x</color>"},
    {"EmptyText", "", Color::Green(), "<color=#00FF00FF></color>"},
    {"TextIsKeptAsItIs", "<b>$1,000</b>", Color::Black(), "<color=#000000FF><b>$1,000</b></color>"},
};

class WithColorTest : public testing::TestWithParam<ColorCase> {};

TEST_P(WithColorTest, WrapsTheTextInAColourTag) {
  EXPECT_EQ(ExtensionMethods::WithColor(GetParam().text, GetParam().color), GetParam().tagged);
}

// The lambda names each test after its row, as in
// Table/WithColorTest.WrapsTheTextInAColourTag/OpaqueRed, instead of by index.
INSTANTIATE_TEST_SUITE_P(Table, WithColorTest, testing::ValuesIn(kColorCases),
                         [](const testing::TestParamInfo<ColorCase>& info) { return info.param.name; });

// --- Trigger listeners ----------------------------------------------------------

class TriggerListenersTest : public testing::Test {
 protected:
  // Listeners made with the same name are equal: same receiver, same operation.
  ExtensionMethods::Action Listener(const std::string& name) {
    // Inserting a name that is already there gives back the existing element, so equal names share
    // one address, and that address is the receiver. A std::set never moves its elements, so the
    // pointer stays good as more names are added; a vector could move them.
    const std::string* receiver = &*names.insert(name).first;
    return {receiver, [this, receiver](UiEventData&) { calls.push_back(*receiver); }};
  }

  // Sends an event of one kind through the trigger. What ran, and in what order, is then read from
  // `calls`.
  void Fire(UiEventKind kind) {
    UiEventData data{.kind = kind};
    trigger.Dispatch(data);
  }

  // The kinds in entry order with repeats kept, so a second entry for the same kind would show.
  [[nodiscard]] std::vector<UiEventKind> Kinds() const {
    std::vector<UiEventKind> kinds;
    for (const auto& entry : trigger.triggers) kinds.push_back(entry.kind);
    return kinds;
  }

  UiEventTrigger trigger;
  std::set<std::string> names;
  std::vector<std::string> calls;
};

TEST_F(TriggerListenersTest, TwoListenersOfOneKindShareOneEntry) {
  ExtensionMethods::AddListener(trigger, UiEventKind::PointerClick, Listener("a"));
  ExtensionMethods::AddListener(trigger, UiEventKind::PointerClick, Listener("b"));

  EXPECT_THAT(Kinds(), ElementsAre(UiEventKind::PointerClick));
  Fire(UiEventKind::PointerClick);
  // Listeners of one kind run in the order they were added.
  EXPECT_THAT(calls, ElementsAre("a", "b"));
}

TEST_F(TriggerListenersTest, ANewKindAppendsAnEntry) {
  ExtensionMethods::AddListener(trigger, UiEventKind::PointerDown, Listener("down"));
  ExtensionMethods::AddListener(trigger, UiEventKind::PointerUp, Listener("up"));

  EXPECT_THAT(Kinds(), ElementsAre(UiEventKind::PointerDown, UiEventKind::PointerUp));
  Fire(UiEventKind::PointerUp);
  EXPECT_THAT(calls, ElementsAre("up"));
}

TEST_F(TriggerListenersTest, OnlyTheFirstEntryOfAKindIsTouched) {
  // Built by hand, because AddListener reuses an entry of the same kind and so would never make
  // the second one.
  trigger.triggers.push_back({UiEventKind::Drag, {}});
  trigger.triggers.push_back({UiEventKind::Drag, {}});

  ExtensionMethods::AddListener(trigger, UiEventKind::Drag, Listener("a"));
  EXPECT_EQ(trigger.triggers[0].callback.Count(), 1u);
  EXPECT_EQ(trigger.triggers[1].callback.Count(), 0u);

  // Puts an equal listener in the second entry directly, so both entries hold a match. The removal
  // must empty the first and leave the second as it is.
  trigger.triggers[1].callback.Subscribe(Listener("a"));
  ExtensionMethods::RemoveListener(trigger, UiEventKind::Drag, Listener("a"));
  EXPECT_EQ(trigger.triggers[0].callback.Count(), 0u);
  EXPECT_EQ(trigger.triggers[1].callback.Count(), 1u);
}

TEST_F(TriggerListenersTest, RemoveTakesOneListenerAndLeavesTheEmptiedEntry) {
  ExtensionMethods::AddListener(trigger, UiEventKind::Submit, Listener("a"));
  ExtensionMethods::AddListener(trigger, UiEventKind::Submit, Listener("b"));

  // This is a newly made action, not the object that was added. It is found because equal
  // receivers make equal listeners.
  ExtensionMethods::RemoveListener(trigger, UiEventKind::Submit, Listener("a"));
  Fire(UiEventKind::Submit);
  EXPECT_THAT(calls, ElementsAre("b"));

  ExtensionMethods::RemoveListener(trigger, UiEventKind::Submit, Listener("b"));
  // The entry stays even when its last listener is gone. Code that walks the entries must expect
  // some with nobody listening.
  EXPECT_THAT(Kinds(), ElementsAre(UiEventKind::Submit));
  EXPECT_EQ(trigger.triggers[0].callback.Count(), 0u);
}

TEST_F(TriggerListenersTest, RemovingWhatWasNeverAddedChangesNothing) {
  ExtensionMethods::AddListener(trigger, UiEventKind::Scroll, Listener("a"));

  // Two ways to miss: a kind that has an entry but not this listener, and a kind with no entry at
  // all. The second must not create an entry for Cancel, which the check of the kinds below would
  // show.
  ExtensionMethods::RemoveListener(trigger, UiEventKind::Scroll, Listener("other"));
  ExtensionMethods::RemoveListener(trigger, UiEventKind::Cancel, Listener("a"));

  EXPECT_THAT(Kinds(), ElementsAre(UiEventKind::Scroll));
  Fire(UiEventKind::Scroll);
  EXPECT_THAT(calls, ElementsAre("a"));
}

TEST_F(TriggerListenersTest, RemoveAllClearsEveryKind) {
  ExtensionMethods::AddListener(trigger, UiEventKind::PointerEnter, Listener("a"));
  ExtensionMethods::AddListener(trigger, UiEventKind::PointerExit, Listener("b"));
  ExtensionMethods::AddListener(trigger, UiEventKind::Drop, Listener("c"));

  ExtensionMethods::RemoveAllListeners(trigger);

  // The entries themselves go, unlike with RemoveListener, which leaves an emptied one behind.
  EXPECT_THAT(trigger.triggers, IsEmpty());
  // With no entries left, dispatching must simply do nothing.
  Fire(UiEventKind::Drop);
  EXPECT_THAT(calls, IsEmpty());
}

}  // namespace
