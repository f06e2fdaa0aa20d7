#pragma once
// The runner's stack of papers: one segment shown per share of the debt, up to the
// whole stack at a debt of kBalanceScale (100000, core/Balance.h). A segment that
// disappears flies off as a loose paper; at the finish line the whole stack flies off.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/base/MathUtil.h"
#include "engine/reflect/ObjectTemplate.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class Player;

class PaperHolder : public engine::Behaviour {
 public:
  engine::Ref<Player> player;
  engine::Ref<engine::Component> axisConstraint;  // not read
  engine::ObjectTemplate droppedPaper;
  std::vector<engine::Ref<engine::Transform>> segments;
  std::int32_t maxPaper = 0;

  // Segments shown for a balance: ceil(debt / (kBalanceScale / maxPaper)), in floats.
  [[nodiscard]] static std::int32_t ShownSegments(float money, std::int32_t maxPaper);

  [[nodiscard]] std::string_view TypeName() const override { return "PaperHolder"; }

 protected:
  void OnFirstFrame() override;
  void OnDisabled() override;
  void OnUpdate() override;

 private:
  friend struct PaperHolderTestAccess;

  void DropPaper(engine::Vec3 pos);
  void OnFinishLine();
  // Segments in use: maxPaper, but never more than the list holds.
  [[nodiscard]] std::size_t SegmentsInUse() const;

  bool _onFinishLine = false;
};
