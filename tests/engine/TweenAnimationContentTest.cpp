// The editor-configured tween as a content file places it.
#include <gtest/gtest.h>

#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"
#include "engine/tween/TweenAnimation.h"
#include "tests/support/ContentSupport.h"

namespace {

class TweenAnimationContentTest : public testing_support::EngineFixture {
 protected:
  // Each test gets its own, built after the engine fixture and destroyed before it.
  testing_support::TempContent content;
};

TEST_F(TweenAnimationContentTest, AScaleTweenFromAFileScalesItsTarget) {
  // The file holds the animation type as a number; taking it from the enum keeps the text right if
  // the values are reordered.
  const int scale = static_cast<int>(engine::TweenAnimationType::Scale);
  // The target names the object's id, "picture", while Find below looks it up by its name,
  // "Picture".
  content.Write("Scenes/Pulse", R"({"kind": "scene", "objects": [
      {"name": "Picture", "id": "picture"},
      {"name": "Pulse", "components": [{"type": "TweenAnimation", "fields": {
          "animationType": )" + std::to_string(scale) +
                                    R"(, "target": "picture", "duration": 0.5,
          "loops": 1, "autoPlay": true, "endValueV3": [2, 2, 2]}}]}]})");
  std::unique_ptr<engine::Scene> built = engine::AssetStreaming::Current().BuildSceneNow("Scenes/Pulse");
  // The world takes ownership of the built scene; only the returned reference is used from here
  // on.
  engine::Scene& scene = engine.world().OpenScene(std::move(built));
  engine::Object* picture = scene.Find("Picture");
  ASSERT_NE(picture, nullptr);
  // The frames must together outlast the duration of 0.5, since the check expects the end value.
  Frames(60);
  EXPECT_NEAR(picture->transform().localScale().x, 2.0f, 1e-4f);
}

TEST_F(TweenAnimationContentTest, AnUnknownFieldIsAContentError) {
  content.Write("Scenes/Bad", R"({"kind": "scene", "objects": [
      {"name": "Pulse", "components": [{"type": "TweenAnimation", "fields": {"speed": 2}}]}]})");
  // The error must come from building the scene, which is never opened.
  EXPECT_THROW(engine::AssetStreaming::Current().BuildSceneNow("Scenes/Bad"), engine::ContentError);
}

}  // namespace
