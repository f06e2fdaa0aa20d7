/*
 * Connects asset references to the streaming layer: Load starts a load and leaves the reference
 * polling its handle, and from_json turns a content value into such a reference after checking the
 * key.
 */
#pragma once
// Loading for AssetReference: include where an asset reference field is registered.
#include <string>
#include <string_view>

#include "engine/content/AssetReference.h"
#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"

namespace engine {

template <class T>
AssetReference<T> AssetReference<T>::Load(std::string_view key) {
  AssetReference reference;
  reference.key_ = std::string(key);
  const AssetHandle<T> handle = AssetStreaming::Current().LoadAsset<T>(key);
  // Both functions hold their own copy of the handle, so the reference can be copied or moved
  // while the load runs.
  reference.loaded_ = [handle] { return handle.Result(); };
  reference.failure_ = [handle] { return handle.failed() ? handle.error() : std::string(); };
  return reference;
}

template <class T>
void from_json(const Json& value, AssetReference<T>& reference) {
  if (value.is_null()) {
    // Assigning a fresh reference also drops the old key, handle and enabled mark.
    reference = AssetReference<T>();
    return;
  }
  if (!value.is_string()) throw FieldError("expected an asset key or null");
  const std::string key = value.get<std::string>();
  // Checked before Load, so a forbidden key never starts a read.
  if (auto problem = CheckContentKey(key)) {
    throw FieldError("Content key \"" + key + "\" is not allowed: " + *problem);
  }
  reference = AssetReference<T>::Load(key);
}

}  // namespace engine
