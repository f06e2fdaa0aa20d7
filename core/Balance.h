#pragma once
// The scale of the runner's money balance: the debt at which the runner is bent
// fully and carries the whole paper stack, the most a debt object may take the
// balance to either side, and each half of the HUD's money bar.
namespace Larkspan {

inline constexpr float kBalanceScale = 100000.0f;

}  // namespace Larkspan
