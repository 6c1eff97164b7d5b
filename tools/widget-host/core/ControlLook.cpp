/*
 * Builds the look of a control, an image above a one-line title on a filled button, and resolves
 * it against the given environment. Of the environment, this code itself reads only the colour
 * scheme, to pick the colours.
 */
#include "ControlLook.hpp"

#include "toolkit/view/Resolve.hpp"
#include "toolkit/view/View.hpp"

namespace widgethost {

namespace {

// The colour channels are scaled from 0–255 to 0–1, so 51 becomes 0.2; alpha is passed on
// unscaled.
toolkit::Color color(const ControlLook::Rgba& c) { return {c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha}; }

}  // namespace

std::shared_ptr<const toolkit::ResolvedView> controlLook(const widgetkit::wire::ControlMember& control, const toolkit::EnvironmentValues& environment) {
    using namespace toolkit;
    // Index into the colour pairs: the dark colour must stay second in each of them.
    const int scheme = environment.colorScheme == ColorScheme::dark ? 1 : 0;
    const View look =
        VStack(HorizontalAlignment::center, ControlLook::spacing,
               {Image(control.label.image).font(Font::system(ControlLook::imagePoints)).foregroundStyle(color(ControlLook::image[scheme])),
                Text(Verbatim(control.label.title))
                    .font(Font::custom(ControlLook::titleFace, ControlLook::titlePoints))
                    .foregroundStyle(color(ControlLook::title[scheme]))
                    .lineLimit(1)})
            .padding(EdgeInsets{ControlLook::paddingTop, ControlLook::paddingSide, ControlLook::paddingTop, ControlLook::paddingSide})
            .frame(Frame::fill())
            .background(Rectangle().fill(color(ControlLook::button[scheme])))
            .accessibilityElement(AccessibilityChildBehavior::ignore)
            .accessibilityLabel(Verbatim(control.label.title))
            .accessibilityAddTraits(AccessibilityTraits::isButton)
            .containerBackground(color(ControlLook::strip[scheme]));
    return std::make_shared<const ResolvedView>(resolve(look, environment));
}

}  // namespace widgethost
