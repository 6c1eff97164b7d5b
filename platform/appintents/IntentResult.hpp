#pragma once

namespace appintents {

// What an intent's perform step returns. The empty result carries no value, no dialog and no view.
struct IntentResult {
    static constexpr IntentResult result() { return IntentResult{}; }
    friend constexpr bool operator==(IntentResult, IntentResult) = default;
};

}  // namespace appintents
