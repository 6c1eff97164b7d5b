#pragma once

#include "WidgetInstance.hpp"

#include "foundation/Result.hpp"
#include "widgetkit/WireMessages.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct sd_bus sd_bus;

namespace widgethost {

// The widget host running on the session bus (`serve`), whose desktop the `widgets` commands edit through
// it rather than in the file, so that the edit is shown at once and undone there. Each call waits for the
// host's answer, which it gives once the edit is saved; a refusal is the host's reason.
class RunningHost {
public:
    // The host that owns org.desktopplatform.WidgetCenter on the session bus now; nothing when none does
    // (none is started for this), or there is no bus.
    static std::unique_ptr<RunningHost> find();
    ~RunningHost();

    foundation::Result<std::vector<desktop::WidgetInstance>> widgets();
    foundation::Result<std::vector<widgetkit::wire::WidgetMember>> catalog();
    // At the first free spot of the output, or at place.
    foundation::Result<std::string> add(const std::string& kind, const std::string& family, const std::string& output,
                                        const std::optional<desktop::Place>& place = std::nullopt);
    foundation::Result<void> remove(const std::string& id);
    foundation::Result<void> move(const std::string& id, const desktop::Place& place);
    foundation::Result<void> resize(const std::string& id, const std::string& family);
    foundation::Result<void> undo();
    // Edit mode on the host's desktop, with its gallery, or off.
    foundation::Result<void> setEditing(bool on);

    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;

private:
    explicit RunningHost(sd_bus* bus) : bus_(bus) {}
    sd_bus* bus_;
};

}  // namespace widgethost
