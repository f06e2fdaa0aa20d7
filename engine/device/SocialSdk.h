#pragma once
// The social network SDK, as far as the game uses it: ask whether it is initialised
// and initialise it (no callbacks). This layer records the initialisation (trace
// record "socialInitialized"); there is no network behind it. One per engine context.
namespace engine {

class SocialSdk {
 public:
  [[nodiscard]] static bool IsInitialized();
  // Initialises once; a second call does nothing.
  static void Init();
};

}  // namespace engine
