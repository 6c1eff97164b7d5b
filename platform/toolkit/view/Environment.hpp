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

// The environment in which the toolkit evaluates a body on this thread; the default values outside any
// evaluation.
const EnvironmentValues& currentEnvironment();

// Makes `values` the current environment of this thread for the scope's lifetime (evaluations nest).
class EnvironmentScope {
public:
    explicit EnvironmentScope(const EnvironmentValues& values);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    const EnvironmentValues* previous_;
};

// Which value of the environment an Environment<T> field reads.
template <class T>
struct EnvironmentKey;
template <>
struct EnvironmentKey<ColorScheme> {
    static ColorScheme read(const EnvironmentValues& e) { return e.colorScheme; }
};
template <>
struct EnvironmentKey<WidgetFamily> {
    static WidgetFamily read(const EnvironmentValues& e) { return e.widgetFamily; }
};
template <>
struct EnvironmentKey<WidgetRenderingMode> {
    static WidgetRenderingMode read(const EnvironmentValues& e) { return e.widgetRenderingMode; }
};
template <>
struct EnvironmentKey<EnvironmentValues> {
    static const EnvironmentValues& read(const EnvironmentValues& e) { return e; }
};

// A field of a composite view that reads one environment value: `*scheme` is the value of the
// environment in which the toolkit evaluates the view's body. The field holds nothing itself.
template <class T>
class Environment {
public:
    T operator*() const { return EnvironmentKey<T>::read(currentEnvironment()); }
    T value() const { return **this; }
};

}  // namespace toolkit
