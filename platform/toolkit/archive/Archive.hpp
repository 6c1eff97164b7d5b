#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "foundation/Result.hpp"
#include "toolkit/view/ResolvedView.hpp"

namespace toolkit {

// The archive of a resolved view: versioned JSON,
//   {"format": "toolkit-view", "version": 1, "root": {"type": "stack", ..., "children": [...]}}
// Each node is an object with its "type", its fields, an optional "id" and its "children".
struct ArchiveLimits {
    static constexpr std::size_t maxBytes = 1 << 20;
    static constexpr int maxDepth = 64;  // nodes from the root down, the root being level 1
    static constexpr std::size_t maxNodes = 10'000;
    static constexpr int version = 1;
};

// The archive's text (JSON in UTF-8).
std::string archive(const ResolvedView& root);
// The archive's name for a node's type ("stack", "text", "frame", ...).
const char* nodeTypeName(const NodePayload& payload);

// Reads an archive. What it cannot take (malformed, of another format or version, too deep or too large)
// is a failure naming the first field it refuses, never anything worse.
foundation::Result<ResolvedView> unarchive(std::string_view text);
foundation::Result<ResolvedView> unarchiveJSON(const nlohmann::json& document);

}  // namespace toolkit
