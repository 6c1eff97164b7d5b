#pragma once

#include <string>

namespace toolkit {

enum class ColorScheme { light, dark };

// The sizes a widget can be placed at.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

// How the host draws a widget: in its own colours, tinted with the accent content set apart, or as
// a monochrome material.
enum class WidgetRenderingMode { fullColor, accented, vibrant };

// The values a host hands to a view when it evaluates its body.
struct EnvironmentValues {
    ColorScheme colorScheme = ColorScheme::light;
    WidgetFamily widgetFamily = WidgetFamily::systemSmall;
    WidgetRenderingMode widgetRenderingMode = WidgetRenderingMode::fullColor;
    std::string locale = "en";  // a language tag such as "en" or "pl_PL"
    bool redactPrivacySensitive = false;
    bool isPreview = false;

    friend bool operator==(const EnvironmentValues&, const EnvironmentValues&) = default;
};

}  // namespace toolkit
