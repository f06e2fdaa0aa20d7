#pragma once
// Steps through the wardrobe screen as a player would, for sim --wardrobe and tests:
// "buy:ID,wear:ID,..." opens the screen from the start screen, pages each item's row
// to its card, taps it and taps buy or wear, and closes the screen.
#include <string>
#include <string_view>
#include <vector>

#include "app/frontend/GameSession.h"

namespace ledgerdash {

struct WardrobeStep {
  enum class Action { Buy, Wear } action = Action::Buy;
  std::string item;
};

// Empty with `error` for a list that is not of the form.
std::vector<WardrobeStep> ParseWardrobeSteps(std::string_view text, std::string& error);

// Runs the steps on the screen of the level shown now; false with `error` when the
// screen or an item is not there. A refused buy is no error: the trace tells it.
bool RunWardrobeSteps(GameSession& session, const std::vector<WardrobeStep>& steps, std::string& error);

}  // namespace ledgerdash
