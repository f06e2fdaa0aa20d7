/*
 * Builds two scenes purely in code: a demo stretch of track with props, runner, camera, confetti
 * and HUD, and a plain notice of centred text lines. The track comes first, because the props, the
 * runner, the camera and the confetti are placed by sampling it at a distance. One balance drives
 * both the runner's posture and the HUD, through DemoDebt. Each scene is filled while it is still
 * owned here and is then handed to the world to open.
 */
#include "app/demo/DemoScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/Balance.h"
#include "engine/anim/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/track/Track.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "engine/ui/RectPlacement.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFormat.h"
#include "engine/visual/BlobShadow.h"
#include "engine/visual/ParticleEmitter.h"
#include "engine/visual/PrimitiveMesh.h"
#include "engine/visual/TrackLook.h"
#include "runner/PrimitivePose.h"

namespace ledgerdash {

namespace {

using engine::Color;
using engine::Object;
using engine::PrimitiveShape;
using engine::Quat;
using engine::Scene;
using engine::Vec2;
using engine::Vec3;

Color Hex(unsigned rgb, float a = 1) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f, a};
}

// Position, scale and angles are local to the parent, so under a scaled parent they are multiples
// of its size, not world units. Several callers below rely on this and divide or enlarge their
// numbers to match.
Object& Solid(Scene& scene, const char* name, PrimitiveShape shape, Color color, Vec3 position, Vec3 scale,
              engine::Transform* parent = nullptr, Vec3 euler = Vec3(0.0f)) {
  Object& o = scene.CreateObject(name, parent);
  o.transform().SetLocalPosition(position);
  o.transform().SetLocalScale(scale);
  o.transform().SetLocalEulerAngles(euler);
  auto& mesh = o.AddComponent<engine::PrimitiveMesh>();
  mesh.shape.shape = shape;
  mesh.color = color;
  return o;
}

}  // namespace

