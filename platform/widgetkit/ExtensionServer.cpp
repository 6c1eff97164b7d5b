/*
 * Answers a host's line-based JSON requests on behalf of one extension. The serve loop takes a
 * line from LineReader, reply() decodes it and dispatches on the request's type to an answer()
 * overload, and the encoded text goes back out as one line. Requests are handled strictly one
 * after another, so replies leave in the order the requests came. Problems with a request become
 * refusals and leave the loop running; only end of input or a failed read or write ends it.
 */
#include "widgetkit/ExtensionServer.hpp"

#include "appintents/MainActor.hpp"
#include "foundation/LocalizedString.hpp"
#include "widgetkit/LineReader.hpp"
#include "widgetkit/WireCodec.hpp"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <variant>

namespace widgetkit {
namespace {

// The locale a request names, or the process's own.
std::string localeOf(const std::string& requested) {
    // An empty locale stands for one the request did not name.
    return requested.empty() ? foundation::LocalizedString::currentLocale() : requested;
}

// Repeats write() until all the text is out, since a pipe may accept only part of it: if 4 of 10
// bytes go, the next call starts at offset 4 with 6 left. An interrupted call is retried; any
// other error gives false, possibly after part of the text was sent.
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
    wire::ReadRequest read = wire::decodeRequest(line);
    // The id is passed back even when decoding failed, so the host can match the refusal to its
    // request.
    if (!read.request) return wire::encodeReply(read.id, wire::Refusal{read.request.reason()});
    try {
        return std::visit([&](const auto& request) { return answer(read.id, request); }, *read.request);
    } catch (const std::exception&) {
        // Providers, views and intents run inside the visit, and one that throws must not end the
        // process. The exception's own text is not sent.
        return wire::encodeReply(read.id, wire::Refusal{"the request failed"});
    }
}

nlohmann::json ExtensionServer::handleLine(std::string_view line) const { return nlohmann::json::parse(reply(line)); }

// Finds a widget by kind in bundle order, so the first wins if two share a kind. The pointer
// refers into extension_ and is not owned by the caller.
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

std::string ExtensionServer::answer(const wire::Id& id, const wire::CatalogRequest& request) const {
    const std::string locale = localeOf(request.locale);
    const auto& resources = extension_.resources;
    wire::CatalogReply reply;
    // Made absolute because the host may run in a different working directory.
    reply.resources = std::filesystem::absolute(resources).string();
    // Texts are resolved here, in the requested locale, so the host receives plain strings.
    // Members keep their bundle order.
    for (const BundleMember& member : extension_.members) {
        if (const AnyWidget* w = member.widget()) {
            const WidgetDescription& d = w->description();
            reply.members.emplace_back(wire::WidgetMember{d.kind, d.displayName.resolved(locale, resources),
                                                          d.description.resolved(locale, resources), d.supportedFamilies});
        } else if (const AnyControl* c = member.control()) {
            const ControlDescription& d = c->description();
            reply.members.emplace_back(wire::ControlMember{d.kind, d.displayName.resolved(locale, resources),
                                                           d.description.resolved(locale, resources),
                                                           {d.label.title.resolved(locale, resources), d.label.imageName},
                                                           d.actionTypeName});
        }
    }
    return wire::encodeReply(id, reply);
}

std::string ExtensionServer::answer(const wire::Id& id, const wire::EntriesRequest& request) const {
    const AnyWidget* w = widget(request.kind);
    if (w == nullptr) return wire::encodeReply(id, wire::Refusal{"unknown widget kind"});
    const toolkit::EnvironmentValues& values = request.environment;
    // Checked before the provider is asked for anything, so it is never called for a family its
    // description leaves out.
    if (!w->description().supports(values.widgetFamily)) return wire::encodeReply(id, wire::Refusal{"the widget does not support that family"});

    const TimelineProviderContext context{values.isPreview, values.widgetFamily};
    std::vector<ErasedEntry> entries;
    // Stays empty for a placeholder or snapshot; only a timeline has a reload policy to send.
    std::optional<TimelineReloadPolicy> policy;
    switch (request.type) {
        case wire::EntriesKind::placeholder: entries.push_back(w->placeholder(context)); break;
        case wire::EntriesKind::snapshot: {
            // An empty result means the provider never called its completion, which is refused
            // rather than answered with no entries.
            auto entry = w->snapshot(context);
            if (!entry) return wire::encodeReply(id, wire::Refusal{"the provider gave no snapshot"});
            entries.push_back(std::move(*entry));
            break;
        }
        case wire::EntriesKind::timeline: {
            auto timeline = w->timeline(context);
            if (!timeline) return wire::encodeReply(id, wire::Refusal{"the provider gave no timeline"});
            entries = std::move(timeline->entries);
            policy = timeline->policy;
            break;
        }
    }
    // Each view's archive is JSON text already, and goes into the reply as it is.
    const ContentEnvironment environment{values, extension_.resources};
    std::vector<wire::EntryText> texts;
    texts.reserve(entries.size());
    // Every entry is archived in the same environment, one by one on the main actor. If one view
    // throws, the whole request is refused, not just that entry.
    for (const ErasedEntry& entry : entries)
        texts.push_back({entry.date.timeIntervalSinceReferenceDate, entry.content,
                         appintents::MainActor::run([&] { return entry.archiveView(environment); })});
    return wire::encodeReply(id, texts, policy);
}

std::string ExtensionServer::answer(const wire::Id& id, const wire::PressRequest& request) const {
    const AnyControl* c = control(request.kind);
    if (c == nullptr) return wire::encodeReply(id, wire::Refusal{"unknown control kind"});
    // The intent's result is not sent; the reply names the action's type once press() has
    // returned.
    c->press();
    return wire::encodeReply(id, wire::IntentReply{c->description().actionTypeName});
}

std::string ExtensionServer::answer(const wire::Id& id, const wire::RunIntentRequest& request) const {
    // run() gives false when no registered intent has this type name.
    if (!extension_.intents.run(request.type)) return wire::encodeReply(id, wire::Refusal{"unknown intent type"});
    return wire::encodeReply(id, wire::IntentReply{request.type});
}

std::string ExtensionServer::answer(const wire::Id& id, const wire::IntentsRequest& request) const {
    const std::string locale = localeOf(request.locale);
    wire::IntentsReply reply;
    for (const auto& intent : extension_.intents.descriptions()) {
        wire::IntentDescription description{intent.typeName, intent.title.resolved(locale, extension_.resources), intent.isDiscoverable, {}};
        // The two modes are tested independently, so an intent supporting both lists background
        // first, then foreground.
        if (intent.supportedModes.contains(appintents::IntentModes::background())) description.supportedModes.push_back("background");
        if (intent.supportedModes.contains(appintents::IntentModes::foreground())) description.supportedModes.push_back("foreground");
        reply.intents.push_back(std::move(description));
    }
    return wire::encodeReply(id, reply);
}

int ExtensionServer::serve(int inFD, int outFD) const {
    LineReader reader(inFD, wire::maxRequestLength);
    for (bool last = false; !last;) {
        // Waits without a timeout. Work queued for the main actor is drained during the wait, so
        // it need not wait for the next request to arrive.
        const auto result = reader.next(std::nullopt, appintents::MainActor::notifyFD(), &appintents::MainActor::drain);
        std::string line;
        switch (result.status) {
            case LineReader::Status::line: line = reply(result.line); break;
            // The line was discarded unread, so there is no id to return. Serving continues with
            // the next line.
            case LineReader::Status::overlong: line = wire::encodeReply(nullptr, wire::Refusal{"the request is too long"}); break;
            case LineReader::Status::endOfFile: {
                // A host may close its end right after a last request that has no newline: a complete
                // request is answered; the rest of a request cut short is not.
                const std::string rest = reader.takeUnterminated();
                // An ordinary end of input also comes through here: rest is then empty, which is
                // not valid JSON, and the loop ends without a reply.
                if (!nlohmann::json::accept(rest)) return 0;
                line = reply(rest);
                last = true;
                break;
            }
            case LineReader::Status::timedOut:
            case LineReader::Status::error: return 0;
        }
        // The newline goes out together with the reply, and marks its end for the host.
        line += '\n';
        if (!writeAll(outFD, line)) return 0;
    }
    return 0;
}

}  // namespace widgetkit
