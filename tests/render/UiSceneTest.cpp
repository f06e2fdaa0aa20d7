// The interface read from the UI model: fills and the drawing order.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "render/UiScene.h"
#include "tests/support/EngineFixture.h"

namespace {

using render::UiVertex;
using render::Vec2;

// A square of area 1, so the area of a fill equals the share it covers. The corners run
// counterclockwise from the bottom left, with y upwards.
const Vec2 kUnit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Sums half the absolute cross product of each triangle's edges, so winding does not matter.
// Overlapping triangles count twice, which the slider check below relies on: a full groove and a
// half fill over it make 1.5 times the area.
double Area(const std::vector<UiVertex>& triangles) {
  double area = 0;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vec2 a = triangles[i].position, b = triangles[i + 1].position, c = triangles[i + 2].position;
    area += std::abs(static_cast<double>((b - a).x * (c - a).y - (b - a).y * (c - a).x)) / 2;
  }
  return area;
}

// The minimum is taken for x and y separately, giving a corner of the bounding box that need not
// be a vertex. An empty list returns the start value 1e9.
Vec2 Lowest(const std::vector<UiVertex>& t) {
  Vec2 lo(1e9f);
  for (const auto& v : t) lo = glm::min(lo, v.position);
  return lo;
}
Vec2 Highest(const std::vector<UiVertex>& t) {
  Vec2 hi(-1e9f);
  for (const auto& v : t) hi = glm::max(hi, v.position);
  return hi;
}

struct FillCase {
  const char* name;
  // Reads as method, origin, clockwise, amount. In the cases below method 1 fills sideways, 2 up
  // or down and 3 around the centre.
  render::ImageFill fill;
  double area;
  Vec2 lo, hi;  // bounds of what is filled
};

class FillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTest, CoversItsShareFromItsOrigin) {
  const auto t = render::FillTriangles(kUnit, GetParam().fill, render::Vec4(1.0f));
  EXPECT_NEAR(Area(t), GetParam().area, 0.01);
  // A fill of nothing may have no vertices, and its bounds would then be the start values of
  // Lowest and Highest.
  if (GetParam().area > 0) {
    EXPECT_NEAR(Lowest(t).x, GetParam().lo.x, 1e-3f);
    EXPECT_NEAR(Lowest(t).y, GetParam().lo.y, 1e-3f);
    EXPECT_NEAR(Highest(t).x, GetParam().hi.x, 1e-3f);
    EXPECT_NEAR(Highest(t).y, GetParam().hi.y, 1e-3f);
  }
}

