// The broad phase of trigger detection must find every overlapping pair that a test
// of all pairs finds, whatever the layout, and report them in scene order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Random.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"

namespace {

class EnterLog : public engine::Behaviour {
 public:
  std::vector<std::pair<std::string, std::string>>* log = nullptr;

 protected:
  void OnTriggerEnter(engine::Collider& other) override { log->emplace_back(object().name(), other.object().name()); }
};

class TriggerBroadPhaseTest : public testing_support::EngineFixture {};

// Bodies on every `bodyEvery`-th object: many bodies are swept, a few are each
// tested against every collider; both must find the same pairs.
struct BodyLayout {
  const char* name;
  int bodyEvery;
  std::size_t minPairs;
};

class TriggerPairsTest : public TriggerBroadPhaseTest, public testing::WithParamInterface<BodyLayout> {};

INSTANTIATE_TEST_SUITE_P(Layouts, TriggerPairsTest,
                         testing::Values(BodyLayout{"ManyBodies", 2, 10}, BodyLayout{"AFewBodies", 25, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TriggerPairsTest, FindsTheSamePairsAsATestOfAllPairs) {
  std::vector<std::pair<std::string, std::string>> log;
  std::vector<engine::Collider*> colliders;
  engine::Random random(11);
  for (int i = 0; i < 150; ++i) {
    engine::Object& o = engine.world().CreateObject(std::string("o").append(std::to_string(i)));
    // Mostly along z, as a level is, with some spread and turned boxes.
    o.transform().SetPosition({random.Range(-4.0f, 4.0f), random.Range(-1.0f, 1.0f), random.Range(0.0f, 60.0f)});
    o.transform().SetEulerAngles({random.Range(0.0f, 90.0f), random.Range(0.0f, 90.0f), 0});
    engine::Collider* c = nullptr;
    if (i % 2) {
      auto& box = o.AddComponent<engine::BoxCollider>();
      box.size = {random.Range(0.2f, 3.0f), random.Range(0.2f, 3.0f), random.Range(0.2f, 3.0f)};
      c = &box;
    } else {
      auto& sphere = o.AddComponent<engine::SphereCollider>();
      sphere.radius = random.Range(0.1f, 1.5f);
      c = &sphere;
    }
    c->isTrigger = i % 3 == 0;
    if (i % GetParam().bodyEvery == 0) o.AddComponent<engine::Rigidbody>().isKinematic = true;
    colliders.push_back(c);
    o.AddComponent<EnterLog>().log = &log;
  }
  Frames(1);

  auto touching = [&] {
    std::multiset<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < colliders.size(); ++i) {
      for (std::size_t j = i + 1; j < colliders.size(); ++j) {
        const engine::Collider& a = *colliders[i];
        const engine::Collider& b = *colliders[j];
        const bool body = a.GetComponent<engine::Rigidbody>() || b.GetComponent<engine::Rigidbody>();
        if ((a.isTrigger || b.isTrigger) && body && engine::Overlaps(a, b)) {
          pairs.emplace(a.object().name(), b.object().name());
          pairs.emplace(b.object().name(), a.object().name());
        }
      }
    }
    return pairs;
  };
  std::multiset<std::pair<std::string, std::string>> before = touching();
  ASSERT_GT(before.size(), GetParam().minPairs);
  EXPECT_EQ(std::multiset(log.begin(), log.end()), before);
  // In scene order: each pair's first collider is told first, pairs by their first collider.
  for (std::size_t k = 0; k + 1 < log.size(); k += 2) EXPECT_EQ(log[k].first, log[k + 1].second);

  // Frames later, with everything moved a little each frame (the reused sweep order),
  // the entries are exactly the pairs that began to touch.
  for (int frame = 0; frame < 5; ++frame) {
    log.clear();
    for (engine::Collider* c : colliders) {
      engine::Transform& t = c->transform();
      t.SetPosition(t.position() + engine::Vec3(random.Range(-1.0f, 1.0f), 0, random.Range(-2.0f, 2.0f)));
    }
    Frames(1);
    const auto now = touching();
    std::multiset<std::pair<std::string, std::string>> began;
    for (const auto& pair : now) {
      if (!before.contains(pair)) began.insert(pair);
    }
    EXPECT_EQ(std::multiset(log.begin(), log.end()), began) << frame;
    before = now;
  }
}

}  // namespace

namespace {

// Volumes that stand still keep their world shape between frames; moving one, moving
// its parent, or changing its size shows at the next detection.
TEST_F(TriggerBroadPhaseTest, AVolumeKeptBetweenFramesIsSeenWhereItIsNow) {
  std::vector<std::pair<std::string, std::string>> log;
  engine::World& world = engine.world();
  engine::Object& body = world.CreateObject("body");
  body.AddComponent<engine::SphereCollider>().radius = 0.5f;
  body.AddComponent<engine::Rigidbody>().isKinematic = true;
  engine::Object& holder = world.CreateObject("holder");
  engine::Object& volume = world.CreateObject("volume");
  volume.transform().SetParent(&holder.transform(), false);
  auto& box = volume.AddComponent<engine::BoxCollider>();
  box.isTrigger = true;
  volume.AddComponent<EnterLog>().log = &log;
  volume.transform().SetLocalPosition({0, 0, 10});
  Frames(3);
  ASSERT_TRUE(log.empty());

  struct Case {
    const char* name;
    std::function<void()> reach;  // brings the volume onto the body
    std::function<void()> leave;  // and away again
  };
  const std::vector<Case> cases = {
      {"the volume moved",
       [&] {
         volume.transform().SetLocalPosition({0, 0, 0});
       },
       [&] {
         volume.transform().SetLocalPosition({0, 0, 10});
       }},
      {"its parent moved",
       [&] {
         holder.transform().SetLocalPosition({0, 0, -10});
       },
       [&] {
         holder.transform().SetLocalPosition({0, 0, 0});
       }},
      {"it grew",
       [&] {
         box.size = {1, 1, 25};
       },
       [&] {
         box.size = {1, 1, 1};
       }},
      {"its centre moved",
       [&] {
         box.center = {0, 0, -10};
       },
       [&] {
         box.center = {0, 0, 0};
       }},
      // Off its pivot, the box swings onto the body when the volume turns in place.
      {"it turned",
       [&] {
         box.center = {0, 0, 5};
         volume.transform().SetLocalPosition({0, 0, 5});
         Frames(1);
         volume.transform().SetLocalEulerAngles({0, 180, 0});
       },
       [&] {
         volume.transform().SetLocalEulerAngles({0, 0, 0});
         box.center = {0, 0, 0};
         volume.transform().SetLocalPosition({0, 0, 10});
       }},
      {"its scale grew",
       [&] {
         volume.transform().SetLocalScale({1, 1, 25});
       },
       [&] {
         volume.transform().SetLocalScale({1, 1, 1});
       }},
      {"its parent shrank",
       [&] {
         holder.transform().SetLocalScale({1, 1, 0.01f});
       },
       [&] {
         holder.transform().SetLocalScale({1, 1, 1});
       }},
  };
  for (const Case& c : cases) {
    log.clear();
    c.reach();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::pair<std::string, std::string>>{{"volume", "body"}})) << c.name;
    c.leave();
    Frames(2);
  }
}

}  // namespace

