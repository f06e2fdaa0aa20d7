/*
 * Checks that a clothing slot shows at most one of its objects and reports the worn index, or -1
 * for none. The fixture hangs three hats under a body and registers them in the same order in its
 * own list. Tests change the slot through the component and then read the hats' active flags, so
 * the effect is seen on the objects themselves.
 */
#include <gtest/gtest.h>

#include "engine/anim/CharacterCustomization.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::CharacterCustomization;
using engine::ClothingSlot;

class CharacterCustomizationTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    engine::Object& body = engine.world().CreateObject("Body");
    clothes = &body.AddComponent<CharacterCustomization>();
    for (int i = 0; i < 3; ++i) {
      // Index i means the same hat in both lists, which lets Shown() line up with Element().
      hats.push_back(&engine.world().CreateObject("Hat" + std::to_string(i), &body.transform()));
      clothes->hats.emplace_back(hats.back());
    }
  }
  [[nodiscard]] std::vector<bool> Shown() const {
    std::vector<bool> shown;
    for (engine::Object* hat : hats) shown.push_back(hat->activeSelf());
    return shown;
  }

  CharacterCustomization* clothes = nullptr;
  std::vector<engine::Object*> hats;
};

TEST_F(CharacterCustomizationTest, WearsOneElementOfASlotAtATime) {
  EXPECT_EQ(clothes->Element(ClothingSlot::Hat), -1);
  clothes->SetElement(ClothingSlot::Hat, 1);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
  clothes->SetElement(ClothingSlot::Hat, 2);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(clothes->Element(ClothingSlot::Hat), 2);
  EXPECT_EQ(clothes->Element(ClothingSlot::Shirt), -1) << "slots are independent";
}

TEST_F(CharacterCustomizationTest, AnIndexOutsideTheSlotWearsNothing) {
  // Hat 0 goes on first so that the -1 pass has something to take off. With three hats, 3 is the
  // first index past the end.
  clothes->SetElement(ClothingSlot::Hat, 0);
  for (const int index : {-1, 3, 1000}) {
    clothes->SetElement(ClothingSlot::Hat, index);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false})) << index;
    EXPECT_EQ(clothes->Element(ClothingSlot::Hat), -1);
  }
  clothes->SetElement(static_cast<ClothingSlot>(9), 0);  // an unknown slot changes nothing
  EXPECT_EQ(clothes->Element(static_cast<ClothingSlot>(9)), -1);
}

}  // namespace
