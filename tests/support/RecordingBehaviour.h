/*
 * Lets a test check the order of lifecycle and trigger hooks across behaviours by comparing one
 * list of strings. Each override hands its word to a single helper, which adds the name and
 * appends.
 */
#pragma once
// A behaviour that writes "<name>.<hook>" into a shared journal for every hook.
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/physics/Physics.h"

namespace testing_support {

class RecordingBehaviour : public engine::Behaviour {
 public:
  // The journal is kept by address and must outlive the behaviour, whose disable and destroy hooks
  // still write to it.
  RecordingBehaviour(std::string name, std::vector<std::string>& journal)
      : name_(std::move(name)), journal_(&journal) {}

  [[nodiscard]] const std::string& name() const { return name_; }

 protected:
  void OnCreated() override { Note("created"); }
  void OnEnabled() override { Note("enabled"); }
  void OnFirstFrame() override { Note("firstFrame"); }
  void OnUpdate() override { Note("update"); }
  void OnLateUpdate() override { Note("lateUpdate"); }
  void OnDisabled() override { Note("disabled"); }
  void OnDestroyed() override { Note("destroyed"); }
  // Trigger entries also name the other object: "a" meeting "b" notes "a.enter:b".
  void OnTriggerEnter(engine::Collider& other) override { Note("enter:" + other.object().name()); }
  void OnTriggerExit(engine::Collider& other) override { Note("exit:" + other.object().name()); }

 private:
  void Note(const std::string& hook) { journal_->push_back(name_ + "." + hook); }

  std::string name_;
  std::vector<std::string>* journal_;
};

}  // namespace testing_support
