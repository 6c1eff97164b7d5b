// The page's edits of the desktop and the gallery's previews over raw HTTP, against the stub extension:
// what each action answers and saves, what it refuses (with the reason, changing nothing), and the checks
// every action of the page takes. Apart from the page server's other tests: these start an extension
// process, whose start (clone with CLONE_VM) ThreadSanitizer cannot follow.

#include "AccessToken.hpp"
#include "DesktopKeeper.hpp"
#include "LiveDesktop.hpp"
#include "PageServer.hpp"

#include "support/LoopThread.hpp"
#include "support/RawHttp.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace widgethost::serve;
using rawhttp::Answer;
using rawhttp::exchange;

namespace {

// The edits of the desktop and the gallery's previews, against the steady stub extension (a widget
// stub.widget offered small and large) on a desktop kept in a file of this test's own, with one output of
// 1920 x 1080 points. The stub notes every request's line.
class PageEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("page-edit-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "config");
        ::setenv("STUB_MODE", "steady", 1);
        ::setenv("STUB_LINES_FILE", (folder_ / "requests").c_str(), 1);
        LiveDesktop::Options options;
        options.limits.requestTimeout = std::chrono::seconds(5);
        options.limits.memoryLimitBytes = std::size_t{1} << 30;
        desktop_ = LiveDesktop::make(options, extensionLauncher(STUB_EXTENSION, options.limits, ""));
        ASSERT_TRUE(desktop_);
        keeper_ = std::make_unique<DesktopKeeper>(*desktop_, widgethost::desktop::DesktopFile{file()}, loop_.context());
        keeper_->start();
        keeper_->setOutputs({{"TEST-1", 1920, 1080}}, std::nullopt);
        token_ = AccessToken::generate();
        ASSERT_TRUE(token_);
        server_ = std::make_unique<PageServer>(*desktop_, *keeper_, *token_);
        ASSERT_TRUE(server_->bind(0));
        server_->start(loop_.context());
        loop_.run();
        desktop_->start();
        // Until the extension's catalog is read, every edit is refused as not ready.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && get("/api/catalog").body.find("\"ready\":true") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(get("/api/catalog").body.find("\"ready\":true"), std::string::npos);
    }
    void TearDown() override {
        loop_.quit();
        server_->stop();
        server_.reset();
        keeper_.reset();
        desktop_->stop();
        desktop_.reset();
        for (const char* name : {"STUB_MODE", "STUB_LINES_FILE", "STUB_REFUSE"}) ::unsetenv(name);
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path file() const { return folder_ / "config" / "desktop.json"; }
    // Runs work on the loop's thread, where the keeper lives.
    void onLoop(std::function<void()> work) {
        g_main_context_invoke_full(
            loop_.context(), G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }
    std::string tokenHeader() const { return "X-Access-Token: " + token_->text() + "\r\n"; }
    std::string origin() const { return "Origin: http://" + host() + "\r\nSec-Fetch-Site: same-origin\r\n"; }

    static std::string request(const std::string& host, const std::string& line, const std::string& headers, const std::string& body = "") {
        std::string text = line + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" + headers;
        if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return text + "\r\n" + body;
    }
    Answer get(const std::string& path) { return exchange(server_->port(), request(host(), "GET " + path, tokenHeader())); }
    // An action as the page sends it: JSON, with the token, from this origin.
    Answer post(const std::string& path, const nlohmann::json& body) {
        return exchange(server_->port(), request(host(), "POST " + path, tokenHeader() + origin() + "Content-Type: application/json\r\n", body.dump()));
    }
    // The widgets desktop.json holds, by id.
    std::map<std::string, nlohmann::json> saved() const {
        std::ifstream in(file());
        const auto document = nlohmann::json::parse(in, nullptr, false);
        std::map<std::string, nlohmann::json> widgets;
        if (document.is_object() && document.contains("widgets"))
            for (const auto& widget : document["widgets"]) widgets[widget.value("id", "")] = widget;
        return widgets;
    }
    // The lines of the stub's snapshot requests.
    std::vector<nlohmann::json> snapshotRequests() const {
        std::ifstream in(folder_ / "requests");
        std::vector<nlohmann::json> asked;
        for (std::string line; std::getline(in, line);) {
            auto request = nlohmann::json::parse(line, nullptr, false);
            if (request.is_object() && request.value("request", "") == "snapshot") {
                request.erase("id");
                asked.push_back(std::move(request));
            }
        }
        return asked;
    }

    std::filesystem::path folder_;
    LoopThread loop_;
    std::unique_ptr<LiveDesktop> desktop_;
    std::unique_ptr<DesktopKeeper> keeper_;
    std::optional<AccessToken> token_;
    std::unique_ptr<PageServer> server_;
};

TEST_F(PageEditTest, TheCatalogIsTheExtensionsInBundleOrderWithItsNamesAndFamilies) {
    const Answer answer = get("/api/catalog");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(nlohmann::json::parse(answer.body), nlohmann::json::parse(R"({"ready": true, "widgets": [
        {"kind": "stub.widget", "name": "Stub", "description": "A stub.", "families": ["small", "large"]}]})"));
}

// Each edit is answered once desktop.json holds it, and undo takes the edits back one by one.
TEST_F(PageEditTest, AddMoveResizeRemoveAndUndoAreSavedBeforeTheyAreAnswered) {
    const Answer added = post("/api/add", {{"kind", "stub.widget"}, {"family", "large"}, {"output", "TEST-1"}});
    ASSERT_EQ(added.status, 200) << added.body;
    const std::string id = nlohmann::json::parse(added.body).value("id", "");
    ASSERT_EQ(id.size(), 36u) << added.body;
    ASSERT_EQ(saved().count(id), 1u);
    EXPECT_EQ(saved()[id]["family"], "large");
    EXPECT_EQ(saved()[id]["output"], "TEST-1");

    const struct {
        const char* action;
        nlohmann::json body;
        const char* field;
        nlohmann::json saved;
    } steps[] = {
        {"/api/move", {{"widget", id}, {"output", "TEST-1"}, {"anchor", "bottom-right"}, {"x", 40}, {"y", 24.5}}, "anchor", "bottom-right"},
        {"/api/move", {{"widget", id}, {"output", "TEST-1"}, {"anchor", "bottom-right"}, {"x", 48}, {"y", 24.5}}, "x", 48},
        {"/api/resize", {{"widget", id}, {"family", "small"}}, "family", "small"},
    };
    for (const auto& step : steps) {
        const Answer answer = post(step.action, step.body);
        EXPECT_EQ(answer.status, 200) << step.action << " " << answer.body;
        EXPECT_EQ(saved()[id][step.field], step.saved) << step.action << " " << step.body.dump();
    }
    EXPECT_EQ(saved()[id]["y"], 24.5);

    ASSERT_EQ(post("/api/remove", {{"widget", id}}).status, 200);
    EXPECT_EQ(saved().count(id), 0u);
    // Back through the removal, the resize and the last move.
    ASSERT_EQ(post("/api/undo", nlohmann::json::object()).status, 200);
    ASSERT_EQ(saved().count(id), 1u);
    EXPECT_EQ(saved()[id]["family"], "small");
    ASSERT_EQ(post("/api/undo", nlohmann::json::object()).status, 200);
    EXPECT_EQ(saved()[id]["family"], "large");
    ASSERT_EQ(post("/api/undo", nlohmann::json::object()).status, 200);
    EXPECT_EQ(saved()[id]["x"], 40);

    // The page shows the widget where the model has it.
    const auto desktop = nlohmann::json::parse(get("/api/desktop?scheme=light&mode=full-color&scale=1").body);
    const auto shown = std::find_if(desktop["widgets"].begin(), desktop["widgets"].end(), [&](const auto& w) { return w["id"] == id; });
    ASSERT_NE(shown, desktop["widgets"].end());
    EXPECT_EQ((*shown)["anchor"], "bottom-right");
    EXPECT_EQ((*shown)["x"], 40);
}

TEST_F(PageEditTest, AnEditThatCannotBeMadeIsRefusedWithItsReasonAndChangesNothing) {
    const std::string id = nlohmann::json::parse(post("/api/add", {{"kind", "stub.widget"}, {"family", "small"}}).body).value("id", "");
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(post("/api/undo", nlohmann::json::object()).status, 200);  // nothing is left to undo
    const auto before = saved();
    const std::string other = "00000000-0000-4000-8000-000000000000";
    const auto placed = before.begin()->first;
    const struct {
        const char* action;
        std::string body;
        int status;
        const char* reason;
    } cases[] = {
        {"/api/undo", "{}", 409, "nothing to undo"},
        {"/api/add", R"({"kind": "org.example.none", "family": "small"})", 422, "offers no widget of kind \"org.example.none\""},
        {"/api/add", R"({"kind": "stub.widget", "family": "medium"})", 422, "not offered in the medium family"},
        {"/api/add", R"({"kind": "stub.widget", "family": "small", "output": "DP-9"})", 422, "no output is named DP-9"},
        {"/api/add", R"({"kind": "stub.widget", "family": "huge"})", 400, "family must be one of"},
        {"/api/add", R"({"kind": 5, "family": "small"})", 400, "kind must be"},
        {"/api/add", R"({"family": "small"})", 400, "kind must be given"},
        {"/api/add", "{\"kind\": \"" + std::string(300, 'k') + "\", \"family\": \"small\"}", 400, "kind must be"},
        {"/api/add", R"({"kind": "stub.widget", "family": "small", "output": "a\u0001b"})", 400, "output must be"},
        {"/api/add", R"(["stub.widget", "small"])", 400, "not a JSON object"},
        {"/api/add", R"({"kind": "stub.widget", "family": "sm)", 400, "not a JSON object"},
        {"/api/remove", "{\"widget\": \"" + other + "\"}", 404, "no widget has the id"},
        {"/api/remove", R"({"widget": "a b"})", 400, "widget must be"},
        {"/api/move", "{\"widget\": \"" + placed + R"(", "output": "TEST-1", "anchor": "top-left", "x": 1920, "y": 0})", 422, "is off TEST-1"},
        {"/api/move", "{\"widget\": \"" + placed + R"(", "output": "TEST-1", "anchor": "top-left", "x": 1e400, "y": 0})", 400, "not a JSON object"},
        {"/api/move", "{\"widget\": \"" + placed + R"(", "output": "TEST-1", "anchor": "top-left", "x": "8", "y": 0})", 400, "x must be a finite number"},
        {"/api/move", "{\"widget\": \"" + placed + R"(", "output": "TEST-1", "anchor": "middle", "x": 8, "y": 0})", 400, "anchor must be one of"},
        {"/api/move", "{\"widget\": \"" + placed + R"(", "anchor": "top-left", "x": 8, "y": 0})", 400, "output must be given"},
        {"/api/move", "{\"widget\": \"" + placed + R"(", "output": "DP-9", "anchor": "top-left", "x": 8, "y": 0})", 422, "no output is named DP-9"},
        {"/api/resize", "{\"widget\": \"" + placed + R"(", "family": "medium"})", 422, "not offered in the medium family"},
        {"/api/resize", "{\"widget\": \"" + other + R"(", "family": "small"})", 404, "no widget has the id"},
        {"/api/rename", "{}", 404, "no such action"},
    };
    for (const auto& c : cases) {
        const Answer answer = exchange(server_->port(), request(host(), std::string("POST ") + c.action,
                                                                 tokenHeader() + origin() + "Content-Type: application/json\r\n", c.body));
        EXPECT_EQ(answer.status, c.status) << c.action << " " << c.body << ": " << answer.body;
        EXPECT_NE(answer.body.find(c.reason), std::string::npos) << c.action << " " << c.body << ": " << answer.body;
    }
    EXPECT_EQ(saved(), before);
}

