#pragma once
// Steps through the wardrobe screen as a player would, for sim --wardrobe and tests:
// "buy:ID,wear:ID,preview:ID,..." opens the screen (from the start screen, or the end
// screen once the gold is stored), pages each item's row to its card, taps it and taps
// buy or wear (or only previews it), and closes the screen unless told to leave it open.
#include <string>
#include <string_view>
#include <vector>

#include "app/frontend/GameSession.h"

namespace ledgerdash {

struct WardrobeStep {
  enum class Action { Buy, Wear, Preview } action = Action::Buy;
  std::string item;
};

// Empty with `error` for a list that is not of the form.
std::vector<WardrobeStep> ParseWardrobeSteps(std::string_view text, std::string& error);

// Runs the steps on the screen of the level shown now; false with `error` when the
// screen or an item is not there. A refused buy is no error: the trace tells it.
// With `leaveOpen` the screen stays open after the last step (no steps: only opened).
bool RunWardrobeSteps(GameSession& session, const std::vector<WardrobeStep>& steps, std::string& error,
                      bool leaveOpen = false);

}  // namespace ledgerdash
