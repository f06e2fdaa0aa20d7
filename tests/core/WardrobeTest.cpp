// The wardrobe's store: buying with and without the gold, wearing, the file across
// restarts, a broken or foreign file, and purchases killed at any moment.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <numeric>
#include <random>
#include <string>

#include "core/Wardrobe.h"
#include "engine/Engine.h"
#include "engine/base/Log.h"
#include "engine/device/KeyValueStore.h"
#include "tests/core/GameFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::ClothingSlot;
using Larkspan::BuyResult;
using Larkspan::Wardrobe;
using Larkspan::WardrobeCatalogue;

WardrobeCatalogue SmallCatalogue() {
  WardrobeCatalogue catalogue;
  // The last value says whether the player owns the item from the start, which is separate from
  // the price: "tee" and "free" both cost 0, but "free" still has to be bought. No item is for
  // Pants, so tests can ask about an empty slot.
  catalogue.items = {
      {"bare", ClothingSlot::Hat, -1, "No Hat", 0, true},    {"cap", ClothingSlot::Hat, 1, "Cap", 300, false},
      {"crown", ClothingSlot::Hat, 0, "Crown", 5000, false}, {"tee", ClothingSlot::Shirt, 1, "Tee", 0, true},
      {"suit", ClothingSlot::Shirt, 0, "Suit", 1200, false}, {"free", ClothingSlot::Shirt, 2, "Free Shirt", 0, false},
  };
  catalogue.worn = {"bare", "tee"};
  return catalogue;
}

class WardrobeTest : public testing_support::EngineFixture {
 protected:
  engine::KeyValueStore& store() { return engine.keyValueStore(); }
  // Each call builds a wardrobe anew from the file and the settings store, so a second call stands
  // for a restart. The gold is kept in the store and the items in the file.
  Wardrobe Open() { return Wardrobe(SmallCatalogue(), folder.path(), store()); }
  fs::path File() const { return folder.path() / Wardrobe::kFileName; }
};

