#pragma once

#include "appintents/IntentRegistry.hpp"
#include "widgetkit/WidgetBundle.hpp"
#include "widgetkit/WireCodec.hpp"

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

// Answers the host's requests (widgetkit/WireMessages.hpp) for one extension. Runs on the main thread: views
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
    // Each request's reply line.
    std::string answer(const wire::Id& id, const wire::CatalogRequest& request) const;
    std::string answer(const wire::Id& id, const wire::EntriesRequest& request) const;
    std::string answer(const wire::Id& id, const wire::PressRequest& request) const;
    std::string answer(const wire::Id& id, const wire::RunIntentRequest& request) const;
    std::string answer(const wire::Id& id, const wire::IntentsRequest& request) const;
    const AnyWidget* widget(std::string_view kind) const;
    const AnyControl* control(std::string_view kind) const;

    ExtensionDescription extension_;
};

}  // namespace widgetkit
