/*
 * Scans the text byte by byte, tracking only bracket depth and whether it is inside a string,
 * without checking that brackets match in kind.
 */
#include "toolkit/archive/JSONNesting.hpp"

namespace toolkit {

bool jsonNestingExceeds(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[[" returns at the third bracket and nothing after it is read.
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace toolkit
