#pragma once
// Composite formatting with numbered placeholders: "{0}{1}%" filled with the
// arguments in order of their numbers. "{{" and "}}" stand for braces; a
// placeholder without an argument is kept as written.
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

std::string FormatIndexed(std::string_view format, const std::vector<std::string>& arguments);

}  // namespace engine::ui
