#include "snapshot/NowSnapshot.hpp"

#include "Resources/Settings.hpp"
#include "foundation/UserDefaults.hpp"

namespace nesk {

std::optional<NowSnapshot> NowSnapshot::load() {
    std::optional<foundation::PropertyList::Data> blob;
    {
        // Read-only: a missing store stays missing, and a store in a read-only place is still read.
        const auto store = foundation::UserDefaults::openForReading(AppGroupIdentifier);
        if (!store) return std::nullopt;
        if (auto data = store->data("nesk.widget.now")) blob = std::move(*data);
    }  // the store is let go before decoding
    if (!blob) return std::nullopt;
    return decodeJSON(*blob);
}

}  // namespace nesk
