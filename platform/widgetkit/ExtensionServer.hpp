#pragma once

#include "appintents/IntentRegistry.hpp"
#include "widgetkit/WidgetBundle.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string_view>
#include <vector>

namespace widgetkit {

// Everything an extension hands to the host: its bundle's members in order, its app intents and the
// absolute path of its bundle resources.
struct ExtensionDescription {
    std::vector<BundleMember> members;
    appintents::IntentRegistry intents;
    std::filesystem::path resources;
};

// Answers the host's requests (see widgetkit/Wire.hpp) for one extension. Runs on the main thread: views
// are evaluated and intent bodies run there.
class ExtensionServer {
public:
    explicit ExtensionServer(ExtensionDescription extension) : extension_(std::move(extension)) {}

    // The reply to one request line, as the line's JSON text (without its newline); never throws.
    std::string reply(std::string_view line) const;
    // The same reply as a JSON value, for callers in this process.
    nlohmann::json handleLine(std::string_view line) const;

    // Serves requests from inFD, writing replies to outFD, until inFD reaches its end or outFD is closed.
    // A last line that ends without a newline is answered when it is complete JSON; the rest of a request
    // cut short is not. Returns 0.
    int serve(int inFD, int outFD) const;

private:
    std::string handle(const nlohmann::json& request) const;
    nlohmann::json catalog(const nlohmann::json& request) const;
    std::string widgetRequest(const nlohmann::json& request, std::string_view type) const;
    nlohmann::json press(const nlohmann::json& request) const;
    nlohmann::json runIntent(const nlohmann::json& request) const;
    nlohmann::json intents(const nlohmann::json& request) const;
    const AnyWidget* widget(std::string_view kind) const;
    const AnyControl* control(std::string_view kind) const;

    ExtensionDescription extension_;
};

}  // namespace widgetkit
