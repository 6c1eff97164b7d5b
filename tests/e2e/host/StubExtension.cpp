// A misbehaving extension for the host's limit tests. Its behaviour is chosen by STUB_MODE:
//   hang               reads the request and never answers
//   balloon            reads the request and grows its resident memory without end
//   die                reads the request and is killed by a signal
//   exit               reads the request and exits with status 3
//   garbage            answers with a line that is not JSON
//   wrong-id           answers another request's id
//   silent-eof         closes its output and keeps running
//   huge               answers with a line longer than any reply the host reads, without end
//   deep               answers with a reply whose entry's content nests 100,000 arrays deep
//   grandchild-reply   starts a grandchild that sleeps, answers a press, and exits at the end of its input
//   grandchild-hang    starts a grandchild that sleeps, and never answers
//   grandchild-balloon starts a grandchild whose memory grows without end, stays small itself and never
//                      answers
//   wrong-type         answers every request with a well-formed reply (a widget stub.widget offered small
//                      and large, a control stub.control) in which the field at the JSON pointer STUB_FIELD
//                      has the wrong type: a number becomes a string, anything else the number 5; with
//                      STUB_FIELD=/error every request is refused with an error of 5
//   steady             answers every request with that well-formed reply, unspoilt, after STUB_DELAY_MS
//                      milliseconds; with STUB_WIDGETS=N it offers N widgets (stub.widget.0, ...) instead
//                      of one, and with STUB_REQUESTS_FILE it appends each request's type to that file;
//                      with STUB_STDERR it first writes that text to its standard error; with
//                      STUB_LINES_FILE it appends each request's whole line to that file; with
//                      STUB_REFUSE=TYPE[,TYPE...] it refuses every request of those types
// The grandchild keeps the stub's standard streams open, as a careless extension's child would. With
// STUB_PIDS_FILE set, the stub writes its process id and then its grandchild's, one a line, to that file
// as soon as they are known (whole: written aside and renamed).

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void sleepForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

[[noreturn]] void balloon() {
    std::vector<char*> blocks;
    for (int i = 0; i < 2000; ++i) {  // bounded (2 GB) in case nobody stops it
        char* block = static_cast<char*>(std::malloc(1 << 20));
        if (block == nullptr) break;
        std::memset(block, 1, 1 << 20);
        blocks.push_back(block);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sleepForever();
}

void writePids(const std::vector<pid_t>& pids) {
    const char* path = std::getenv("STUB_PIDS_FILE");
    if (path == nullptr) return;
    const std::string aside = std::string(path) + ".part";
    {
        std::ofstream out(aside);
        for (const pid_t pid : pids) out << pid << "\n";
    }
    std::rename(aside.c_str(), path);
}

}  // namespace

// A well-formed reply to request, before its field is spoilt.
nlohmann::json wellFormedReply(const nlohmann::json& request) {
    const std::string type = request.value("request", "");
    nlohmann::json reply{{"id", request.value("id", nlohmann::json())}, {"ok", true}};
    if (type == "catalog") {
        reply["resources"] = "/nonexistent/stub.resources";
        reply["members"] = {{{"type", "control"}, {"kind", "stub.control"}, {"displayName", "Press"}, {"description", "A control."},
                             {"label", {{"title", "Press"}, {"image", "press.icon"}}}, {"action", "StubIntent"}}};
        const auto widget = [](const std::string& kind) {
            return nlohmann::json{{"type", "widget"}, {"kind", kind}, {"displayName", "Stub"}, {"description", "A stub."},
                                  {"families", {"systemSmall", "systemLarge"}}};
        };
        const char* count = std::getenv("STUB_WIDGETS");
        if (count == nullptr) reply["members"].insert(reply["members"].begin(), widget("stub.widget"));
        for (int i = 0; count != nullptr && i < std::atoi(count); ++i) reply["members"].push_back(widget("stub.widget." + std::to_string(i)));
    } else if (type == "intents") {
        reply["intents"] = {{{"type", "StubIntent"}, {"title", "Stub"}, {"isDiscoverable", true}, {"supportedModes", {"foreground"}}}};
    } else if (type == "press" || type == "run-intent") {
        reply["intent"] = "StubIntent";
    } else {
        reply["entries"] = {{{"date", 1.5}, {"content", {{"date", 1.5}}}, {"view", {{"format", "toolkit-view"}, {"version", 1}, {"root", {{"type", "group"}}}}}}};
        if (type == "timeline") reply["policy"] = {{"type", "after"}, {"date", 100.5}};
    }
    return reply;
}