// A page open on the desktop is sent the widget another face added, without asking.
TEST_F(PageEditTest, AnOpenPageIsSentTheWidgetsAsTheyAreEdited) {
    const rawhttp::Socket stream(server_->port());
    ASSERT_TRUE(stream.send(request(host(), "GET /events?scheme=light&mode=full-color&scale=1", tokenHeader())));
    ASSERT_NE(stream.receive(std::chrono::seconds(5), SIZE_MAX, "\n\n").find("event: update"), std::string::npos);
    // Through the keeper on the loop's thread, as the bus and the desktop surface edit.
    std::promise<std::string> added;
    onLoop([&] {
        keeper_->add("stub.widget", toolkit::WidgetFamily::systemLarge, "TEST-1", std::nullopt,
                     [&](const widgethost::desktop::Edit<std::string>& edit) { added.set_value(edit ? *edit : ""); });
    });
    const std::string id = added.get_future().get();
    ASSERT_FALSE(id.empty());
    EXPECT_NE(stream.receive(std::chrono::seconds(5), SIZE_MAX, id).find(id), std::string::npos);
}

// A file that cannot be written: the edit is taken back and refused as not saved.
TEST_F(PageEditTest, AnEditThatCannotBeSavedIsAnswered503AndTakenBack) {
    ASSERT_EQ(post("/api/add", {{"kind", "stub.widget"}, {"family", "small"}}).status, 200);
    const auto widgets = [&] { return nlohmann::json::parse(get("/api/desktop?scheme=light&mode=full-color&scale=1").body)["widgets"].size(); };
    const std::size_t before = widgets();
    // A folder where the file was: nothing can be renamed over it.
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    const Answer answer = post("/api/add", {{"kind", "stub.widget"}, {"family", "large"}});
    EXPECT_EQ(answer.status, 503);
    EXPECT_NE(answer.body.find("cannot save"), std::string::npos) << answer.body;
    EXPECT_EQ(widgets(), before);
}

