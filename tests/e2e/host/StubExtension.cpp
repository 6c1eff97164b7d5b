// A misbehaving extension for the host's limit tests. Its behaviour is chosen by STUB_MODE:
//   hang               reads the request and never answers
//   balloon            reads the request and grows its resident memory without end
//   die                reads the request and is killed by a signal
//   exit               reads the request and exits with status 3
//   garbage            answers with a line that is not JSON
//   wrong-id           answers another request's id
//   silent-eof         closes its output and keeps running
//   huge               answers with a line longer than any reply the host reads, without end
//   grandchild-reply   starts a grandchild that sleeps, answers a press, and exits at the end of its input
//   grandchild-hang    starts a grandchild that sleeps, and never answers
//   grandchild-balloon starts a grandchild whose memory grows without end, stays small itself and never
//                      answers
//   wrong-type         answers every request with a well-formed reply (a widget stub.widget offered small
//                      and large, a control stub.control) in which the field at the JSON pointer STUB_FIELD
//                      has the wrong type: a number becomes a string, anything else the number 5; with
//                      STUB_FIELD=/error every request is refused with an error of 5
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
        reply["members"] = {{{"type", "widget"}, {"kind", "stub.widget"}, {"displayName", "Stub"}, {"description", "A stub."},
                             {"families", {"systemSmall", "systemLarge"}}},
                            {{"type", "control"}, {"kind", "stub.control"}, {"displayName", "Press"}, {"description", "A control."},
                             {"label", {{"title", "Press"}, {"image", "press.icon"}}}, {"action", "StubIntent"}}};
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

[[noreturn]] void answerWithWrongTypes() {
    const char* field = std::getenv("STUB_FIELD");
    const nlohmann::json::json_pointer pointer(field ? field : "");
    for (std::string line; std::getline(std::cin, line);) {
        const auto request = nlohmann::json::parse(line, nullptr, false);
        nlohmann::json reply = wellFormedReply(request.is_object() ? request : nlohmann::json::object());
        if (pointer.to_string() == "/error") {
            reply["ok"] = false;
            reply["error"] = 5;
        } else if (reply.contains(pointer)) {
            nlohmann::json& spoilt = reply[pointer];
            spoilt = spoilt.is_number() ? nlohmann::json("5") : nlohmann::json(5);
        }
        std::cout << reply.dump() << std::endl;
    }
    std::exit(0);
}

int main() {
    const char* mode = std::getenv("STUB_MODE");
    const std::string stubMode = mode ? mode : "";
    if (stubMode == "wrong-type") answerWithWrongTypes();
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