// The radial quarter starts at the middle of the bottom edge and turns clockwise, so it sweeps the
// lower left quadrant, from (0, 0) to (0.5, 0.5). The names become test names, which may hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Methods, FillTest,
    ::testing::Values(FillCase{"simpleIgnoresTheAmount", {0, 0, true, 0.2f}, 1, {0, 0}, {1, 1}},
                      FillCase{"fromTheLeft", {1, 0, true, 0.3f}, 0.3, {0, 0}, {0.3f, 1}},
                      FillCase{"fromTheRight", {1, 1, true, 0.3f}, 0.3, {0.7f, 0}, {1, 1}},
                      FillCase{"fromTheBottom", {2, 0, true, 0.6f}, 0.6, {0, 0}, {1, 0.6f}},
                      FillCase{"fromTheTop", {2, 1, true, 0.6f}, 0.6, {0, 0.4f}, {1, 1}},
                      FillCase{"radialQuarterFromTheBottomClockwise", {3, 0, true, 0.25f}, 0.25, {0, 0}, {0.5f, 0.5f}},
                      FillCase{"radialWhole", {3, 2, false, 1}, 1, {0, 0}, {1, 1}},
                      FillCase{"nothingAtZero", {1, 0, true, 0}, 0, {0, 0}, {0, 0}},
                      FillCase{"amountAboveOneIsWhole", {1, 0, true, 3}, 1, {0, 0}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

class UiCollectTest : public testing_support::EngineFixture {
 protected:
  // Creates a child with a placement of the given size in reference pixels. Anchors and position
  // keep their defaults, so the tests check sizes and order, not where an element stands on the
  // screen.
  engine::Object& Element(const char* name, engine::Transform* parent, Vec2 size) {
    engine::Object& o = engine.world().CreateObject(name, parent);
    auto& rect = o.AddComponent<engine::ui::RectPlacement>();
    rect.sizeDelta = size;
    return o;
  }
};

TEST_F(UiCollectTest, ParentsComeBeforeChildrenHiddenOnesAreLeftOutAndTextScalesWithTheCanvas) {
  engine.screen() = {540, 960};  // half the reference size
  engine::Object& canvas = engine.world().CreateObject("Canvas");
  canvas.AddComponent<engine::ui::Canvas>();
  engine::Object& panel = Element("Panel", &canvas.transform(), {400, 200});
  panel.AddComponent<engine::ui::Image>().color = {1, 1, 1, 0.92f};
  engine::Object& title = Element("Title", &panel.transform(), {400, 100});
  auto& text = title.AddComponent<engine::ui::Text>();
  text.text = "YOU WIN";
  text.fontSize = 80;
  engine::Object& hidden = Element("Hidden", &panel.transform(), {50, 50});
  hidden.AddComponent<engine::ui::Image>();
  hidden.SetActive(false);
  engine::Object& bar = Element("Bar", &canvas.transform(), {200, 20});
  bar.AddComponent<engine::ui::Slider>().value = 0.5f;
  engine::Object& loading = Element("Loading", &canvas.transform(), {400, 100});
  loading.AddComponent<engine::ui::Image>();
  loading.AddComponent<engine::ui::Slider>().value = 0.25f;
  Frames(1);

  const auto items = render::CollectUi(engine.world());
  // In order: the panel, its title, the bar's slider, the loading image and the loading slider.
  // The canvas adds no item of its own and the inactive image is skipped. The count is asserted
  // because the checks below index into the list.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind, render::UiItem::Kind::Shape);
  EXPECT_EQ(items[1].kind, render::UiItem::Kind::Text);
  EXPECT_EQ(items[1].text.text, "YOU WIN");
  // The font size of 80 is in reference pixels too, and the canvas scale of 0.5 makes it 40.
  EXPECT_NEAR(items[1].text.pixelSize, 40, 1e-3f);
  EXPECT_NEAR(items[1].text.boxMax.x - items[1].text.boxMin.x, 200, 1e-2f);
  // The slider: its groove and its half fill.
  EXPECT_NEAR(Area(items[2].shape.triangles), 100 * 10 * 1.5, 1.0);
  // A slider over its own image: the image, then a quarter of it filled, a little inside.
  EXPECT_NEAR(Area(items[3].shape.triangles), 200 * 50, 1.0);
  // The fill area is 96% of the image's width and 68% of its height, 192 by 34 pixels; a quarter
  // of that is 1632.
  EXPECT_NEAR(Area(items[4].shape.triangles), 0.25 * (200 * 0.96) * (50 * 0.68), 1.0);
  EXPECT_LT(Lowest(items[4].shape.triangles).y, Highest(items[4].shape.triangles).y);
}

// A drawn shape is one item for its shadow (offset, grown by its softness) and one
// for itself, grown by a pixel for the smoothed edge; each vertex knows the shape's
// half size, radius and outline in screen pixels and where it lies from the centre.
TEST_F(UiCollectTest, DrawnShapesCarryTheirSizeInScreenPixelsAndAShadowUnderThem) {
  engine.screen() = {540, 960};
  engine::Object& canvas = engine.world().CreateObject("Canvas");
  canvas.AddComponent<engine::ui::Canvas>();
  engine::Object& button = Element("Button", &canvas.transform(), {400, 160});
  auto& image = button.AddComponent<engine::ui::Image>();
  image.shape = engine::ui::ImageShape::RoundedRect;
  // Half the height of 160, so the ends are full half circles.
  image.cornerRadius = 80;
  image.outlineWidth = 8;
  image.outlineColor = {0, 0, 0, 1};
  image.shadowColor = {0, 0, 0, 0.5f};
  image.shadowOffset = {0, -10};
  image.shadowSoftness = 10;
  engine::Object& fill = Element("Fill", &canvas.transform(), {400, 40});
  auto& bar = fill.AddComponent<engine::ui::Image>();
  bar.shape = engine::ui::ImageShape::RoundedRect;
  bar.fillMethod = engine::ui::FillMethod::Horizontal;
  // Below the minimum of 0.1 but above zero, so the minimum decides how much is shown.
  bar.fillAmount = 0.01f;
  bar.fillMinimum = 0.1f;
  Frames(1);

  const auto items = render::CollectUi(engine.world());
  ASSERT_EQ(items.size(), 3u);
  // The shadow comes first in the list so that the body is drawn over it. The fill bar has no
  // shadow set and adds a single item, which makes three.
  const render::UiShape& shadow = items[0].shape;
  const render::UiShape& body = items[1].shape;
  ASSERT_TRUE(shadow.drawn && body.drawn);
  EXPECT_NEAR(Area(body.triangles), (200 + 2) * (80 + 2), 1.0);
  // The softness of 10 is 5 screen pixels; with the pixel for the smoothed edge the shadow grows
  // by 6 on each side, 12 across.
  EXPECT_NEAR(Area(shadow.triangles), (200 + 12) * (80 + 12), 1.0);
  // The offset of -10 moves the shadow down 5 pixels, and its edge reaches 5 further out than the
  // body's, so its bottom lies 10 lower.
  EXPECT_LT(Lowest(shadow.triangles).y, Lowest(body.triangles).y - 4);
  const render::UiVertex& v = body.triangles[0];
  EXPECT_NEAR(v.shape.x, 100, 1e-3);  // half the width: 400 reference pixels at half scale
  EXPECT_NEAR(v.shape.y, 40, 1e-3);
  // The corner radius of 80 and, in w, the outline of 8, both halved by the canvas scale.
  EXPECT_NEAR(v.shape.z, 40, 1e-3);
  EXPECT_NEAR(v.shape.w, 4, 1e-3);
  EXPECT_EQ(v.style.x, 1.0f);
  EXPECT_NEAR(shadow.triangles[0].style.y, 5, 1e-3);  // the softness in screen pixels
  for (const render::UiVertex& p : body.triangles) {
    // Half the width plus the edge pixel. The sign depends on the corner, hence the absolute
    // value.
    EXPECT_NEAR(std::abs(p.uv.x), 101, 1e-2);  // the corners, from the centre
    EXPECT_NEAR(std::abs(p.uv.y), 41, 1e-2);
  }
  // The nearly empty fill shows its minimum share.
  EXPECT_NEAR(Area(items[2].shape.triangles), 0.1 * 202 * 22, 2.0);
  // The minimum applies only to a fill above zero: an empty one stays empty, and one already past
  // the minimum is left as it is.
  EXPECT_FLOAT_EQ(render::ShownFill(0, 0.1f), 0);
  EXPECT_FLOAT_EQ(render::ShownFill(0.5f, 0.1f), 0.5f);
}

}  // namespace