// Every new action is refused without the token, from another origin or as anything but JSON, before it
// is read; and the catalog and previews need the token as the desktop does.
TEST_F(PageEditTest, TheEditsTakeTheTokenAndOriginChecksOfEveryAction) {
    const auto placed = saved();
    ASSERT_EQ(post("/api/add", {{"kind", "stub.widget"}, {"family", "small"}}).status, 200);
    const auto before = saved();
    const std::string json = "Content-Type: application/json\r\n";
    const std::string body = R"({"kind": "stub.widget", "family": "small", "widget": ")" + before.begin()->first +
                             R"(", "output": "TEST-1", "anchor": "top", "x": 8, "y": 8})";
    for (const std::string action : {"/api/add", "/api/remove", "/api/move", "/api/resize", "/api/undo"}) {
        const struct {
            const char* what;
            std::string headers;
            int status;
        } cases[] = {
            {"no token", json + origin(), 403},
            {"another token", "X-Access-Token: " + std::string(64, '0') + "\r\n" + json + origin(), 403},
            {"another origin", tokenHeader() + json + "Origin: http://example.com\r\n", 403},
            {"another site", tokenHeader() + json + "Sec-Fetch-Site: cross-site\r\n", 403},
            {"a form", tokenHeader() + "Content-Type: application/x-www-form-urlencoded\r\n" + origin(), 415},
            {"no type", tokenHeader() + origin(), 415},
        };
        for (const auto& c : cases)
            EXPECT_EQ(exchange(server_->port(), request(host(), "POST " + action, c.headers, body)).status, c.status) << action << ": " << c.what;
        EXPECT_EQ(exchange(server_->port(), request("localhost:" + std::to_string(server_->port()), "POST " + action, tokenHeader() + json, body)).status,
                  403)
            << action << ": a name for this address";
        EXPECT_EQ(get(action).status, 404) << action << " by GET";
    }
    EXPECT_EQ(saved(), before);
    for (const std::string path : {"/api/catalog", "/preview/stub.widget/small?scheme=light&mode=full-color&scale=1"})
        EXPECT_EQ(exchange(server_->port(), request(host(), "GET " + path, "")).status, 403) << path;
}

