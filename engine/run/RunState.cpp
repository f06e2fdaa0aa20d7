/*
 * Keeps one program-wide list of state kinds and, for each run, a parallel list of values, so that
 * a slot's number indexes both. Kinds are added until the first MakeAll seals the list, and the
 * numbers given out by then stay valid for later runs. Clear destroys the values but leaves null
 * entries behind, so that a late access is caught and Missing can word the reason.
 */
#include "engine/run/RunState.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace engine {

namespace {

struct Registry {
  std::vector<detail::RunStateType> types;
  bool sealed = false;  // a run's states were made: the list is fixed
};

// Made on first use: slots register while the program starts, in any file's order.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::string NameOf(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so free has to release it; when it fails, the
  // raw type name is used.
  const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
  return status == 0 && name ? name.get() : type.name();
}

}  // namespace

std::size_t detail::RegisterRunState(RunStateType type) {
  Registry& registry = TheRegistry();
  ENGINE_ASSERT(!registry.sealed, "run state " + NameOf(*type.type) +
                                      " registered after a run started: declare its slot at namespace scope");
  registry.types.push_back(type);
  return registry.types.size() - 1;
}

void RunStates::MakeAll() {
  // made_ stays true after Clear, so one RunStates object is filled at most once.
  if (made_) return;
  made_ = true;
  Registry& registry = TheRegistry();
  registry.sealed = true;
  values_.reserve(registry.types.size());
  for (const detail::RunStateType& type : registry.types) values_.push_back(type.make());
}

void RunStates::Clear() {
  const std::vector<detail::RunStateType>& types = TheRegistry().types;
  // Each slot is emptied before its value goes, so that reaching it meanwhile is caught.
  for (std::size_t i = values_.size(); i-- > 0;) {
    if (void* value = std::exchange(values_[i], nullptr)) types[i].destroy(value);
  }
  // Set only after the loop, so a state reached from another's destructor gets the last message in
  // Missing. Clearing before MakeAll leaves it false.
  cleared_ = made_;
}

std::string RunStates::Missing(std::size_t slot) const {
  const std::vector<detail::RunStateType>& types = TheRegistry().types;
  const std::string name = slot < types.size() ? NameOf(*types[slot].type) : "number " + std::to_string(slot);
  if (!made_) return "run state " + name + " reached before the run's states were made";
  if (cleared_) return "run state " + name + " reached after the run's states were destroyed";
  if (slot >= values_.size()) return "run state " + name + " registered after this run started";
  return "run state " + name + " reached while the run's states are being destroyed";
}

}  // namespace engine
