#pragma once

// JSON printed for people to read, as the tools print their results: indented by two spaces, a newline
// at the end, members in the order the value keeps them.

#include <nlohmann/json.hpp>

#include <string>

namespace tools {

// The text of value, indented. Text that is not valid UTF-8 is written with U+FFFD in place of each byte
// that is not. Nested values are written without recursion, so no depth of nesting exhausts the stack.
std::string indentedJSON(const nlohmann::json& value);

// Prints indentedJSON(value) on standard output, in pieces as it is made: printing a large value holds no
// copy of its whole text.
void printJSON(const nlohmann::json& value);

}  // namespace tools
