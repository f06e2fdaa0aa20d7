#pragma once
// The player's feedback settings, kept in the key-value settings store: "Sound",
// "Music" and "Haptics", 1 on (the default) and 0 off. Changed is raised after a
// setting is written.
#include <string_view>

#include "engine/base/Event.h"

namespace DefaultNamespace {

enum class FeedbackSetting { Sound, Music, Haptics };

class FeedbackSettings {
 public:
  static constexpr std::string_view kSoundKey = "Sound";
  static constexpr std::string_view kMusicKey = "Music";
  static constexpr std::string_view kHapticsKey = "Haptics";

  [[nodiscard]] static bool IsOn(FeedbackSetting setting);
  static void Set(FeedbackSetting setting, bool on);
  static void Toggle(FeedbackSetting setting) { Set(setting, !IsOn(setting)); }
  static engine::Event<FeedbackSetting>& Changed();
  [[nodiscard]] static std::string_view KeyOf(FeedbackSetting setting);
};

}  // namespace DefaultNamespace