// The debt is expected in the range 0 to 1, as DemoDebt returns it; it sets the lean of the spine
// and the height of the paper stack. Limbs hang from empty joint objects, which are handed to the
// pose, so that turning a joint carries its parts along.
Object& AddDemoRunner(Scene& scene, Vec3 at, Quat facing, float debt) {
  Object& root = scene.CreateObject("Runner");
  root.transform().SetPosition(at);
  root.transform().SetRotation(facing);
  root.AddComponent<engine::BlobShadow>().radius = 0.55f;
  auto& animator = root.AddComponent<engine::Animator>();
  auto& hold = root.AddComponent<engine::RigWeight>();
  // The hold is either on or off: even a small debt gives the full weight, matching the paper
  // stack, which also appears for any debt above 0.
  hold.SetWeight(debt > 0 ? 1.0f : 0.0f);
  auto& pose = root.AddComponent<PrimitivePose>();
  pose.animator = animator;
  pose.holdRig = hold;
  engine::Transform* r = &root.transform();
  const Color skin = Hex(0xF2C7A5), shirt = Hex(0x4A7BF7), pants = Hex(0x30343F);
  Object& hips = scene.CreateObject("Hips", r);
  hips.transform().SetLocalPosition({0, 0.9f, 0});
  // Side -1 is left and 1 is right, so the same numbers mirror across the body: the legs sit at x
  // = -0.14 and 0.14.
  for (int side : {-1, 1}) {
    Object& leg = scene.CreateObject(side < 0 ? "LegL" : "LegR", &hips.transform());
    leg.transform().SetLocalPosition({0.14f * static_cast<float>(side), 0, 0});
    (side < 0 ? pose.leftLeg : pose.rightLeg) = leg.transform();
    Solid(scene, "Thigh", PrimitiveShape::Capsule, pants, {0, -0.42f, 0}, {0.2f, 0.45f, 0.2f}, &leg.transform());
    // The shoe's centre ends just above the root's origin: hips at 0.9 minus 0.86 leaves 0.04. A
    // change of the hip height has to be matched here.
    Solid(scene, "Shoe", PrimitiveShape::Box, Hex(0xFFFFFF), {0, -0.86f, 0.06f}, {0.18f, 0.1f, 0.3f}, &leg.transform());
  }
  Object& spine = scene.CreateObject("Spine", &hips.transform());
  // The lean grows with the debt, for example 35 * 0.4 = 14 degrees. Body, head, arms and papers
  // are children of the spine and lean with it; the legs hang from the hips and stay upright.
  spine.transform().SetLocalEulerAngles({35.0f * debt, 0, 0});
  Solid(scene, "Body", PrimitiveShape::Capsule, shirt, {0, 0.33f, 0}, {0.46f, 0.36f, 0.32f}, &spine.transform());
  Solid(scene, "Head", PrimitiveShape::Sphere, skin, {0, 0.86f, 0.02f}, Vec3(0.34f), &spine.transform());
  Solid(scene, "Hair", PrimitiveShape::Sphere, Hex(0x5A3A22), {0, 0.93f, -0.03f}, {0.35f, 0.26f, 0.33f},
        &spine.transform());
  for (int side : {-1, 1}) {
    Object& arm = scene.CreateObject(side < 0 ? "ArmL" : "ArmR", &spine.transform());
    arm.transform().SetLocalPosition({0.3f * static_cast<float>(side), 0.6f, 0});
    (side < 0 ? pose.leftArm : pose.rightArm) = arm.transform();
    Solid(scene, "Arm", PrimitiveShape::Capsule, shirt, {0, -0.28f, 0}, {0.14f, 0.3f, 0.14f}, &arm.transform());
    Solid(scene, "Hand", PrimitiveShape::Sphere, skin, {0, -0.6f, 0}, Vec3(0.13f), &arm.transform());
  }
  if (debt > 0) {
    // The paper stack on the hands, its height following the debt.
    const int sheets = 1 + static_cast<int>(debt * 9);
    // The cast drops the fraction: a debt of 0.5 gives 1 + 4 = 5 sheets and a full debt gives 10.
    // Sheets are 0.06 thick and 0.07 apart, which leaves a thin gap between them.
    for (int i = 0; i < sheets; ++i) {
      // The turn looks irregular but depends on i alone, so the stack is the same on each run: i =
      // 0, 1, 2, 3 give -5, -1, 3 and -4 degrees, within -5 to 5.
      Solid(scene, "Paper", PrimitiveShape::Box, i % 2 ? Hex(0xD5D8DE) : Hex(0xFFFFFF),
            {0, 0.32f + 0.07f * static_cast<float>(i), 0.55f}, {0.5f, 0.06f, 0.36f}, &spine.transform(),
            {0, static_cast<float>((i * 37) % 11) - 5.0f, 0});
    }
  }
  animator.SetTrigger("Walk");
  return root;
}

namespace {

// A coin picture made in code: a gold disc with a darker rim, for the gold counter.
engine::ui::Picture CoinPicture() {
  auto data = std::make_shared<engine::ui::PictureData>();
  data->key = "Demo/Coin";
  data->width = data->height = 64;
  // Four bytes per pixel, row by row, 16384 in all; the index below, (y * 64 + x) * 4, depends on
  // this layout.
  data->rgba.resize(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The centre lies between pixels 31 and 32, which keeps the disc symmetric in a 64-pixel
      // square.
      const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
      // The edge is softened over one pixel: alpha is 1 up to d = 30.5, 0.5 at d = 31 and 0 from
      // 31.5 on, so the corners are clear.
      const float alpha = std::clamp(31.5f - d, 0.0f, 1.0f);
      const bool rim = d > 24;
      unsigned char* p = &data->rgba[static_cast<std::size_t>((y * 64 + x) * 4)];
      p[0] = rim ? 0xE0 : 0xFF;
      p[1] = rim ? 0xA8 : 0xD5;
      p[2] = rim ? 0x20 : 0x4A;
      p[3] = static_cast<unsigned char>(alpha * 255);
    }
  }
  return engine::ui::Picture(std::move(data));
}