TEST_F(WardrobeTest, ABuyTakesThePriceWhenTheGoldReachesItAndChangesNothingOtherwise) {
  struct Case {
    const char* name;
    std::int32_t gold;
    const char* item;
    BuyResult result;
    std::int32_t goldAfter;
  };
  // The edge is at the price itself: 300 gold buys the 300 cap and leaves 0, while 299 is refused
  // and stays 299.
  const Case cases[] = {
      {"enough", 1000, "cap", BuyResult::Bought, 700},
      {"exactly the price", 300, "cap", BuyResult::Bought, 0},
      {"one short", 299, "cap", BuyResult::Unaffordable, 299},
      {"none", 0, "crown", BuyResult::Unaffordable, 0},
      {"free but not owned", 0, "free", BuyResult::Bought, 0},
      {"owned already", 1000, "tee", BuyResult::AlreadyOwned, 1000},
      {"not in the catalogue", 1000, "hat", BuyResult::Unknown, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the cap bought in the first case would be owned already in the second. Removing
    // a file that is not there is no error.
    fs::remove(File());
    store().SetInt(Wardrobe::kGoldKey, c.gold);
    Wardrobe wardrobe = Open();
    // Asked before the buy, because "tee" is owned from the start and must still be owned after a
    // buy that did not go through.
    const bool ownedBefore = wardrobe.Owns(c.item);
    EXPECT_EQ(wardrobe.Buy(c.item), c.result);
    EXPECT_EQ(wardrobe.Gold(), c.goldAfter);
    EXPECT_EQ(wardrobe.Owns(c.item), ownedBefore || c.result == BuyResult::Bought);
    // What the next start reads agrees.
    Wardrobe again = Open();
    EXPECT_EQ(again.Owns(c.item), wardrobe.Owns(c.item));
    EXPECT_EQ(again.Gold(), c.goldAfter);
    // Opening the wardrobe and refused buys write no file. Buying the item that costs 0 does write
    // one, since ownership has to be recorded.
    EXPECT_EQ(fs::exists(File()), c.result == BuyResult::Bought);
  }
}

TEST_F(WardrobeTest, WornItemsAreKeptAcrossRestartsAndOnlyOwnedOnesCanBeWorn) {
  store().SetInt(Wardrobe::kGoldKey, 2000);
  {
    Wardrobe wardrobe = Open();
    EXPECT_EQ(wardrobe.Worn(ClothingSlot::Hat)->id, "bare");
    EXPECT_EQ(wardrobe.Worn(ClothingSlot::Shirt)->id, "tee");
    EXPECT_EQ(wardrobe.Worn(ClothingSlot::Pants), nullptr);  // the catalogue has none
    EXPECT_FALSE(wardrobe.Wear("suit"));
    EXPECT_EQ(wardrobe.Buy("suit"), BuyResult::Bought);
    EXPECT_EQ(wardrobe.Worn(ClothingSlot::Shirt)->id, "tee");  // bought is not worn
    EXPECT_TRUE(wardrobe.Wear("suit"));
    EXPECT_FALSE(wardrobe.Wear("crown"));
  }
  Wardrobe restarted = Open();
  EXPECT_EQ(restarted.Worn(ClothingSlot::Shirt)->id, "suit");
  EXPECT_EQ(restarted.Worn(ClothingSlot::Hat)->id, "bare");
  // 2000 less the suit's 1200. Wearing the suit and the refused tries cost nothing.
  EXPECT_EQ(restarted.Gold(), 800);

  engine::CharacterCustomization clothes;
  // A value other than -1, so that the check below shows that Dress replaced it.
  clothes.SetElement(ClothingSlot::Hat, 3);
  restarted.Dress(clothes);
  EXPECT_EQ(clothes.Element(ClothingSlot::Hat), -1);  // no hat list here: nothing worn
  EXPECT_EQ(clothes.Element(ClothingSlot::Pants), -1);
}

TEST_F(WardrobeTest, ABrokenOrForeignFileIsKeptAsideOrCleanedAndThePlayerKeepsTheFreeItems) {
  struct Case {
    const char* name;
    const char* text;
    bool movedAside;
    bool ownsCap;
    const char* wornHat;
    const char* logged;  // a piece of the message
  };
  // The first two texts cannot be used at all, so the file is moved away on opening. The other
  // three are read for what they hold, and the file stays in place until something is saved.
  const Case cases[] = {
      {"not JSON", "{\"owned\": [", true, false, "bare", "not valid JSON"},
      {"not an object", "[1, 2]", true, false, "bare", "not an object"},
      {"an unknown item", R"({"owned": ["cap", "jetpack"], "worn": ["cap"]})", false, true, "cap", "jetpack"},
      {"worn but not owned", R"({"owned": [], "worn": ["crown"]})", false, false, "bare", "not owned"},
      {"owned of another kind", R"({"owned": "cap", "worn": []})", false, false, "bare", "not an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      // The prefix also covers copies set aside by the case before, which would otherwise add to
      // this case's count.
      if (entry.path().filename().string().starts_with("wardrobe")) fs::remove(entry.path());
    }
    testing_support::WriteBytes(File(), c.text);
    // A new capture for each case, begun before the wardrobe opens, so that the first entry is
    // about this case's file.
    engine::LogCapture log;
    Wardrobe wardrobe = Open();
    EXPECT_EQ(wardrobe.Owns("cap"), c.ownsCap);
    EXPECT_TRUE(wardrobe.Owns("bare"));
    EXPECT_TRUE(wardrobe.Owns("tee"));
    EXPECT_EQ(wardrobe.Worn(ClothingSlot::Hat)->id, c.wornHat);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_NE(log.Entries().front().text.find(c.logged), std::string::npos) << log.Entries().front().text;
    EXPECT_EQ(fs::exists(File()), !c.movedAside);
    // The bytes the reader left out are kept before the first write replaces them.
    store().SetInt(Wardrobe::kGoldKey, 300);
    // Each case has to cause a save. Where the cap is already owned, buying it would change
    // nothing, so the hat is changed from the cap to "bare".
    if (!c.ownsCap) ASSERT_EQ(wardrobe.Buy("cap"), BuyResult::Bought);
    else ASSERT_TRUE(wardrobe.Wear("bare"));
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      kept += entry.path().filename().string().starts_with("wardrobe.json.corrupt-");
    }
    // One copy in either case: made on opening if the file was moved away, or at the first save if
    // it was only read in part. It must not happen twice.
    EXPECT_EQ(kept, 1);
  }
}

