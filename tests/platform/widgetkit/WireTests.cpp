// The wire between host and extension: requests that are answered, requests that are refused (and the
// extension keeps serving), and the end of the input.

#include "support/TestWidgets.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

using namespace testwidgets;

namespace {

// Built at the first call and then shared by the tests of this process. A test must therefore not
// assume a fresh extension, and one that counts effects has to compare with the count it started
// from.
const widgetkit::ExtensionServer& server() {
    static const widgetkit::ExtensionServer instance(testExtension());
    return instance;
}

}  // namespace

// One server takes these lines one after another, so a refusal that left it unable to go on would
// show in the cases after it.
TEST(Wire, RefusesWhatItCannotReadWithAnErrorReply) {
    struct Case {
        const char* line;
        // Null where no usable id could be read; otherwise the request's own id, with its type
        // kept.
        nlohmann::json expectedID;
    };
    // The first cases fail before an id is known: text that is not JSON, JSON that is not an
    // object, and an id that is absent, an array or null. From "id": 7 on the id is usable and
    // must come back. The systemLarge case is well formed in each field, but the weather widget's
    // catalog entry lists only systemSmall and systemMedium, so it is refused for this widget and
    // not for its spelling.
    const Case cases[] = {
        {"", nullptr},
        {"garbage", nullptr},
        {"{\"id\": 1", nullptr},                          // cut short
        {"[1, 2]", nullptr},                               // not an object
        {"\"catalog\"", nullptr},
        {R"({"request": "catalog"})", nullptr},           // no id
        {R"({"id": [1], "request": "catalog"})", nullptr},  // id of the wrong type
        {R"({"id": null, "request": "catalog"})", nullptr},
        {R"({"id": 7})", 7},                               // no request type
        {R"({"id": 7, "request": 3})", 7},
        {R"({"id": 7, "request": "reboot"})", 7},          // unknown request
        {R"({"id": "a", "request": "timeline"})", "a"},    // no kind
        {R"({"id": 8, "request": "timeline", "kind": 5})", 8},
        {R"({"id": 8, "request": "timeline", "kind": "org.example.nope"})", 8},
        {R"({"id": 8, "request": "snapshot", "kind": "org.example.control.refresh"})", 8},  // a control is not a widget
        {R"({"id": 8, "request": "timeline", "kind": "org.example.weather", "environment": "dark"})", 8},
        {R"({"id": 8, "request": "timeline", "kind": "org.example.weather", "environment": {"family": "huge"}})", 8},
        {R"({"id": 8, "request": "timeline", "kind": "org.example.weather", "environment": {"family": 1}})", 8},
        {R"({"id": 8, "request": "timeline", "kind": "org.example.weather", "environment": {"colorScheme": "Dark"}})", 8},
        {R"({"id": 8, "request": "timeline", "kind": "org.example.weather", "environment": {"renderingMode": "full-color"}})", 8},
        {R"({"id": 8, "request": "timeline", "kind": "org.example.weather", "environment": {"isPreview": "yes"}})", 8},
        {R"({"id": 8, "request": "timeline", "kind": "org.example.weather", "environment": {"locale": "../../etc"}})", 8},
        {R"({"id": 8, "request": "timeline", "kind": "org.example.weather", "environment": {"family": "systemLarge"}})", 8},
        {R"({"id": 8, "request": "timeline", "kind": "org.example.silent"})", 8},  // provider never completes
        {R"({"id": 9, "request": "press", "kind": "org.example.weather"})", 9},  // a widget is not a control
        {R"({"id": 9, "request": "press"})", 9},
        {R"({"id": 9, "request": "run-intent", "type": "Nope"})", 9},
        {R"({"id": 9, "request": "run-intent", "type": ["RefreshIntent"]})", 9},
        {R"({"id": 9, "request": "catalog", "locale": "pl;rm -rf"})", 9},
    };
    for (const auto& c : cases) {
        const auto reply = server().handleLine(c.line);
        EXPECT_EQ(reply["ok"], false) << c.line;
        EXPECT_EQ(reply["id"], c.expectedID) << c.line;
        // Only the presence of a message is checked here, not its words.
        EXPECT_TRUE(reply["error"].is_string()) << c.line;
    }
}

