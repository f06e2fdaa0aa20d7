#pragma once
// Helpers for tests of content and loading: a content folder of files written by
// the test, and tasks run to their end over frames.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/time/Task.h"
#include "engine/content/AssetStreaming.h"
#include "tests/support/EngineFixture.h"

namespace testing_support {

// A content folder in a temporary folder; the current engine's streaming layer
// reads from it.
class TempContent {
 public:
  TempContent() { engine::AssetStreaming::Current().SetContentFolder(root()); }

  [[nodiscard]] std::filesystem::path root() const { return folder_.path() / "content"; }
  // Writes <root>/<key>.json.
  void Write(std::string_view key, std::string_view json) const {
    const std::filesystem::path file = root() / (std::string(key) + ".json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << json;
  }
  // A scene file with one empty object per name.
  void WriteScene(std::string_view key, std::initializer_list<std::string_view> objects = {"Placeholder"}) const {
    std::string json = R"({"kind": "scene", "objects": [)";
    bool first = true;
    for (std::string_view name : objects) {
      json += (first ? "" : ", ") + std::string(R"({"name": ")") + std::string(name) + "\"}";
      first = false;
    }
    Write(key, json + "]}");
  }
  [[nodiscard]] const std::filesystem::path& outside() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

template <class T>
struct TaskOutcome {
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;
  [[nodiscard]] std::string ErrorText() const {
    if (!error) return {};
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "unknown";
    }
  }
};

namespace detail {
template <class T>
engine::Task<> Capture(engine::Task<T> task, std::shared_ptr<TaskOutcome<T>> out) {
  try {
    out->value.emplace(co_await task);
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}
}  // namespace detail

// Starts a task as a world-owned task; read the outcome after some frames.
template <class T>
std::shared_ptr<TaskOutcome<T>> StartTask(engine::Task<T> task) {
  auto out = std::make_shared<TaskOutcome<T>>();
  engine::Engine::Current().Spawn(detail::Capture(std::move(task), out));
  return out;
}

}  // namespace testing_support
