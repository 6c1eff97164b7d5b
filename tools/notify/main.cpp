// nesk-notify: posts and observes system-wide notifications by name on the session bus.
#include "CLI11Parsing.hpp"
#include "ToolMain.hpp"
#include "notify/Notifications.hpp"

#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <string>

namespace {

constexpr std::string_view program = "nesk-notify";

// Both subcommands come here for a rejected name, so post and observe report it in the same words.
// The value tools::fail returns becomes the exit code.
int refuse(notify::Status result) {
    return tools::fail(program, "cannot use that name: " + std::string(notify::describe(result)));
}

}  // namespace

int main(int argc, char** argv) {
    return tools::runTool(program, [&] {
        CLI::App app{"Posts and observes system-wide notifications by name (D-Bus signals on the session bus).\n"
                     "A name is 1 to 255 bytes of UTF-8 text without control characters."};
        // Exactly one subcommand must be given, so whatever gets past the post branch below is an
        // observe run.
        app.require_subcommand(1);
        app.set_version_flag("--version", std::string(program) + " " PRODUCT_VERSION);
        // Both subcommands bind their NAME to this one string. CLI11 keeps references to the bound
        // variables, so they must stay alive until parsing is done.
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
        // Zero stands for "no timeout given". The positive-number check on --timeout keeps a typed
        // 0 from meaning the same.
        double timeoutSeconds = 0;
        bool ready = false;
        observe->add_option("--count", count, "Number of posts to wait for")->capture_default_str()->check(CLI::PositiveNumber);
        observe->add_option("--timeout", timeoutSeconds, "Give up after SECONDS (default: wait for ever)")
            ->check(tools::finiteNumber() & CLI::PositiveNumber);
        observe->add_flag("--ready", ready, "Print \"ready\" on standard output once subscribed");

        // A value here means the run ends now with that code; otherwise the variables above are
        // filled.
        if (const auto code = tools::parse(app, argc, argv)) return *code;

        if (app.got_subcommand(post)) {
            switch (const auto result = notify::post(name)) {
                case notify::Status::done:
                case notify::Status::noBus: return 0;  // nobody can be listening: nothing to deliver
                case notify::Status::invalidName: return refuse(result);
                case notify::Status::busFailed:
                    return tools::fail(program, "cannot post: " + std::string(notify::describe(result)));
            }
        }

        // Subscribing comes before "ready" is printed, since a post made on seeing that line would
        // otherwise be missed.
        auto observer = notify::Observer::observe(name);
        if (!observer) {
            if (observer.failure() == notify::Status::invalidName) return refuse(observer.failure());
            return tools::fail(program, "cannot subscribe: " + std::string(notify::describe(observer.failure())));
        }
        if (ready) {
            // std::endl flushes, so a reader on a pipe gets the line at once and a failed write
            // already shows in the stream state tested next.
            std::cout << "ready" << std::endl;
            // The observer may wait a long time: a reader that went away ends it now (runTool says why).
            if (!std::cout) return 1;
        }

        using namespace std::chrono;
        const bool forever = timeoutSeconds <= 0;
        // The deadline is fixed once and covers all posts together: --count 3 --timeout 5 allows
        // five seconds for the three, not five for each.
        const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds));
        for (unsigned received = 0; received < count;) {
            // Waits are cut into slices of at most a minute. With --timeout 90 the first quiet
            // wait lasts 60 s and the next about 30 s.
            auto slice = milliseconds(60'000);
            if (!forever) {
                // The cast drops fractions, so less than one millisecond left counts as timed out.
                const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
                if (left.count() <= 0)
                    return tools::fail(program, "timed out after " + std::to_string(received) + " of " + std::to_string(count) +
                                                    " posts of '" + name + "'");
                slice = std::min(slice, left);
            }
            // A false result may just mean that the slice ran out, so the loop goes on unless the
            // connection is gone.
            if (observer->wait(slice)) {
                std::cout << name << std::endl;
                if (!std::cout) return 1;
                ++received;
            } else if (!observer->connected()) {
                return tools::fail(program, "lost the session bus after " + std::to_string(received) + " of " +
                                                std::to_string(count) + " posts");
            }
        }
        return 0;
    });
}
