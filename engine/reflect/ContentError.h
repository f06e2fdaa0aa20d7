#pragma once
// Errors of content files. Every message names the file and, where there is one,
// the object: `Scenes/Level1.json: object "Track/Coin": component "Pickup": ...`.
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class ContentError : public std::runtime_error {
 public:
  explicit ContentError(const std::string& message) : std::runtime_error(message) {}
  ContentError(std::string_view file, std::string_view object, std::string_view problem)
      : std::runtime_error(Compose(file, object, problem)) {}

  static std::string Compose(std::string_view file, std::string_view object, std::string_view problem) {
    std::string text(file);
    if (!object.empty()) text += ": object \"" + std::string(object) + "\"";
    text += ": ";
    text += problem;
    return text;
  }
};

// A field value that does not fit its field; the builder adds file, object,
// component and field to the message.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace engine
