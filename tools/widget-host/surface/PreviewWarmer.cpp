#include "PreviewWarmer.hpp"

#include <glib.h>

#include <algorithm>

namespace widgethost::serve {

PreviewWarmer::PreviewWarmer(LiveDesktop& desktop) : desktop_(desktop), alive_(std::make_shared<bool>(true)) {}

PreviewWarmer::~PreviewWarmer() { *alive_ = false; }

void PreviewWarmer::warm(const PictureStyle& style) {
    const std::pair<std::uint64_t, PictureCache::Key> now{desktop_.catalogReads(), PictureCache::keyOf(style)};
    if (warmed_ == now) return;
    const auto offered = desktop_.offered();
    if (!offered) return;
    warmed_ = now;
    style_ = style;
    waiting_.clear();
    // No more than the live desktop keeps: the first of them would be forgotten for the last.
    for (const auto& member : *offered)
        for (const auto family : member.families)
            if (waiting_.size() < LiveDesktop::maxKeptPreviews) waiting_.emplace_back(member.kind, family);
    if (!asking_) next();
}

void PreviewWarmer::next() {
    if (waiting_.empty()) return;
    const auto [kind, family] = waiting_.front();
    waiting_.pop_front();
    asking_ = true;
    desktop_.preview(kind, family, style_, [this, alive = alive_](const LiveDesktop::Preview&) {
        // From the desktop's worker, or from this call: the next is asked on the loop either way.
        struct Answered {
            PreviewWarmer* warmer;
            std::shared_ptr<bool> alive;
        };
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer data) -> gboolean {
            const auto& answered = *static_cast<Answered*>(data);
            if (*answered.alive) {
                answered.warmer->asking_ = false;
                answered.warmer->next();
            }
            return G_SOURCE_REMOVE;
        }, new Answered{this, alive}, [](gpointer data) { delete static_cast<Answered*>(data); });
    });
}

}  // namespace widgethost::serve
