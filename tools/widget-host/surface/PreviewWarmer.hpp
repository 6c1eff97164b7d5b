#pragma once

#include "LiveDesktop.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace widgethost::serve {

// Has the extension draw the gallery's previews before the gallery is opened, one at a time behind the
// desktop's own requests, so that the gallery opens with them: the live desktop keeps what it drew (a few
// dozen, by kind, family and style). Each is asked once for a catalog and a style; nothing runs once they
// are drawn. On the loop's thread.
class PreviewWarmer {
public:
    explicit PreviewWarmer(LiveDesktop& desktop);
    ~PreviewWarmer();

    // Asks for the previews of every widget the extension offers in style, unless they were asked for
    // the same catalog and style already.
    void warm(const PictureStyle& style);

    PreviewWarmer(const PreviewWarmer&) = delete;
    PreviewWarmer& operator=(const PreviewWarmer&) = delete;

private:
    void next();

    LiveDesktop& desktop_;
    PictureStyle style_;
    std::optional<std::pair<std::uint64_t, PictureCache::Key>> warmed_;  // the catalog read and the style asked for
    std::deque<std::pair<std::string, toolkit::WidgetFamily>> waiting_;
    bool asking_ = false;
    std::shared_ptr<bool> alive_;  // false once this is gone: an answer given later touches nothing
};

}  // namespace widgethost::serve