TEST(Wire, AnswersWidgetRequestsInTheRequestsEnvironment) {
    // The environment names four fields, and the view further down must repeat the same four
    // values.
    const auto reply = server().handleLine(
        R"({"id": "t1", "request": "timeline", "kind": "org.example.weather",
            "environment": {"family": "systemMedium", "colorScheme": "dark", "renderingMode": "vibrant", "locale": "pl"}})");
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["id"], "t1");
    // The size is asserted before the first entry is looked at, because indexing past the end of a
    // constant JSON array is undefined.
    ASSERT_EQ(reply["entries"].size(), 2u);
    const auto& entry = reply["entries"][0];
    EXPECT_EQ(entry["date"], 3.0);
    EXPECT_EQ(entry["content"]["temperature"], 11);
    // Compares the whole object, so a surplus field fails as well as a wrong one. The text agrees
    // with the temperature of 11 in the content, and onMainThread records where the view was made.
    EXPECT_EQ(entry["view"], (nlohmann::json{{"text", "11 degrees"}, {"family", "systemMedium"}, {"scheme", "dark"},
                                             {"mode", "vibrant"}, {"locale", "pl"}, {"onMainThread", true}}));
    EXPECT_EQ(reply["policy"], (nlohmann::json{{"type", "after"}, {"date", 100.0}}));

    // The preview flag reaches the provider: the snapshot gives 20 degrees where the timeline
    // above gave 11.
    const auto preview = server().handleLine(
        R"({"id": 2, "request": "snapshot", "kind": "org.example.weather", "environment": {"isPreview": true}})");
    EXPECT_EQ(preview["entries"][0]["content"]["temperature"], 20);
    // A reload policy belongs to a timeline only. The key is looked up with contains because
    // operator[] on a constant JSON object must not be given a key that is absent.
    EXPECT_FALSE(preview.contains("policy"));

    // Without an environment the defaults apply.
    const auto placeholder = server().handleLine(R"({"id": 3, "request": "placeholder", "kind": "org.example.weather"})");
    EXPECT_EQ(placeholder["entries"][0]["view"]["family"], "systemSmall");
}

TEST(Wire, CatalogListsMembersInOrderWithLocalizedNamesAndTheResourcesPath) {
    const auto reply = server().handleLine(R"({"id": 1, "request": "catalog", "locale": "pl"})");
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    // An absolute path means the same whatever working directory its reader has.
    EXPECT_TRUE(std::filesystem::path(reply["resources"].get<std::string>()).is_absolute());
    const auto& members = reply["members"];
    ASSERT_EQ(members.size(), 3u);
    // The name and description come in the language that the request asked for, while the kind and
    // the families stay as they are.
    EXPECT_EQ(members[0], (nlohmann::json{{"type", "widget"}, {"kind", "org.example.weather"}, {"displayName", "Pogoda"},
                                          {"description", "Pokazuje niebo."},
                                          {"families", {"systemSmall", "systemMedium"}}}));
    EXPECT_EQ(members[2]["type"], "control");
    EXPECT_EQ(members[2]["label"], (nlohmann::json{{"title", "Odśwież"}, {"image", "refresh.icon"}}));
    // The action is the intent's type, the same text that a press of this control answers with in
    // the test below.
    EXPECT_EQ(members[2]["action"], "RefreshIntent");

    // The locale holds for one request only: the same server answers in English right after
    // answering in Polish.
    const auto english = server().handleLine(R"({"id": 2, "request": "catalog", "locale": "en"})");
    EXPECT_EQ(english["members"][0]["displayName"], "Weather");
}

TEST(Wire, PressesControlsRunsIntentsAndListsThem) {
    // The counter outlives a single test, so the difference is checked and not the total. The
    // press adds one and the run-intent request adds one, which makes before + 2.
    const int before = refreshCount();
    EXPECT_EQ(server().handleLine(R"({"id": 1, "request": "press", "kind": "org.example.control.refresh"})")["intent"],
              "RefreshIntent");
    EXPECT_EQ(server().handleLine(R"({"id": 2, "request": "run-intent", "type": "RefreshIntent"})")["ok"], true);
    EXPECT_EQ(refreshCount(), before + 2);

    const auto intents = server().handleLine(R"({"id": 3, "request": "intents", "locale": "en"})")["intents"];
    // An intent that is not discoverable is still listed, with the flag saying so.
    EXPECT_EQ(intents, (nlohmann::json{{{"type", "RefreshIntent"}, {"title", "Refresh"}, {"isDiscoverable", false},
                                        {"supportedModes", {"foreground"}}},
                                       {{"type", "PlainIntent"}, {"title", "Plain"}, {"isDiscoverable", true},
                                        {"supportedModes", {"background"}}}}));
}

namespace {

// Runs the serve loop on the main thread over pipes, feeding it input from another thread; gives back
// everything it wrote and what serve() returned.
std::pair<std::vector<nlohmann::json>, int> serveInput(const std::string& input) {
    // The serve loop reads in[0] and writes out[1]; the writer thread holds in[1] and the reader
    // thread out[0]. Both threads are needed because a pipe holds only so much: the 300 KiB input
    // would block a writer with nobody reading, and undrained replies could block the serve loop
    // in the same way.
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    std::string output;
    std::thread writer([&] {
        std::size_t written = 0;
        while (written < input.size()) {
            // A write may take fewer bytes than it was given, so the loop goes on from what was
            // really written.
            const auto n = write(in[1], input.data() + written, std::min<std::size_t>(input.size() - written, 4096));
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        // This close is what the serve loop sees as the end of its input; without it the loop
        // would wait for another request and never return.
        close(in[1]);
    });
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
    });
    const int result = server().serve(in[0], out[1]);
    // Must come before the reader is joined: its read returns 0 only once the last write end is
    // closed, so joining first would hang.
    close(out[1]);
    writer.join();
    reader.join();
    // The read end stays open until the writer has been joined, so none of its writes can meet a
    // pipe without a reader.
    close(in[0]);
    close(out[0]);
    std::vector<nlohmann::json> replies;
    std::size_t start = 0;
    // Cuts the output after each newline. With "a\nb\n" the start moves from 0 to 2 and then to 4,
    // which is the size, so the check below finds nothing left over; a last reply without its
    // newline would leave start short of the size.
    for (std::size_t nl; (nl = output.find('\n', start)) != std::string::npos; start = nl + 1)
        replies.push_back(nlohmann::json::parse(output.substr(start, nl - start)));
    EXPECT_EQ(start, output.size()) << "a reply without its newline";
    return {replies, result};
}

}  // namespace