// Both anchors are the same point, so the rect hangs on that point of its parent instead of
// stretching between two. Anchor {0.5, 1} with position {0, -150} means 150 below the middle of
// the top edge.
engine::ui::RectPlacement& Rect(Object& o, Vec2 anchor, Vec2 position, Vec2 size) {
  auto& rect = o.AddComponent<engine::ui::RectPlacement>();
  rect.anchorMin = rect.anchorMax = anchor;
  rect.sizeDelta = size;
  rect.SetAnchoredPosition(position);
  return rect;
}

}  // namespace

DemoTrack AddDemoTrack(Scene& scene) {
  Solid(scene, "Ground", PrimitiveShape::Plane, Hex(0x9BD77A), {0, -0.45f, 60}, {30, 1, 30});
  Object& trackObject = scene.CreateObject("Track");
  auto& track = trackObject.AddComponent<engine::Track>();
  // The path starts at z = -10, behind the origin, so that there is track under and behind a
  // camera or runner placed near distance 0. DemoTrack::At makes up for this offset.
  track.SetPoints({{{0, 0, -10}}, {{0, 0, 20}}, {{6, 0, 45}}, {{-4, 0, 75}}, {{0, 0, 110}}, {{0, 0, 130}}});
  trackObject.AddComponent<engine::TrackLook>();
  // The result holds a bare pointer to a component that belongs to the scene, so it must not be
  // used after the scene is gone.
  return DemoTrack{&track};
}

// Distances in this demo count from about z = 0, while the track itself starts at z = -10; adding
// 10 converts one to the other. Moving the first point means changing this number too.
engine::TrackSample DemoTrack::At(float distance) const { return track->Evaluate(track->Travel(distance + 10)); }

Vec3 DemoTrack::Place(float distance, float right, float up) const {
  const engine::TrackSample s = At(distance);
  return s.position + s.right() * right + s.up() * up;
}

void AddDemoMoney(Scene& scene, const DemoTrack& track) {
  // Green notes with gold rims, in a line.
  for (int i = 0; i < 6; ++i) {
    // The notes lie at distances 16, 19 and so on up to 31.
    const float d = 16.0f + 3.0f * static_cast<float>(i);
    Object& note = Solid(scene, "Money", PrimitiveShape::Box, Hex(0x3CCB5A), track.Place(d, -1.8f, 0.7f),
                         {0.7f, 0.12f, 0.4f}, nullptr, {0, 20.0f * static_cast<float>(i), 0});
    // The rim is scaled by its note: 0.6 of the note's height 0.12 makes 0.072.
    Solid(scene, "Rim", PrimitiveShape::Cylinder, Hex(0xFFD54A), {0, 0, 0}, {0.45f, 0.6f, 0.45f}, &note.transform());
    note.AddComponent<engine::BlobShadow>().radius = 0.5f;
  }
}

void AddDemoGates(Scene& scene, const DemoTrack& track) {
  // A debt gate on the right half, a bonus gate on the left.
  for (int side : {-1, 1}) {
    // Each panel is 2.6 wide and centred 1.5 off the middle, so it covers 0.2 to 2.8 on its side
    // and the two leave a gap of 0.4.
    const float x = 1.5f * static_cast<float>(side);
    const Color color = side > 0 ? Hex(0xBE2F3B) : Hex(0x3CCB5A);
    const engine::TrackSample s = track.At(40);
    Object& gate = Solid(scene, side > 0 ? "Debt" : "Bonus", PrimitiveShape::Box, Hex(0xFFFFFF, 1),
                         track.Place(40, x, 1.2f), {2.6f, 2.4f, 0.15f});
    gate.transform().SetRotation(s.rotation);
    // Only the panel is made see-through; the posts below keep the opaque colour.
    gate.GetComponent<engine::PrimitiveMesh>()->color = Color{color.r, color.g, color.b, 0.55f};
    for (int post : {-1, 1}) {
      // Post numbers are fractions of the panel: 0.52 * 2.6 = 1.35 from its centre, and 1.02 * 2.4
      // = 2.45 tall, slightly higher than the panel.
      Solid(scene, "Post", PrimitiveShape::Box, color, {0.52f * static_cast<float>(post), 0, 0}, {0.06f, 1.02f, 1.4f},
            &gate.transform());
    }
  }
}

