#pragma once
// A field that refers to a data asset by key. In content it is the asset's key (or
// null); binding starts loading it through the streaming layer, and `get()` gives
// the asset once it has loaded (null before, and after a failed load, which error()
// reports). Code may also hold an asset made in code.
//
// An asset type with an `OnEnable()` member has it called once per reference, when
// the reference first gives the asset out: the moment the asset is "enabled" after
// loading, where it builds what it derives from its fields.
//
// This header does not include the streaming layer, so that headers of behaviours
// can hold a reference; the file that registers the field (and so binds it from
// content) includes "engine/content/AssetReferenceLoad.h".
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/Trace.h"

namespace engine {

template <class T>
class AssetReference {
 public:
  AssetReference() = default;

  // Starts loading the asset of `key` (AssetReferenceLoad.h).
  static AssetReference Load(std::string_view key);
  static AssetReference Of(std::shared_ptr<T> asset) {
    AssetReference reference;
    reference.direct_ = std::move(asset);
    return reference;
  }

  [[nodiscard]] T* get() const {
    T* asset = direct_ ? direct_.get() : (loaded_ ? loaded_().get() : nullptr);
    if (asset && !enabled_->done) {
      enabled_->done = true;
      if constexpr (requires(T & t) { t.OnEnable(); }) asset->OnEnable();
    }
    return asset;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  [[nodiscard]] const std::string& key() const { return key_; }
  // The load's error, empty while loading, after a success and for no load.
  [[nodiscard]] std::string error() const { return failure_ ? failure_() : std::string(); }

 private:
  struct Enabled {
    bool done = false;
  };
  std::string key_;
  std::function<std::shared_ptr<T>()> loaded_;
  std::function<std::string()> failure_;
  std::shared_ptr<T> direct_;
  // Shared by copies of the reference (a copied template), so the asset is enabled once.
  std::shared_ptr<Enabled> enabled_ = std::make_shared<Enabled>();
};

// Content binding: an asset key, or null (AssetReferenceLoad.h).
template <class T>
void from_json(const Json& value, AssetReference<T>& reference);

}  // namespace engine
