#pragma once

#include "appintents/IntentResult.hpp"
#include "appintents/LocalizedStringResource.hpp"
#include "widgetkit/Label.hpp"

#include <string>

namespace widgetkit {

// What the host shows of a control when the user picks one, and what its button shows.
struct ControlDescription {
    std::string kind;
    appintents::LocalizedStringResource displayName;
    appintents::LocalizedStringResource description;
    Label label;
    std::string actionTypeName;  // the type name of the intent the button runs
};

// A control configuration with its content type forgotten.
class AnyControl {
public:
    virtual ~AnyControl() = default;
    virtual const ControlDescription& description() const = 0;
    // Makes the button afresh and runs its action intent.
    virtual appintents::IntentResult press() const = 0;
};

}  // namespace widgetkit