void AddDemoStairs(Scene& scene, const DemoTrack& track) {
  // Purple steps with white tread edges.
  for (int i = 0; i < 6; ++i) {
    // The spacing of 1.2 equals the depth of a step, so on a straight stretch each one begins
    // where the last ends.
    const float d = 58.0f + 1.2f * static_cast<float>(i);
    // Heights run from 0.3 to 1.8. The box is placed at half its height, which keeps its bottom on
    // the track and its top at h.
    const float h = 0.3f * static_cast<float>(i + 1);
    const engine::TrackSample s = track.At(d);
    Object& step =
        Solid(scene, "Step", PrimitiveShape::Box, Hex(0xB98BE6), track.Place(d, 0, h * 0.5f), {5.2f, h, 1.2f});
    step.transform().SetRotation(s.rotation);
    // Dividing by h cancels the step's own height scale, so the edge is 0.04 thick on every step:
    // for the first, 0.04 / 0.3 * 0.3. The local y of 0.5 is the top face.
    Solid(scene, "Tread", PrimitiveShape::Box, Hex(0xFFFFFF), {0, 0.5f, -0.45f}, {1.0f, 0.04f / h, 0.1f},
          &step.transform());
  }
}

void AddDemoFinish(Scene& scene, const DemoTrack& track) {
  // The line, the chair, the jail, the water and the minions.
  const engine::TrackSample finish = track.At(105);
  Object& line =
      Solid(scene, "Finish", PrimitiveShape::Box, Hex(0xFFFFFF), track.Place(105, 0, 0.03f), {6, 0.05f, 0.8f});
  line.transform().SetRotation(finish.rotation);
  Object& chair = Solid(scene, "Chair", PrimitiveShape::Box, Hex(0xC8833A), track.Place(112, 0, 0.5f), {1, 0.15f, 1});
  // The seat is only 0.15 high, so heights of its children are enlarged: 4 * 0.15 puts the back
  // 0.6 above the seat, and 6 * 0.15 makes it 0.9 tall.
  Solid(scene, "Back", PrimitiveShape::Box, Hex(0xC8833A), {0, 4, -0.45f}, {1, 6, 0.1f}, &chair.transform());
  for (int k = 0; k < 4; ++k) {
    // k % 2 picks the side and k / 2 the front or back, so k = 0 to 3 reaches each of the four
    // corners once.
    Solid(scene, "Leg", PrimitiveShape::Cylinder, Hex(0xA5692D), {k % 2 ? 0.4f : -0.4f, -1.8f, k / 2 ? 0.4f : -0.4f},
          {0.08f, 1.6f, 0.08f}, &chair.transform());
  }
  chair.AddComponent<engine::BlobShadow>().radius = 0.8f;
  // An empty, unscaled parent, so unlike the chair's parts the bars and roof are given in plain
  // units. The seven bars run from x = -0.9 to 0.9.
  Object& jail = scene.CreateObject("Jail");
  jail.transform().SetPosition(track.Place(118, -2.5f, 0));
  for (int k = 0; k < 7; ++k) {
    Solid(scene, "Bar", PrimitiveShape::Cylinder, Hex(0x5B5F6B), {-0.9f + 0.3f * static_cast<float>(k), 1.2f, 0},
          {0.08f, 1.2f, 0.08f}, &jail.transform());
  }
  Solid(scene, "Roof", PrimitiveShape::Box, Hex(0x5B5F6B), {0, 2.45f, 0}, {2.1f, 0.12f, 0.6f}, &jail.transform());
  Solid(scene, "Water", PrimitiveShape::Plane, Hex(0x3FA9F5), track.Place(120, 5, -0.35f), {0.5f, 1, 0.6f});
  for (int k = 0; k < 3; ++k) {
    Solid(scene, "Minion", PrimitiveShape::Capsule, Hex(0xF0524F),
          track.Place(108, 2.0f + 0.8f * static_cast<float>(k), 0.55f), {0.5f, 0.55f, 0.5f})
        .AddComponent<engine::BlobShadow>()
        .radius = 0.4f;
  }
}

