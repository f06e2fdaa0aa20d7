// Values a content file may write but that cannot work are load errors with the file,
// the object and the field, not a level that misbehaves.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"
#include "tests/support/ContentSupport.h"

namespace {

// Puts each case's objects into a scene, builds it at once and compares the complete error text.
// All cases but the last are well-formed JSON whose values a component refuses, so they test the
// checks made after parsing. The last one fails in the parser and shows that the line and the
// object are still named there.
struct LimitCase {
  const char* name;
  // Pasted between the brackets of the scene's "objects" array, so it holds one or more whole
  // objects without the brackets.
  std::string objects;
  // Compared in full, so rewording an engine message, or adding a value to a listed enumeration,
  // means changing the case too.
  std::string expected;
};
// Lets GoogleTest show the case name when it prints the parameter.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class ContentLimitsTest : public testing_support::EngineFixture, public testing::WithParamInterface<LimitCase> {
 protected:
  testing_support::TempContent content;
};

TEST_P(ContentLimitsTest, IsALoadErrorNamingFileObjectAndField) {
  content.Write("Scenes/Bad", R"({"kind": "scene", "objects": [)" + GetParam().objects + "]}");
  try {
    (void)engine::AssetStreaming::Current().BuildSceneNow("Scenes/Bad");
    // Reached only if the build threw nothing. An exception of another type is not caught here,
    // and GoogleTest reports it as a failure.
    ADD_FAILURE() << "loaded";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().expected);
  }
}

// Several cases sit on the edge of a rule. Two points at [0,0,5] satisfy the count but not the
// distinctness a track needs, so the message differs from that for one point. Zero is refused like
// a negative number for a spacing, a radius and a box side. Ease type 32 is one past the last
// name, 31. A colour may have three channels or four, and the fourth is checked as well. In the
// last case the error names Coin, the inner object holding the number, not its parent Root.
INSTANTIATE_TEST_SUITE_P(
    Values, ContentLimitsTest,
    testing::Values(
        LimitCase{
            "TrackOfOnePoint",
            R"({"name": "Road", "components": [{"type": "Track", "fields": {"points": [[0, 0, 0]]}}]})",
            R"(Scenes/Bad.json: object "Road": component "Track": a track needs at least two distinct points, not 1 point)"},
        LimitCase{
            "TrackOfRepeatedPoints",
            R"({"name": "Road", "components": [{"type": "Track", "fields": {"points": [[0, 0, 5], [0, 0, 5]]}}]})",
            R"(Scenes/Bad.json: object "Road": component "Track": a track needs at least two distinct points, not 2 points in one place)"},
        LimitCase{
            "SampleSpacingOfZero",
            R"({"name": "Road", "components": [{"type": "Track", "fields": {"points": [[0, 0, 0], [0, 0, 9]], "sampleSpacing": 0}}]})",
            R"(Scenes/Bad.json: object "Road": component "Track": field "sampleSpacing": must be above 0, not 0)"},
        LimitCase{
            "NegativeRadius",
            R"({"name": "Ball", "components": [{"type": "SphereCollider", "fields": {"radius": -0.5}}]})",
            R"(Scenes/Bad.json: object "Ball": component "SphereCollider": field "radius": must be above 0, not -0.5)"},
        LimitCase{
            "ZeroRadius", R"({"name": "Ball", "components": [{"type": "SphereCollider", "fields": {"radius": 0}}]})",
            R"(Scenes/Bad.json: object "Ball": component "SphereCollider": field "radius": must be above 0, not 0)"},
        LimitCase{
            "NegativeBoxSide",
            R"({"name": "Gate", "components": [{"type": "BoxCollider", "fields": {"size": [1, -2, 1]}}]})",
            R"(Scenes/Bad.json: object "Gate": component "BoxCollider": field "size": every coordinate must be above 0, not [1,-2,1])"},
        LimitCase{
            "FlatBox", R"({"name": "Gate", "components": [{"type": "BoxCollider", "fields": {"size": [6, 0, 1]}}]})",
            R"(Scenes/Bad.json: object "Gate": component "BoxCollider": field "size": every coordinate must be above 0, not [6,0,1])"},
        LimitCase{
            "ColourChannelAboveOne",
            R"({"name": "Icon", "components": [{"type": "Image", "fields": {"color": [1, 1.5, 0]}}]})",
            R"(Scenes/Bad.json: object "Icon": component "Image": field "color": colour channels go from 0 to 1, not 1.5)"},
        LimitCase{
            "NegativeAlpha",
            R"({"name": "Icon", "components": [{"type": "Image", "fields": {"color": [1, 1, 1, -1]}}]})",
            R"(Scenes/Bad.json: object "Icon": component "Image": field "color": colour channels go from 0 to 1, not -1)"},
        LimitCase{
            "EnumerationNamingNothing",
            R"({"name": "Cam", "components": [{"type": "VirtualCamera", "fields": {"followSpace": 7}}]})",
            R"(Scenes/Bad.json: object "Cam": component "VirtualCamera": field "followSpace": 7 names no value (0 World, 1 Target))"},
        // The curves' names are declared with the curves, so every type with an easing field knows them.
        LimitCase{
            "EaseNamingNoCurve",
            R"({"name": "Spin", "components": [{"type": "TweenAnimation", "fields": {"easeType": 32}}]})",
            R"(Scenes/Bad.json: object "Spin": component "TweenAnimation": field "easeType": 32 names no value (0 Default, 1 Linear, 2 InSine, 3 OutSine, 4 InOutSine, 5 InQuad, 6 OutQuad, 7 InOutQuad, 8 InCubic, 9 OutCubic, 10 InOutCubic, 11 InQuart, 12 OutQuart, 13 InOutQuart, 14 InQuint, 15 OutQuint, 16 InOutQuint, 17 InExpo, 18 OutExpo, 19 InOutExpo, 20 InCirc, 21 OutCirc, 22 InOutCirc, 23 InBack, 24 OutBack, 25 InOutBack, 26 InElastic, 27 OutElastic, 28 InOutElastic, 29 InBounce, 30 OutBounce, 31 InOutBounce))"},
        LimitCase{
            "NumberBeyondADoubleOnItsLine",
            "\n  {\"name\": \"Root\", \"children\": [\n    {\"name\": \"Coin\",\n     \"position\": [0, 1e999, 0]}]}",
            R"(Scenes/Bad.json: object "Coin": not valid JSON: line 4: the number 1e999 is too large for a double)"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
