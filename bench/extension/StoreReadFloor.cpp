// The floor of the extension's start-up benchmark: a minimal process that opens the same store, reads
// the same key and prints it. Whatever the extension needs beyond this is its own start-up cost.

#include "Resources/Settings.hpp"
#include "foundation/UserDefaults.hpp"

#include <unistd.h>

int main() {
    std::string line;
    if (auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier))
        if (auto blob = store->data("nesk.widget.now")) line.assign(blob->begin(), blob->end());
    line += '\n';
    return write(1, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
}