Object& AddDemoCamera(Scene& scene, const engine::TrackSample& at) {
  Object& camera = scene.CreateObject("Main Camera");
  // The tag marks this as the scene's main camera; the notice scene sets the same one.
  camera.SetTag(std::string(engine::Camera::kMainCameraTag));
  camera.transform().SetPosition(at.position + at.up() * 5.0f - at.forward() * 6.0f);
  // The tilt stands on the right, so it is applied in the track's own frame. In the other order
  // the view would tip about the world's axis and roll in bends.
  camera.transform().SetRotation(at.rotation * engine::QuatFromEuler({25, 0, 0}));
  camera.AddComponent<engine::Camera>().fieldOfView = 60;
  return camera;
}

Object& AddDemoConfetti(Scene& scene, Vec3 at) {
  Object& confetti = scene.CreateObject("Confetti");
  confetti.transform().SetPosition(at);
  auto& emitter = confetti.AddComponent<engine::ParticleEmitter>();
  emitter.burst = 120;
  emitter.spread = 60;
  emitter.minSpeed = 4;
  emitter.maxSpeed = 8;
  emitter.gravity = 6;
  emitter.lifetime = 3;
  // These are the colours of the money, its rims, the minions, the runner's shirt and the steps.
  emitter.colors = {Hex(0x3CCB5A), Hex(0xFFD54A), Hex(0xF0524F), Hex(0x4A7BF7), Hex(0xB98BE6)};
  return confetti;
}

// The level and gold texts are fixed samples; the two fills and the balance text follow the
// argument. The object returned is the one with the balance text, not the canvas.
Object& AddDemoHud(Scene& scene, float balance) {
  const float debt = DemoDebt(balance);
  // At most one of debt and profit is above 0, and both are 0 for a zero balance, which leaves
  // both halves of the bar empty.
  const float profit = balance > 0 ? std::min(1.0f, balance / Larkspan::kBalanceScale) : 0.0f;
  // The level text, the money bar with its fills and the balance.
  Object& canvasObject = scene.CreateObject("Canvas");
  canvasObject.AddComponent<engine::ui::Canvas>();
  engine::Transform* canvas = &canvasObject.transform();
  Object& level = scene.CreateObject("Level Text", canvas);
  Rect(level, {0.5f, 1}, {0, -150}, {700, 110});
  auto& levelText = level.AddComponent<engine::ui::Text>();
  levelText.text = "LEVEL 7";
  levelText.fontSize = 84;
  Object& bar = scene.CreateObject("Money Bar", canvas);
  Rect(bar, {0.5f, 1}, {0, -280}, {760, 64});
  bar.AddComponent<engine::ui::Image>().color = Hex(0xFFFFFF, 0.92f);
  for (int side : {-1, 1}) {
    Object& fill = scene.CreateObject(side < 0 ? "Red Fill" : "Green Fill", &bar.transform());
    // The anchors at a quarter and three quarters are the middles of the bar's halves. Each half
    // is 760 / 2 = 380 wide, so a fill of 370 leaves a small margin.
    Rect(fill, {side < 0 ? 0.25f : 0.75f, 0.5f}, {0, 0}, {370, 52});
    auto& image = fill.AddComponent<engine::ui::Image>();
    image.color = side < 0 ? Hex(0xBE2F3B) : Hex(0x3CCB5A);
    image.fillMethod = engine::ui::FillMethod::Horizontal;
    // Opposite origins make the two fills grow in opposite directions.
    image.fillOrigin = side < 0 ? 1 : 0;
    image.fillAmount = side < 0 ? debt : profit;
  }
  Object& balanceObject = scene.CreateObject("Debt Text", &bar.transform());
  Rect(balanceObject, {0.5f, 0.5f}, {0, 0}, {700, 64});
  auto& balanceText = balanceObject.AddComponent<engine::ui::Text>();
  // As the HUD writes it: "$" and the balance with group separators.
  const std::string amount = engine::ui::FormatN0(balance);
  // A negative amount brings its own minus sign, so only the other case adds one: -1250 reads
  // "$-1,250", 1250 reads "$+1,250" and 0 reads "$+0".
  balanceText.text = balance < 0 ? "$" + amount : "$+" + amount;
  balanceText.fontSize = 50;
  balanceText.color = Hex(0x2B2D42);
  // The total gold, top right, with its coin.
  Object& gold = scene.CreateObject("Gold", canvas);
  Rect(gold, {1, 1}, {-230, -150}, {150, 70});
  auto& goldText = gold.AddComponent<engine::ui::Text>();
  goldText.text = "1,250";
  goldText.fontSize = 54;
  Object& coin = scene.CreateObject("Coin", canvas);
  Rect(coin, {1, 1}, {-110, -150}, {72, 72});
  coin.AddComponent<engine::ui::Image>().sprite = CoinPicture();

  Object& tap = scene.CreateObject("Tap To Start", canvas);
  Rect(tap, {0.5f, 0}, {0, 380}, {900, 120});
  auto& tapText = tap.AddComponent<engine::ui::Text>();
  tapText.text = "TAP TO START";
  tapText.fontSize = 80;
  return balanceObject;
}

