#pragma once
// Dresses the sides of a track with copies of its object's hidden children (trees,
// posts, houses), so that the ground passing by shows the speed. One copy every
// `spacing` units along the track, on alternate sides, `minOffset` to `maxOffset`
// units out from the middle, turned with the track's heading and standing at world
// height `groundHeight`. The copies are made once, when the object is created, from
// the component's own seed: the world's random draws (and so the game) stay as they
// are. Copies carry what their prototype carries: keep colliders out of them.
#include <cstdint>
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {

class Track;
class TypeRegistry;

class TrackScenery : public Behaviour {
 public:
  Ref<Track> track;  // empty: the first track of the object's scene
  float spacing = 10;
  float startDistance = 0;
  float endDistance = -30;  // negative: counts back from the track's end
  float minOffset = 6;
  float maxOffset = 10;
  float groundHeight = 0;
  std::uint32_t seed = 1;

  // How many copies the object holds now.
  [[nodiscard]] int placed() const { return placed_; }
  [[nodiscard]] std::string_view TypeName() const override { return "TrackScenery"; }

 protected:
  void OnCreated() override;

 private:
  int placed_ = 0;
};

void RegisterTrackSceneryType(TypeRegistry& registry);

}  // namespace engine
