/*
 * Turns calls on a handle into operations on the pooled tween core behind it. A handle holds the
 * core's address with the generation and manager serial it had when the handle was made, and
 * Resolve checks them before a call reaches the core. Calls that may run callbacks are bracketed
 * on the manager, so a core that dies meanwhile is not recycled under them. Append, Join and
 * Insert each settle a time and leave the rest to Add.
 */
#include "engine/tween/TweenHandle.h"

#include "engine/base/Log.h"
#include "engine/scene/Object.h"
#include "engine/tween/internal/SequenceCore.h"
#include "engine/tween/TweenManager.h"

namespace engine {

namespace {

// Brackets an operation that may run callbacks.
class Operation {
 public:
  explicit Operation(TweenManager* manager) : manager_(manager) {
    if (manager_) manager_->BeginOperation();
  }
  ~Operation() {
    if (manager_) manager_->EndOperation();
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  // Kept apart from the tween, which may be recycled when the bracket closes.
  TweenManager* manager_;
};

}  // namespace

TweenRef::TweenRef(detail::TweenCore* core)
    : core_(core),
      generation_(core ? core->generation : 0),
      serial_(core && core->manager ? core->manager->serial() : 0) {}

detail::TweenCore* TweenRef::Resolve() const {
  if (!core_) return nullptr;
  TweenManager* manager = CurrentTweens();
  // The serial is compared before core_ is read, because cores go with their manager's pools; the
  // generation then tells a reused core from this handle's own.
  if (!manager || manager->serial() != serial_ || core_->generation != generation_ || core_->killed) return nullptr;
  if (!core_->TargetAlive()) {
    core_->Drop();
    return nullptr;
  }
  return core_;
}

bool TweenRef::IsPlaying() const {
  const detail::TweenCore* c = Resolve();
  if (!c || c->complete) return false;
  // A nested tween plays only while the timeline is within it and its sequence plays, checked up
  // through every enclosing sequence; its own playing flag is not read.
  if (c->parent) return c->place == detail::TweenCore::Place::Inside && TweenRef(c->parent).IsPlaying();
  return c->playing;
}

bool TweenRef::IsComplete() const {
  const detail::TweenCore* c = Resolve();
  return c && c->complete;
}

void TweenRef::Kill() const {
  // Nested tweens are left alone, as in Pause and Play; EndChildren of their sequence ends them.
  if (detail::TweenCore* c = Resolve(); c && !c->parent) {
    Operation op(c->manager);
    c->Kill();
  }
}

void TweenRef::Complete() const {
  if (detail::TweenCore* c = Resolve()) {
    Operation op(c->manager);
    c->Complete();
  }
}

void TweenRef::Pause() const {
  if (detail::TweenCore* c = Resolve(); c && !c->parent) c->playing = false;
}

void TweenRef::Play() const {
  if (detail::TweenCore* c = Resolve(); c && !c->parent) c->playing = true;
}

void TweenRef::Rewind(bool includeDelay) const {
  if (detail::TweenCore* c = Resolve()) {
    Operation op(c->manager);
    c->Rewind(includeDelay);
  }
}

void TweenRef::Restart(bool includeDelay) const {
  if (detail::TweenCore* c = Resolve()) {
    Operation op(c->manager);
    c->Restart(includeDelay);
  }
}

template <class Self>
Self TweenOptions<Self>::SetEase(Ease ease) {
  // Default is resolved now, so a later SetDefaultEase does not reach this tween.
  Configure([&](detail::TweenCore& c) { c.ease = ease == Ease::Default ? c.manager->defaultEase() : ease; });
  return self();
}

template <class Self>
Self TweenOptions<Self>::SetLink(const Object& object) {
  Configure([&](detail::TweenCore& c) { c.link = TweenLink(object); });
  return self();
}

template <class Self>
Self TweenOptions<Self>::SetLink(const Component& component) {
  Configure([&](detail::TweenCore& c) { c.link = TweenLink(component); });
  return self();
}

// The bodies above are visible only here, so other files link against these instantiations.
template class TweenOptions<TweenHandle>;
template class TweenOptions<SequenceHandle>;

SequenceHandle SequenceHandle::Add(double at, const TweenRef& tween) {
  auto* sequence = static_cast<detail::SequenceCore*>(Resolve());
  detail::TweenCore* child = tween.Resolve();
  // A dead sequence is ignored quietly, but a dead child is refused with the error.
  if (!sequence) return *this;
  if (!child || !sequence->Insert(at, *child)) {
    LogError("A tween joins one sequence only, before either of them has started");
  }
  return *this;
}

SequenceHandle SequenceHandle::Append(const TweenRef& tween) {
  auto* sequence = static_cast<detail::SequenceCore*>(Resolve());
  return Add(sequence ? sequence->End() : 0.0, tween);
}

SequenceHandle SequenceHandle::Join(const TweenRef& tween) {
  auto* sequence = static_cast<detail::SequenceCore*>(Resolve());
  return Add(sequence ? sequence->LastInsertTime() : 0.0, tween);
}

SequenceHandle SequenceHandle::Insert(float seconds, const TweenRef& tween) { return Add(seconds, tween); }

SequenceHandle SequenceHandle::AppendInterval(float seconds) {
  if (auto* sequence = static_cast<detail::SequenceCore*>(Resolve())) sequence->AppendInterval(seconds);
  return *this;
}

}  // namespace engine