// Maps a balance to 0 to 1: zero or more gives 0, half of kBalanceScale owed gives 0.5, and
// anything beyond the full scale stays at 1.
float DemoDebt(float balance) { return balance < 0 ? std::min(1.0f, -balance / Larkspan::kBalanceScale) : 0.0f; }

// The parts are bare pointers to objects of the scene, which the world owns from OpenScene on;
// they are good only as long as that scene exists.
DemoSceneParts OpenDemoScene(engine::World& world, float balance, float distance) {
  DemoSceneParts parts;
  auto owned = world.NewScene("Demo");
  Scene& scene = *owned;
  const DemoTrack track = AddDemoTrack(scene);
  AddDemoMoney(scene, track);
  AddDemoGates(scene, track);
  AddDemoStairs(scene, track);
  AddDemoFinish(scene, track);
  // The runner, with its camera: 6 back, 5 up, looking 25 degrees down.
  const engine::TrackSample at = track.At(distance);
  // The runner stands 0.4 to the right of the sampled point, while the camera uses the point
  // itself, so the figure is a little off the view's middle.
  parts.runner = &AddDemoRunner(scene, at.position + at.right() * 0.4f, at.rotation, DemoDebt(balance));
  parts.camera = &AddDemoCamera(scene, at);
  // Confetti bursting over the track ahead.
  parts.confetti = &AddDemoConfetti(scene, track.Place(distance + 7, 0, 2.5f));
  parts.balanceText = &AddDemoHud(scene, balance);
  // Moving the owner leaves the scene at its address, so the pointers in parts stay valid, but
  // owned is empty afterwards.
  world.OpenScene(std::move(owned));
  return parts;
}

void OpenNoticeScene(engine::World& world, const std::vector<std::string>& lines) {
  auto owned = world.NewScene("Notice");
  Scene& scene = *owned;
  Object& camera = scene.CreateObject("Main Camera");
  camera.SetTag(std::string(engine::Camera::kMainCameraTag));
  camera.AddComponent<engine::Camera>();
  Object& canvasObject = scene.CreateObject("Canvas");
  canvasObject.AddComponent<engine::ui::Canvas>();
  const float lineHeight = 90;
  // Centres the block of lines: three lines give 90 * 2 / 2 = 90, so they sit at 90, 0 and -90,
  // and a single line sits at 0.
  const float top = lineHeight * static_cast<float>(lines.size() - 1) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Object& line = scene.CreateObject("Notice Line", &canvasObject.transform());
    Rect(line, {0.5f, 0.5f}, {0, top - lineHeight * static_cast<float>(i)}, {1000, lineHeight});
    auto& text = line.AddComponent<engine::ui::Text>();
    text.text = lines[i];
    // The first line serves as the heading and is set larger; both sizes fit within the line
    // height of 90.
    text.fontSize = i == 0 ? 64 : 48;
    text.color = Hex(0x2B2D42);
  }
  world.OpenScene(std::move(owned));
}

}  // namespace ledgerdash