TEST_F(WardrobeTest, APurchaseLeftUnpaidIsPaidAtTheNextStartOnlyIfTheGoldWasNotTaken) {
  struct Case {
    const char* name;
    std::int32_t gold;  // what the settings store held when the run was killed
    std::int32_t goldAfter;
  };
  // The file's goldBefore of 1000 tells the two apart. If the store still holds 1000, the 300 is
  // due and is taken now; if it holds 700, it was taken before the kill, and taking it again would
  // leave 400.
  const Case cases[] = {{"killed before the gold was taken", 1000, 700}, {"killed after", 700, 700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::WriteBytes(
        File(),
        R"({"owned": ["cap"], "worn": [], "purchases": [{"item": "cap", "price": 300, "goldBefore": 1000, "paid": false}]})");
    store().SetInt(Wardrobe::kGoldKey, c.gold);
    Wardrobe wardrobe = Open();
    EXPECT_TRUE(wardrobe.Owns("cap"));
    EXPECT_EQ(wardrobe.Gold(), c.goldAfter);
    ASSERT_EQ(wardrobe.purchases().size(), 1u);
    EXPECT_TRUE(wardrobe.purchases()[0].paid);
    EXPECT_EQ(Open().Gold(), c.goldAfter);  // settled once, not again
  }
}

// A child buys one item after another, each through the store's own purchase, until it
// is killed at a random moment; the next start must find the gold short by exactly the
// prices of the items it owns.
TEST_F(WardrobeTest, PurchasesKilledAtAnyMomentLeaveTheGoldAndTheItemsInAgreement) {
  WardrobeCatalogue catalogue;
  for (int i = 0; i < 400; ++i) {
    // Prices run from 1 to 7 and none is 0, so each purchase shows in the gold. All 400 items
    // together cost 1597, so the starting gold cannot run out.
    catalogue.items.push_back({"item" + std::to_string(i), ClothingSlot::Hat, 0, "Item", 1 + i % 7, false});
  }
  catalogue.items.push_back({"bare", ClothingSlot::Hat, -1, "No Hat", 0, true});
  constexpr std::int32_t kStartGold = 1'000'000;
  store().SetInt(Wardrobe::kGoldKey, kStartGold);
  const auto spent = [&catalogue](const Wardrobe& w) {
    std::int64_t sum = 0;
    for (const auto& item : catalogue.items) sum += w.Owns(item.id) ? item.price : 0;
    return sum;
  };
  // The fixed seed repeats the delays, but where a kill lands still depends on how the system
  // schedules the child.
  std::mt19937 random(20240917);
  int interrupted = 0;
  std::size_t owned = 0;
  for (int kill = 0; kill < 150 && owned < catalogue.items.size() - 1; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not leave this block, or it would go on into the parent's checks; it waits at
    // the end until it is killed. SIGKILL cannot be caught, so no destructor runs and only what
    // has reached the files counts.
    if (child == 0) {
      engine::Engine run{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
      Wardrobe wardrobe(catalogue, folder.path(), run.keyValueStore());
      // Each child starts from the first item. Those owned from earlier rounds are refused without
      // cost, so the buying goes on where the last kill stopped it.
      for (const auto& item : catalogue.items) wardrobe.Buy(item.id);
      ::pause();  // everything bought: wait for the kill
    }
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 6000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // The child has to be gone before the files are opened again, or it could still be writing
    // while they are read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    engine::Engine next{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
    // Opening the wardrobe also settles a purchase that was cut short, so the check below sees the
    // state after that. A player who owns just item0 and item1, at 1 and 2 gold, must have
    // 999,997.
    Wardrobe wardrobe(catalogue, folder.path(), next.keyValueStore());
    ASSERT_EQ(static_cast<std::int64_t>(wardrobe.Gold()), kStartGold - spent(wardrobe)) << "kill " << kill;
    std::size_t now = 0;
    for (const auto& item : catalogue.items) now += wardrobe.Owns(item.id);
    ASSERT_GE(now, owned) << "kill " << kill << ": an item was lost";
    interrupted += !wardrobe.purchases().empty() && now > owned;
    owned = now;
  }
  // The count includes "bare", which is owned from the start, so more than one means that at least
  // one purchase was completed.
  EXPECT_GT(owned, 1u) << "no purchase finished between two kills";
  RecordProperty("items_owned", static_cast<int>(owned));
}

}  // namespace