[[noreturn]] void answerEveryRequest(bool spoil) {
    const char* field = spoil ? std::getenv("STUB_FIELD") : nullptr;
    const nlohmann::json::json_pointer pointer(field ? field : "");
    const char* delay = std::getenv("STUB_DELAY_MS");
    const char* requests = std::getenv("STUB_REQUESTS_FILE");
    const char* lines = std::getenv("STUB_LINES_FILE");
    const std::string refused = std::string(",") + (std::getenv("STUB_REFUSE") ? std::getenv("STUB_REFUSE") : "") + ",";
    if (const char* text = std::getenv("STUB_STDERR")) std::cerr << text << std::flush;
    for (std::string line; std::getline(std::cin, line);) {
        const auto request = nlohmann::json::parse(line, nullptr, false);
        if (requests != nullptr) std::ofstream(requests, std::ios::app) << request.value("request", "?") << "\n";
        if (lines != nullptr) std::ofstream(lines, std::ios::app) << line << "\n";
        if (delay != nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
        nlohmann::json reply = wellFormedReply(request.is_object() ? request : nlohmann::json::object());
        const bool spoilt = field != nullptr;
        const std::string type = request.is_object() ? request.value("request", "") : "";
        if (!type.empty() && refused.find("," + type + ",") != std::string::npos) {
            reply = {{"id", reply["id"]}, {"ok", false}, {"error", "the stub refuses " + type}};
        } else if (spoilt && pointer.to_string() == "/error") {
            reply["ok"] = false;
            reply["error"] = 5;
        } else if (spoilt && reply.contains(pointer)) {
            nlohmann::json& value = reply[pointer];
            value = value.is_number() ? nlohmann::json("5") : nlohmann::json(5);
        }
        std::cout << reply.dump() << std::endl;
    }
    std::exit(0);
}

int main() {
    const char* mode = std::getenv("STUB_MODE");
    const std::string stubMode = mode ? mode : "";
    if (stubMode == "wrong-type" || stubMode == "steady") answerEveryRequest(stubMode == "wrong-type");
    const bool withGrandchild = stubMode.rfind("grandchild-", 0) == 0;
    if (withGrandchild) {
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            if (stubMode == "grandchild-balloon") balloon();
            sleepForever();
        }
        writePids({getpid(), grandchild});
    } else {
        writePids({getpid()});
    }

    std::string request;
    if (!std::getline(std::cin, request)) return 0;

    if (stubMode == "hang" || stubMode == "grandchild-hang" || stubMode == "grandchild-balloon") sleepForever();
    if (stubMode == "balloon") balloon();
    if (stubMode == "die") raise(SIGKILL);
    if (stubMode == "exit") return 3;
    if (stubMode == "garbage") std::cout << "this is not a reply" << std::endl;
    if (stubMode == "wrong-id") std::cout << R"({"id": 12345, "ok": true, "entries": []})" << std::endl;
    if (stubMode == "silent-eof") close(1);
    if (stubMode == "deep") {
        const std::size_t depth = 100000;
        std::cout << R"({"id": 1, "ok": true, "entries": [{"date": 0, "view": {}, "content": )" << std::string(depth, '[')
                  << std::string(depth, ']') << "}]}" << std::endl;
    }
    if (stubMode == "huge") {
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 64 && std::cout.good(); ++i) std::cout << chunk << std::flush;
    }
    if (stubMode == "grandchild-reply") {
        const auto parsed = nlohmann::json::parse(request, nullptr, false);
        const nlohmann::json reply = {{"id", parsed.is_object() ? parsed.value("id", 0) : 0}, {"ok", true}, {"intent", "StubIntent"}};
        std::cout << reply.dump() << std::endl;
        while (std::getline(std::cin, request)) {
        }
        return 0;
    }
    sleepForever();
}
