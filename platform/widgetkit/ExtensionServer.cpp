#include "widgetkit/ExtensionServer.hpp"

#include "appintents/MainActor.hpp"
#include "foundation/LocalizedString.hpp"
#include "widgetkit/LineReader.hpp"
#include "toolkit/archive/JSONWriter.hpp"
#include "widgetkit/Wire.hpp"

#include <unistd.h>

#include <cerrno>
#include <exception>

namespace widgetkit {
namespace {

nlohmann::json errorReply(const nlohmann::json& id, std::string_view message) {
    return {{"id", id}, {"ok", false}, {"error", message}};
}

nlohmann::json okReply(const nlohmann::json& id) { return {{"id", id}, {"ok", true}}; }

// A reply's text: text that is not valid UTF-8 is written with U+FFFD in its place.
std::string text(const nlohmann::json& reply) { return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The string member key of request, or nothing when it is missing or not a string.
const std::string* stringMember(const nlohmann::json& request, const char* key) {
    const auto it = request.find(key);
    if (it == request.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

// The locale a request names, or the process's own; nothing when the request names an unusable one.
std::optional<std::string> requestLocale(const nlohmann::json& request) {
    const auto it = request.find("locale");
    if (it == request.end()) return foundation::LocalizedString::currentLocale();
    if (!it->is_string() || !foundation::LocalizedString::isValidLocale(it->get_ref<const std::string&>()))
        return std::nullopt;
    return it->get<std::string>();
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string ExtensionServer::reply(std::string_view line) const {
    nlohmann::json request = nlohmann::json::parse(line, nullptr, /*allow_exceptions*/ false);
    if (request.is_discarded()) return text(errorReply(nullptr, "the request is not JSON"));
    return handle(request);
}

nlohmann::json ExtensionServer::handleLine(std::string_view line) const { return nlohmann::json::parse(reply(line)); }

std::string ExtensionServer::handle(const nlohmann::json& request) const {
    if (!request.is_object()) return text(errorReply(nullptr, "the request is not a JSON object"));
    const auto id = request.find("id");
    if (id == request.end() || !(id->is_number() || id->is_string()))
        return text(errorReply(nullptr, "the request has no id (a number or a string)"));
    const std::string* type = stringMember(request, "request");
    if (type == nullptr) return text(errorReply(*id, "the request names no request type"));
    try {
        if (*type == "catalog") return text(catalog(request));
        if (*type == "placeholder" || *type == "snapshot" || *type == "timeline") return widgetRequest(request, *type);
        if (*type == "press") return text(press(request));
        if (*type == "run-intent") return text(runIntent(request));
        if (*type == "intents") return text(intents(request));
        return text(errorReply(*id, "unknown request type"));
    } catch (const std::exception&) {
        return text(errorReply(*id, "the request failed"));
    }
}

const AnyWidget* ExtensionServer::widget(std::string_view kind) const {
    for (const BundleMember& member : extension_.members)
        if (const AnyWidget* w = member.widget(); w && w->description().kind == kind) return w;
    return nullptr;
}

const AnyControl* ExtensionServer::control(std::string_view kind) const {
    for (const BundleMember& member : extension_.members)
        if (const AnyControl* c = member.control(); c && c->description().kind == kind) return c;
    return nullptr;
}

nlohmann::json ExtensionServer::catalog(const nlohmann::json& request) const {
    const nlohmann::json& id = request["id"];
    const auto locale = requestLocale(request);
    if (!locale) return errorReply(id, "unusable locale");
    const auto& resources = extension_.resources;
    nlohmann::json members = nlohmann::json::array();
    for (const BundleMember& member : extension_.members) {
        if (const AnyWidget* w = member.widget()) {
            const WidgetDescription& d = w->description();
            nlohmann::json families = nlohmann::json::array();
            for (auto family : d.supportedFamilies) families.push_back(wire::name(family));
            members.push_back({{"type", "widget"},
                               {"kind", d.kind},
                               {"displayName", d.displayName.resolved(*locale, resources)},
                               {"description", d.description.resolved(*locale, resources)},
                               {"families", families}});
        } else if (const AnyControl* c = member.control()) {
            const ControlDescription& d = c->description();
            members.push_back({{"type", "control"},
                               {"kind", d.kind},
                               {"displayName", d.displayName.resolved(*locale, resources)},
                               {"description", d.description.resolved(*locale, resources)},
                               {"label", {{"title", d.label.title.resolved(*locale, resources)}, {"image", d.label.imageName}}},
                               {"action", d.actionTypeName}});
        }
    }
    nlohmann::json reply = okReply(id);
    reply["resources"] = std::filesystem::absolute(resources).string();
    reply["members"] = std::move(members);
    return reply;
}

std::string ExtensionServer::widgetRequest(const nlohmann::json& request, std::string_view type) const {
    const nlohmann::json& id = request["id"];
    const std::string* kind = stringMember(request, "kind");
    if (kind == nullptr) return text(errorReply(id, "the request names no widget kind"));
    const AnyWidget* w = widget(*kind);
    if (w == nullptr) return text(errorReply(id, "unknown widget kind"));
    const auto environmentMember = request.find("environment");
    const auto values = wire::decodeEnvironment(environmentMember == request.end() ? nlohmann::json() : *environmentMember);
    if (!values) return text(errorReply(id, "unreadable environment"));
    if (!w->description().supports(values->widgetFamily)) return text(errorReply(id, "the widget does not support that family"));

    const TimelineProviderContext context{values->isPreview, values->widgetFamily};
    std::vector<ErasedEntry> entries;
    std::optional<TimelineReloadPolicy> policy;
    if (type == "placeholder") {
        entries.push_back(w->placeholder(context));
    } else if (type == "snapshot") {
        auto entry = w->snapshot(context);
        if (!entry) return text(errorReply(id, "the provider gave no snapshot"));
        entries.push_back(std::move(*entry));
    } else {
        auto timeline = w->timeline(context);
        if (!timeline) return text(errorReply(id, "the provider gave no timeline"));
        entries = std::move(timeline->entries);
        policy = timeline->policy;
    }

    // Written as text: each view's archive is JSON text already, and goes into the reply as it is.
    const ContentEnvironment environment{*values, extension_.resources};
    toolkit::JSONWriter reply;
    reply.beginObject();
    reply.key("id"), reply.raw(text(id));
    reply.key("ok"), reply.boolean(true);
    reply.key("entries");
    reply.beginArray();
    for (const ErasedEntry& entry : entries) {
        reply.beginObject();
        reply.key("date"), reply.number(entry.date.timeIntervalSinceReferenceDate);
        reply.key("content"), reply.raw(entry.content);
        reply.key("view"), reply.raw(appintents::MainActor::run([&] { return entry.archiveView(environment); }));
        reply.endObject();
    }
    reply.endArray();
    if (policy) reply.key("policy"), reply.raw(text(wire::encodePolicy(*policy)));
    reply.endObject();
    return reply.take();
}

nlohmann::json ExtensionServer::press(const nlohmann::json& request) const {
    const nlohmann::json& id = request["id"];
    const std::string* kind = stringMember(request, "kind");
    if (kind == nullptr) return errorReply(id, "the request names no control kind");
    const AnyControl* c = control(*kind);
    if (c == nullptr) return errorReply(id, "unknown control kind");
    c->press();
    nlohmann::json reply = okReply(id);
    reply["intent"] = c->description().actionTypeName;
    return reply;
}

nlohmann::json ExtensionServer::runIntent(const nlohmann::json& request) const {
    const nlohmann::json& id = request["id"];
    const std::string* typeName = stringMember(request, "type");
    if (typeName == nullptr) return errorReply(id, "the request names no intent type");
    if (!extension_.intents.run(*typeName)) return errorReply(id, "unknown intent type");
    nlohmann::json reply = okReply(id);
    reply["intent"] = *typeName;
    return reply;
}

nlohmann::json ExtensionServer::intents(const nlohmann::json& request) const {
    const nlohmann::json& id = request["id"];
    const auto locale = requestLocale(request);
    if (!locale) return errorReply(id, "unusable locale");
    nlohmann::json list = nlohmann::json::array();
    for (const auto& intent : extension_.intents.descriptions()) {
        nlohmann::json modes = nlohmann::json::array();
        if (intent.supportedModes.contains(appintents::IntentModes::background())) modes.push_back("background");
        if (intent.supportedModes.contains(appintents::IntentModes::foreground())) modes.push_back("foreground");
        list.push_back({{"type", intent.typeName},
                        {"title", intent.title.resolved(*locale, extension_.resources)},
                        {"isDiscoverable", intent.isDiscoverable},
                        {"supportedModes", modes}});
    }
    nlohmann::json reply = okReply(id);
    reply["intents"] = std::move(list);
    return reply;
}

int ExtensionServer::serve(int inFD, int outFD) const {
    LineReader reader(inFD, wire::maxRequestLength);
    for (bool last = false; !last;) {
        const auto result = reader.next(std::nullopt, appintents::MainActor::notifyFD(), &appintents::MainActor::drain);
        std::string line;
        switch (result.status) {
            case LineReader::Status::line: line = reply(result.line); break;
            case LineReader::Status::overlong: line = text(errorReply(nullptr, "the request is too long")); break;
            case LineReader::Status::endOfFile: {
                // A host may close its end right after a last request that has no newline: a complete
                // request is answered; the rest of a request cut short is not.
                const auto request = nlohmann::json::parse(reader.takeUnterminated(), nullptr, /*allow_exceptions*/ false);
                if (request.is_discarded()) return 0;
                line = handle(request);
                last = true;
                break;
            }
            case LineReader::Status::timedOut:
            case LineReader::Status::error: return 0;
        }
        line += '\n';
        if (!writeAll(outFD, line)) return 0;
    }
    return 0;
}

}  // namespace widgetkit