// The gallery's preview: the extension's snapshot with the preview flag set, in the family and style asked,
// kept for the next ask.
TEST_F(PageEditTest, APreviewIsTheSnapshotAskedWithThePreviewFlagAndIsKept) {
    const std::string path = "/preview/stub.widget/large?scheme=dark&mode=accented&scale=2";
    const Answer first = get(path);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_NE(first.head.find("Content-Type: image/png"), std::string::npos) << first.head;
    EXPECT_EQ(first.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const auto expected = nlohmann::json::parse(R"({"request": "snapshot", "kind": "stub.widget", "environment":
        {"family": "systemLarge", "colorScheme": "dark", "renderingMode": "accented", "locale": "", "isPreview": true}})");
    EXPECT_EQ(snapshotRequests(), std::vector<nlohmann::json>{expected});

    EXPECT_EQ(get(path).body, first.body);
    EXPECT_EQ(snapshotRequests().size(), 1u) << "asked again for a preview it keeps";
    // Another style is another preview.
    EXPECT_EQ(get("/preview/stub.widget/large?scheme=light&mode=accented&scale=2").status, 200);
    EXPECT_EQ(snapshotRequests().size(), 2u);

    const struct {
        std::string path;
        int status;
    } cases[] = {
        {"/preview/stub.widget/medium?scheme=dark&mode=accented&scale=2", 404},  // a family it is not offered in
        {"/preview/org.example.none/small?scheme=dark&mode=accented&scale=2", 404},
        {"/preview/stub.widget/huge?scheme=dark&mode=accented&scale=2", 404},
        {"/preview/stub.widget/systemSmall?scheme=dark&mode=accented&scale=2", 404},
        {"/preview/stub%20widget/small?scheme=dark&mode=accented&scale=2", 404},
        {"/preview/stub.widget?scheme=dark&mode=accented&scale=2", 404},
        {"/preview/stub.widget/small/more?scheme=dark&mode=accented&scale=2", 404},
        {"/preview/" + std::string(300, 'k') + "/small?scheme=dark&mode=accented&scale=2", 404},
        {"/preview/stub.widget/small", 400},
        {"/preview/stub.widget/small?scheme=dark&mode=accented&scale=NaN", 400},
    };
    for (const auto& c : cases) EXPECT_EQ(get(c.path).status, c.status) << c.path;
    EXPECT_EQ(snapshotRequests().size(), 2u);
}

