/*
 * Parses a comma-separated list of wardrobe steps and plays it on the running level through finger
 * presses on the screen's buttons. For each step the item is looked up in the catalogue, its row
 * is paged and its card tapped; each tap goes through TapMethod to TapButton, which steps the
 * session twice. The first step that reports an error ends the run, with the earlier steps done
 * and the screen left open.
 */
#include "app/headless/WardrobeSteps.h"

#include <functional>

#include "core/Wardrobe.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectPlacement.h"
#include "hud/WardrobeScreen.h"

namespace ledgerdash {

namespace {

constexpr int kTapFinger = 1;
constexpr int kMaxLoadFrames = 600;

// Taps the middle of the first shown button that `which` picks; false when none is shown.
bool TapButton(GameSession& session, const std::function<bool(const engine::ui::Button&)>& which) {
  for (engine::ui::Button* button : session.engine().world().FindAll<engine::ui::Button>()) {
    if (!button->interactable || !which(*button)) continue;
    const auto* rect = button->object().GetComponent<engine::ui::RectPlacement>();
    if (!rect) continue;
    const engine::Vec2 at = rect->ScreenBounds().center();
    // The press and the release each get a step of their own, so that the interface has a frame
    // with the finger down and one with it up, at the same place.
    session.engine().input().Press(kTapFinger, at);
    session.Step();
    session.engine().input().Release(kTapFinger, at);
    session.Step();
    return true;
  }
  return false;
}

// A negative argument matches on the method name alone; otherwise the button must carry exactly
// that argument, which tells one slot's page button or one item's card from the others.
bool TapMethod(GameSession& session, std::string_view method, int argument = -1) {
  return TapButton(session, [&](const engine::ui::Button& b) {
    // The wardrobe's own buttons: the settings gear opens with "Open" too.
    return b.method == method && dynamic_cast<const WardrobeScreen*>(b.target.get()) &&
           (argument < 0 || (b.hasArgument && b.argument == argument));
  });
}

}  // namespace

std::vector<WardrobeStep> ParseWardrobeSteps(std::string_view text, std::string& error) {
  std::vector<WardrobeStep> steps;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    // For "buy:a,wear:b" the first word is "buy:a" and "wear:b" stays for the next pass. A comma
    // at the very end leaves nothing and ends the loop, while two commas in a row give an empty
    // word, which is refused below.
    const std::string_view word = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t colon = word.find(':');
    const std::string_view verb = word.substr(0, colon);
    const std::string_view item = colon == std::string_view::npos ? std::string_view() : word.substr(colon + 1);
    if ((verb != "buy" && verb != "wear" && verb != "preview") || item.empty()) {
      error = "--wardrobe takes buy:ID, wear:ID and preview:ID steps separated by commas, not \"" + std::string(word) +
              "\"";
      return {};
    }
    const WardrobeStep::Action action = verb == "buy"    ? WardrobeStep::Action::Buy
                                        : verb == "wear" ? WardrobeStep::Action::Wear
                                                         : WardrobeStep::Action::Preview;
    steps.push_back({action, std::string(item)});
  }
  if (steps.empty()) error = "--wardrobe needs at least one buy:ID or wear:ID step";
  return steps;
}

bool RunWardrobeSteps(GameSession& session, const std::vector<WardrobeStep>& steps, std::string& error,
                      bool leaveOpen) {
  engine::World& world = session.engine().world();
  WardrobeScreen* screen = world.FindFirst<WardrobeScreen>();
  // The catalogue loads with the level.
  session.RunUntil([&] { return Larkspan::Wardrobe::Current() != nullptr; }, kMaxLoadFrames);
  const Larkspan::Wardrobe* wardrobe = Larkspan::Wardrobe::Current();
  if (!screen || !wardrobe) {
    error = "the level shows no wardrobe";
    return false;
  }
  if (!TapMethod(session, "Open") || !screen->IsOpen()) {
    error = "the wardrobe's button is not shown";
    return false;
  }
  const auto& items = wardrobe->catalogue().items;
  for (const WardrobeStep& step : steps) {
    const Larkspan::WardrobeItem* item = wardrobe->catalogue().Find(step.item);
    if (!item) {
      error = "the wardrobe has no item \"" + step.item + "\"";
      return false;
    }
    // SelectItem's argument is the item's index in the whole catalogue, over all slots. The
    // subtraction relies on Find returning a pointer into this same vector.
    const auto index = static_cast<std::int32_t>(item - items.data());
    const auto slot = static_cast<std::int32_t>(item->slot);
    // Its place in the row: page the row until its card is shown.
    std::int32_t place = 0;
    // With the slots hat, shirt, hat, hat, the item at index 3 has place 2: two hats stand before
    // it. If the row shows 2 cards from 0 on, 2 < 0 + 2 fails and PageRight is tapped.
    for (std::int32_t i = 0; i < index; ++i) place += items[static_cast<std::size_t>(i)].slot == item->slot;
    // The item count bounds the paging, so a row that does not move cannot keep the loop going;
    // the check of the card's tap below then reports the step.
    for (int page = 0; page < static_cast<int>(items.size()); ++page) {
      const std::int32_t first = screen->FirstShown(slot);
      if (place >= first && place < first + screen->CardsPerRow()) break;
      TapMethod(session, place < first ? "PageLeft" : "PageRight", slot);
    }
    if (!TapMethod(session, "SelectItem", index) || screen->selected() != item->id) {
      error = "the card of \"" + step.item + "\" could not be tapped";
      return false;
    }
    if (step.action == WardrobeStep::Action::Buy) {
      if (!wardrobe->Owns(item->id)) TapMethod(session, "Buy");
    } else if (step.action == WardrobeStep::Action::Preview) {
      // Tapping the card was all.
    } else if (!wardrobe->Owns(item->id)) {
      error = "\"" + step.item + "\" is not owned, so it cannot be worn";
      return false;
    } else {
      TapMethod(session, "Wear");
    }
  }
  if (!leaveOpen) TapMethod(session, "Close");
  return true;
}

}  // namespace ledgerdash