TEST(Wire, KeepsServingAfterGarbageAndOverlongLinesAndEndsCleanlyAtEndOfInput) {
    // This is a valid request with an id of its own, 99, apart from its length. A reply with a
    // null id therefore shows that it was turned down for its length before it was parsed.
    const std::string huge = R"({"id": 99, "request": "catalog", "pad": ")" + std::string(200 * 1024, 'x') + "\"}";
    // Six lines go in, the empty one included, and six replies must come out in the same order.
    // The run of y is 102400 characters long and is refused as too long, so the limit lies below
    // that.
    const std::string input = "garbage\n" + huge + "\n" + R"({"id": 1, "request": "intents"})" + "\n" + "\n" +
                              std::string(100 * 1024, 'y') + "\n" + R"({"id": 2, "request": "catalog"})" + "\n";
    const auto [replies, result] = serveInput(input);
    EXPECT_EQ(result, 0);
    // An overlong line gets a single reply, however many reads it takes to pass by; more than one
    // would push this count above six.
    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(replies[0]["ok"], false);
    EXPECT_EQ(replies[1]["ok"], false);
    EXPECT_EQ(replies[1]["id"], nullptr);  // the overlong line is never read, so its id is unknown
    EXPECT_EQ(replies[1]["error"], "the request is too long");
    EXPECT_EQ(replies[2]["id"], 1);
    EXPECT_EQ(replies[2]["ok"], true);
    EXPECT_EQ(replies[3]["ok"], false);  // the empty line
    EXPECT_EQ(replies[4]["error"], "the request is too long");
    EXPECT_EQ(replies[5]["id"], 2);
}

TEST(Wire, EndOfInputAnswersALastCompleteRequestWithoutItsNewline) {
    struct Case {
        std::string tail;
        std::vector<nlohmann::json> ids;  // of the replies after the first request's
    };
    // What decides is whether the tail is a whole JSON text, not whether its request succeeds:
    // "nonsense" is answered with an error, while "cata cut short gets nothing. Blank space at the
    // end of the input gets no reply either, unlike an empty line that has its newline.
    const Case cases[] = {
        {R"({"id": 1, "request": "intents"})", {1}},              // the newline is missing, the request is whole
        {R"({"id": "last", "request": "catalog"} )", {"last"}},
        {R"({"id": 2, "request": "nonsense"})", {2}},             // answered, with its error
        {R"({"id": 1, "request": "cata)", {}},                    // a request cut short is not answered
        {"", {}},
        {" \r", {}},
        {std::string(300 * 1024, 'z'), {nullptr}},                 // an unfinished overlong one is refused once
    };
    for (const auto& c : cases) {
        // Only the first 40 characters go into the trace, because one tail is 300 KiB long.
        SCOPED_TRACE(c.tail.substr(0, 40));
        // The first request is complete and has its newline, so its reply must be there whatever
        // happens to the tail. The expected number of replies is therefore one more than the ids
        // listed.
        const auto [replies, result] = serveInput(R"({"id": 0, "request": "intents"})" "\n" + c.tail);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(replies.size(), 1 + c.ids.size());
        EXPECT_EQ(replies[0]["id"], 0);
        for (std::size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(replies[1 + i]["id"], c.ids[i]);
    }
    // Here no finished line comes before the unfinished one. With no reply at all, at(0) throws
    // and the test fails.
    EXPECT_EQ(serveInput(R"({"id": 1, "request": "intents"})").first.at(0)["ok"], true) << "the only request";
}

TEST(Wire, AClosedOutputEndsTheLoop) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    // With its only read end closed before the loop starts, the first reply already has nowhere to
    // go.
    close(out[0]);
    const std::string request = std::string(R"({"id": 1, "request": "catalog"})") + "\n";
    // One short request fits into the pipe's buffer, so it can be written before anyone reads and
    // no thread is needed.
    ASSERT_EQ(write(in[1], request.data(), request.size()), static_cast<ssize_t>(request.size()));
    // By default a write to a pipe without a reader ends the process by a signal; with the signal
    // ignored, the write fails with EPIPE and the loop can notice it.
    signal(SIGPIPE, SIG_IGN);
    // The write end in[1] is still open, so the input has not ended and only the failed reply can
    // bring the loop back.
    EXPECT_EQ(server().serve(in[0], out[1]), 0);  // returns instead of blocking for the next request
    for (int fd : {in[0], in[1], out[1]}) close(fd);
}
