// nesk-notify: posts and observes system-wide notifications by name on the session bus.
#include "notify/Notifications.hpp"

#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    CLI::App app{"Posts and observes system-wide notifications by name (D-Bus signals on the session bus)."};
    app.require_subcommand(1);
    std::string name;

    auto* post = app.add_subcommand("post", "Post notification NAME once (with no session bus, does nothing)");
    post->add_option("NAME", name, "Notification name")->required();

    auto* observe = app.add_subcommand(
        "observe",
        "Print NAME on its own line for each post of NAME, then exit 0 after COUNT posts; exit 1 on timeout.\n"
        "Posts made before the subscription is in place are missed: a script or test that posts should start the\n"
        "observer with --ready and post only after it printed the line \"ready\".");
    observe->add_option("NAME", name, "Notification name")->required();
    unsigned count = 1;
    double timeoutSeconds = 0;
    bool ready = false;
    observe->add_option("--count", count, "Number of posts to wait for")->capture_default_str()->check(CLI::PositiveNumber);
    observe->add_option("--timeout", timeoutSeconds, "Give up after SECONDS (default: wait for ever)")->check(CLI::PositiveNumber);
    observe->add_flag("--ready", ready, "Print \"ready\" on standard output once subscribed");

    CLI11_PARSE(app, argc, argv);

    if (app.got_subcommand(post)) {
        notify::post(name);
        return 0;
    }

    auto observer = notify::Observer::observe(name);
    if (!observer) {
        std::cerr << "nesk-notify: cannot subscribe to '" << name << "': no session bus reachable\n";
        return 1;
    }
    if (ready) std::cout << "ready" << std::endl;

    using namespace std::chrono;
    const bool forever = timeoutSeconds <= 0;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds));
    for (unsigned received = 0; received < count;) {
        auto slice = milliseconds(60'000);
        if (!forever) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0) {
                std::cerr << "nesk-notify: timed out after " << received << " of " << count << " posts of '" << name << "'\n";
                return 1;
            }
            slice = std::min(slice, left);
        }
        if (observer->wait(slice)) {
            std::cout << name << std::endl;
            ++received;
        } else if (!observer->connected()) {
            std::cerr << "nesk-notify: lost the session bus after " << received << " of " << count << " posts\n";
            return 1;
        }
    }
    return 0;
}