// The stub refusing every snapshot and timeline.
class RefusingPageEditTest : public PageEditTest {
protected:
    void SetUp() override {
        ::setenv("STUB_REFUSE", "snapshot,timeline", 1);
        PageEditTest::SetUp();
    }
};

// The preview the extension refuses is the placeholder look a placed widget of that kind and family shows
// when its timeline is refused, and the gallery is answered all the same.
TEST_F(RefusingPageEditTest, APreviewTheExtensionRefusesShowsThePlaceholderLook) {
    const auto shown = [&] { return nlohmann::json::parse(get("/api/desktop?scheme=light&mode=vibrant&scale=2").body)["widgets"]; };
    const auto refused = [&] {
        const auto widgets = shown();
        return !widgets.empty() && std::all_of(widgets.begin(), widgets.end(), [](const auto& w) {
            return w["problem"].template get<std::string>().find("refused the timeline") != std::string::npos;
        });
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && !refused()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(refused()) << shown().dump();
    const auto widgets = shown();
    const auto large = std::find_if(widgets.begin(), widgets.end(), [](const auto& w) { return w["family"] == "large"; });
    ASSERT_NE(large, widgets.end());
    const std::string id = (*large)["id"];
    const Answer placeholder = get("/picture/" + id + "?scheme=light&mode=vibrant&scale=2");
    ASSERT_EQ(placeholder.status, 200);
    const Answer preview = get("/preview/stub.widget/large?scheme=light&mode=vibrant&scale=2");
    EXPECT_EQ(preview.status, 200);
    EXPECT_EQ(preview.body, placeholder.body);
    // A refusal is not kept: the next ask asks again.
    EXPECT_EQ(get("/preview/stub.widget/large?scheme=light&mode=vibrant&scale=2").status, 200);
    EXPECT_EQ(snapshotRequests().size(), 2u);
}

}  // namespace
