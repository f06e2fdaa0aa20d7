#pragma once
// A field that refers to a data asset by key. In content it is the asset's key (or
// null); binding starts loading it through the streaming layer, and `get()` gives
// the asset once it has loaded (null before, and after a failed load, which the
// handle reports). Code may also hold an asset made in code.
//
// An asset type with an `OnEnable()` member has it called once per reference, when
// the reference first gives the asset out: the moment the asset is "enabled" after
// loading, where it builds what it derives from its fields.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/Trace.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/ContentError.h"

namespace engine {

template <class T>
class AssetReference {
 public:
  AssetReference() = default;

  static AssetReference Load(std::string_view key) {
    AssetReference reference;
    reference.key_ = std::string(key);
    reference.handle_ = AssetStreaming::Current().LoadAsset<T>(key);
    return reference;
  }
  static AssetReference Of(std::shared_ptr<T> asset) {
    AssetReference reference;
    reference.direct_ = std::move(asset);
    return reference;
  }

  [[nodiscard]] T* get() const {
    T* asset = direct_ ? direct_.get() : handle_.Result().get();
    if (asset && !enabled_->done) {
      enabled_->done = true;
      if constexpr (requires(T& t) { t.OnEnable(); }) asset->OnEnable();
    }
    return asset;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  [[nodiscard]] const std::string& key() const { return key_; }
  [[nodiscard]] const AssetHandle<T>& handle() const { return handle_; }

 private:
  struct Enabled {
    bool done = false;
  };
  std::string key_;
  AssetHandle<T> handle_;
  std::shared_ptr<T> direct_;
  // Shared by copies of the reference (a copied template), so the asset is enabled once.
  std::shared_ptr<Enabled> enabled_ = std::make_shared<Enabled>();
};

template <class T>
void from_json(const Json& value, AssetReference<T>& reference) {
  if (value.is_null()) {
    reference = AssetReference<T>();
    return;
  }
  if (!value.is_string()) throw FieldError("expected an asset key or null");
  const std::string key = value.get<std::string>();
  if (auto problem = CheckContentKey(key)) {
    throw FieldError("Content key \"" + key + "\" is not allowed: " + *problem);
  }
  reference = AssetReference<T>::Load(key);
}

}  // namespace engine