namespace {

// Keeps the pairs its object touches now, from the enter and exit calls it hears.
class TouchLog : public engine::Behaviour {
 public:
  std::set<std::pair<std::string, std::string>>* touching = nullptr;

 protected:
  void OnTriggerEnter(engine::Collider& other) override {
    EXPECT_TRUE(touching->emplace(object().name(), other.object().name()).second);
  }
  void OnTriggerExit(engine::Collider& other) override {
    EXPECT_EQ(touching->erase({object().name(), other.object().name()}), 1u);
  }
};

// Pickups that bob and spin in rows (a row turned and stretched), their boxes off their
// pivots, as a body runs through them: every frame, the pairs the calls describe are
// exactly those an exact test of every pair finds, so a pickup that moves or turns
// into reach is met on that very frame, and one that moves away is left on that frame.
TEST_F(TriggerBroadPhaseTest, MovingPickupsAreMetOnTheFrameTheyReachTheBody) {
  std::set<std::pair<std::string, std::string>> touching;
  engine::World& world = engine.world();
  engine::Random random(5);
  engine::Object& body = world.CreateObject("body");
  auto& bodyBox = body.AddComponent<engine::BoxCollider>();
  bodyBox.size = {1, 2, 1};
  body.AddComponent<engine::Rigidbody>().isKinematic = true;
  body.AddComponent<TouchLog>().touching = &touching;
  std::vector<engine::Collider*> pickups;
  for (int row = 0; row < 4; ++row) {
    engine::Object& holder = world.CreateObject("row" + std::to_string(row));
    holder.transform().SetPosition({random.Range(-1.0f, 1.0f), 0, 6.0f * static_cast<float>(row)});
    holder.transform().SetEulerAngles({0, random.Range(-30.0f, 30.0f), 0});
    holder.transform().SetLocalScale({1, random.Range(0.5f, 2.0f), 1});
    for (int k = 0; k < 6; ++k) {
      engine::Object& o =
          world.CreateObject(std::string("p").append(std::to_string(row)).append("-").append(std::to_string(k)));
      o.transform().SetParent(&holder.transform(), false);
      o.transform().SetLocalPosition({random.Range(-2.0f, 2.0f), 0, static_cast<float>(k)});
      engine::Collider* c = nullptr;
      if (k % 3 == 2) {
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.center = {random.Range(-1.5f, 1.5f), 0, 0};
        sphere.radius = random.Range(0.2f, 0.6f);
        c = &sphere;
      } else {
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.center = {random.Range(-1.5f, 1.5f), -0.5f, 0};
        box.size = {0.8f, random.Range(0.5f, 4.0f), 0.5f};
        c = &box;
      }
      c->isTrigger = true;
      o.AddComponent<TouchLog>().touching = &touching;
      pickups.push_back(c);
    }
  }
  auto exact = [&] {
    std::set<std::pair<std::string, std::string>> pairs;
    for (const engine::Collider* c : pickups) {
      if (!engine::Overlaps(bodyBox, *c)) continue;
      pairs.emplace(body.name(), c->object().name());
      pairs.emplace(c->object().name(), body.name());
    }
    return pairs;
  };
  std::size_t met = 0;
  for (int frame = 0; frame < 300; ++frame) {
    const float t = static_cast<float>(frame) * kStep;
    // Slow enough that the pickups' own motion brings them into reach and out again.
    body.transform().SetPosition({std::sin(3 * t) * 1.5f, 0.5f, -2.0f + 6.0f * t});
    for (std::size_t i = 0; i < pickups.size(); ++i) {
      engine::Transform& p = pickups[i]->transform();
      const float phase = static_cast<float>(i);
      p.SetLocalPosition({p.localPosition().x, 2.5f * std::sin(6 * t + phase), p.localPosition().z});
      p.SetLocalEulerAngles({i % 4 == 0 ? 40 * t : 0, 200 * t + 30 * phase, 0});
    }
    Frames(1);
    const auto now = exact();
    met += now.size();
    ASSERT_EQ(touching, now) << "frame " << frame;
  }
  EXPECT_GT(met, 20u);  // the body did meet pickups on its way
}

}  // namespace
