/*
 * Keeps one hook in a function-local static, built at first use, and calls it with each path
 * handed in.
 */
#include "engine/device/Persistence.h"

namespace engine {

namespace {

PersistHook& Hook() {
  static PersistHook hook;
  return hook;
}

}  // namespace

void SetPersistHook(PersistHook hook) { Hook() = std::move(hook); }

void PersistWrittenFile(const std::filesystem::path& written) {
  if (const PersistHook& hook = Hook()) hook(written);
}

}  // namespace engine
