#pragma once
// Checks of the engine's callers: a call that can only be a mistake in the calling code
// (a stale handle dereferenced, an index out of range, a tween started on a destroyed
// object) stops the program with where and what was wrong:
//   ENGINE_ASSERT(index < children_.size(), "child " + std::to_string(index) + " of ...");
// The message is built only when the check fails. Checks are on unless NDEBUG is set;
// LEDGER_ENGINE_ASSERTS=1 or =0 (the CMake option of that name) says otherwise. Off, a
// check compiles to nothing: neither the condition nor the message is evaluated.
#include <string_view>

#ifndef LEDGER_ENGINE_ASSERTS
#ifdef NDEBUG
#define LEDGER_ENGINE_ASSERTS 0
#else
#define LEDGER_ENGINE_ASSERTS 1
#endif
#endif

namespace engine::detail {

// Writes "FILE:LINE: engine assertion failed: MESSAGE (CONDITION)" to standard error
// and aborts.
[[noreturn]] void AssertionFailed(const char* file, int line, const char* condition, std::string_view message);

}  // namespace engine::detail

namespace engine {
// Whether this build checks its callers (for tests that expect a check to stop it).
inline constexpr bool kEngineAsserts = LEDGER_ENGINE_ASSERTS != 0;
}  // namespace engine

#if LEDGER_ENGINE_ASSERTS
#define ENGINE_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0) : ::engine::detail::AssertionFailed(__FILE__, __LINE__, #condition, (message)))
#else
#define ENGINE_ASSERT(condition, message) static_cast<void>(0)
#endif
