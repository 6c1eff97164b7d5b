// Several processes sharing one store: concurrent writers and readers, and a writer killed mid-write.
#include "support/TemporaryDataHome.hpp"

#include "foundation/UserDefaults.hpp"

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using foundation::PropertyList;
using foundation::UserDefaults;

namespace {

constexpr const char* suite = "group.org.example.contention";

// A record that proves its own integrity: its payload is a pure function of (writer, index).
PropertyList::Data payloadFor(std::int64_t writer, std::int64_t index, std::size_t size) {
    // The same writer and index give the same bytes on each call, so a reader in another process
    // can rebuild a payload without being told what was written.
    PropertyList::Data payload(size);
    // Writer 1 with index 2 starts from 7919 + 209458 + 1 = 217378.
    std::uint32_t state = static_cast<std::uint32_t>(writer * 7919 + index * 104729 + 1);
    for (auto& byte : payload) {
        // The unsigned state wraps modulo 2^32 by definition. The byte comes from the top bits, as
        // the low bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return payload;
}

PropertyList record(std::int64_t writer, std::int64_t index, std::size_t size) {
    return PropertyList::Dictionary{{"writer", writer}, {"index", index}, {"payload", payloadFor(writer, index, size)}};
}

// True when value is exactly one of the records a writer could have written.
bool isWrittenRecord(const PropertyList& value, std::int64_t writers, std::int64_t perWriter) {
    const auto* fields = value.get<PropertyList::Dictionary>();
    // The keys are checked first because at would throw on a missing one. A value of the wrong
    // type gives a null pointer below and is rejected there.
    if (fields == nullptr || fields->size() != 3 || !fields->contains("writer") || !fields->contains("index") ||
        !fields->contains("payload"))
        return false;
    const auto* writer = fields->at("writer").get<std::int64_t>();
    const auto* index = fields->at("index").get<std::int64_t>();
    const auto* payload = fields->at("payload").get<PropertyList::Data>();
    if (!writer || !index || !payload || *writer < 0 || *writer >= writers || *index < 0 || *index >= perWriter) return false;
    // The size is taken from the payload itself, as the writers vary it; the bytes must then match
    // the writer and index stored beside them, so a mix of two records fails.
    return *payload == payloadFor(*writer, *index, payload->size());
}

// Forks a child that runs body and exits with its result (0 for success).
pid_t spawn(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // The child leaves through _exit and never returns to the test, so it runs neither the
    // remaining tests nor the fixture's teardown, which belong to the parent.
    if (pid == 0) ::_exit(body());
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal gives 128 plus the signal's number, so SIGKILL (9) gives 137 and
    // cannot be taken for one of the small exit codes used here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ContentionTest : public TemporaryDataHome {};

TEST_F(ContentionTest, ConcurrentWritersNeverTearAValue) {
    constexpr std::int64_t writers = 8;
    constexpr std::int64_t perWriter = 250;
    // The store is opened once before the fork, so that no reader below can meet a store that does
    // not exist yet and count it as a failure.
    ASSERT_TRUE(UserDefaults::open(suite));
    std::vector<pid_t> children;
    for (std::int64_t writer = 0; writer < writers; ++writer) {
        children.push_back(spawn([writer] {
            for (std::int64_t index = 0; index < perWriter; ++index) {
                // Each write opens the store afresh, as every user of the store does.
                auto store = UserDefaults::open(suite);
                if (!store) return 1;
                // The payload runs from 64 to 64 + 6 * 300 = 1864 bytes, so successive writes
                // change the length of the value and not just its content.
                if (!store->set("shared", record(writer, index, 64 + static_cast<std::size_t>(index % 7) * 300))) return 2;
            }
            auto store = UserDefaults::open(suite);
            return store && store->set("writer." + std::to_string(writer), std::int64_t{perWriter}) ? 0 : 3;
        }));
    }

    // Poll with read-only readers while the writers run: every value read is whole.
    int reads = 0;
    int badReads = 0;
    int openFailures = 0;
    // Here -1 marks a child that has not been reaped; a stored status is never negative.
    std::vector<int> statuses(children.size(), -1);
    for (bool running = true; running;) {
        running = false;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (statuses[i] != -1) continue;
            int status = 0;
            // With WNOHANG the call gives 0 while the child still runs. Any other answer ends the
            // polling of this child, since a reaped process cannot be waited for again.
            if (::waitpid(children[i], &status, WNOHANG) == 0) {
                running = true;
            } else {
                statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        // This also runs in the last pass, after all writers have ended, so at least one read
        // takes place however fast they were.
        auto store = UserDefaults::openForReading(suite);
        if (!store) {
            ++openFailures;
            continue;
        }
        // Early passes may find no value because no writer has stored one yet; that is not counted
        // as a bad read.
        if (const auto value = store->object("shared")) {
            ++reads;
            if (!isWrittenRecord(*value, writers, perWriter)) ++badReads;
        }
    }
    EXPECT_EQ(statuses, std::vector<int>(children.size(), 0)) << "1: open failed, 2 or 3: a write failed";
    EXPECT_EQ(openFailures, 0);
    EXPECT_EQ(badReads, 0) << "of " << reads << " reads";

    auto store = UserDefaults::open(suite);
    ASSERT_TRUE(store);
    const auto last = store->object("shared");
    ASSERT_TRUE(last);
    EXPECT_TRUE(isWrittenRecord(*last, writers, perWriter));
    // Each writer also set a key of its own, so a write that overwrote more than its own key would
    // show up here as a missing value.
    for (std::int64_t writer = 0; writer < writers; ++writer)
        EXPECT_EQ(store->object("writer." + std::to_string(writer)), PropertyList(perWriter)) << "writer " << writer;
}

TEST_F(ContentionTest, ProcessesOpeningANewStoreAtOnceAllSucceed) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // A new name in each round makes the children race to create the store and not merely to
        // open it.
        const std::string fresh = "group.org.example.fresh" + std::to_string(round);
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i) {
            children.push_back(spawn([&fresh, i] {
                auto store = UserDefaults::open(fresh);
                return store && store->set("opener." + std::to_string(i), i) ? 0 : 1;
            }));
        }
        // Waiting starts after the last fork, so the openers overlap instead of running one after
        // another.
        for (const pid_t child : children) EXPECT_EQ(exitStatus(child), 0);
        auto store = UserDefaults::open(fresh);
        ASSERT_TRUE(store);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(store->object("opener." + std::to_string(i)), PropertyList(i));
    }
}

TEST_F(ContentionTest, OfManyProcessesTakingOneValueExactlyOneGetsIt) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        {
            // The inner scope closes the store before the fork, since an open SQLite connection
            // must not be carried into a child process.
            auto store = UserDefaults::open(suite);
            ASSERT_TRUE(store);
            ASSERT_TRUE(store->set("pending", std::int64_t{round}));
        }
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i) {
            // Exit 0: took the value; 1: found nothing; 2: took something else.
            children.push_back(spawn([round] {
                auto store = UserDefaults::open(suite);
                if (!store) return 3;
                // Reading and removing have to be one step across processes. If they were two, a
                // second child could read the value before the first had removed it, and takers
                // would exceed 1.
                const auto taken = store->take("pending");
                if (!taken) return 1;
                return *taken == PropertyList(std::int64_t{round}) ? 0 : 2;
            }));
        }
        int takers = 0;
        for (const pid_t child : children) {
            const int status = exitStatus(child);
            EXPECT_TRUE(status == 0 || status == 1) << status;
            takers += status == 0 ? 1 : 0;
        }
        EXPECT_EQ(takers, 1);
        auto store = UserDefaults::open(suite);
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->object("pending"));
    }
}

TEST_F(ContentionTest, AWriterKilledMidWriteLeavesTheOldOrTheNewValue) {
    // Far more writes than fit into the wait below, so the writer is still busy when it is killed.
    constexpr std::int64_t perWriter = 1'000'000;
    {
        auto store = UserDefaults::open(suite);
        ASSERT_TRUE(store);
        // A whole record is in place before the first kill, so a reader finds a value even if the
        // child has not completed a single write.
        ASSERT_TRUE(store->set("shared", record(0, 0, 256 * 1024)));
    }
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = spawn([&] {
            auto store = UserDefaults::open(suite);
            if (!store) return 1;
            const char go = 'g';
            // The byte tells the parent that the store is open, so the wait that follows is spent
            // on writes and not on starting up.
            if (::write(ready[1], &go, 1) != 1) return 2;
            for (std::int64_t index = 1; index < perWriter; ++index)
                if (!store->set("shared", record(0, index, 256 * 1024 + static_cast<std::size_t>(index)))) return 3;
            return 0;
        });
        ::close(ready[1]);
        char go = 0;
        // The parent has closed its own write end, so a child that fails early gives a read of 0
        // here instead of a wait without end.
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        // The waits are 5, 18, 31, 44, 57 and 70 ms, so the kill falls at varying points of a
        // write.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 13 * round));
        ::kill(child, SIGKILL);
        // Any other status would mean that the writer had stopped by itself before the kill.
        EXPECT_EQ(exitStatus(child), 128 + SIGKILL);

        // A reader reads it before any writer has opened the store again.
        {
            const auto reader = UserDefaults::openForReading(suite);
            ASSERT_TRUE(reader) << static_cast<int>(reader.failure());
            const auto value = reader->object("shared");
            ASSERT_TRUE(value) << static_cast<int>(value.failure());
            EXPECT_TRUE(isWrittenRecord(*value, 1, perWriter));
        }
        auto store = UserDefaults::open(suite);
        ASSERT_TRUE(store);
        const auto value = store->object("shared");
        ASSERT_TRUE(value);
        EXPECT_TRUE(isWrittenRecord(*value, 1, perWriter));
        // The store has to accept new writes after the kill, not just give back the old value.
        ASSERT_TRUE(store->set("after", round));
    }
}

// A writer killed after its change has reached the log but before it committed: a reader, the first to
// open the store after it, reads the last committed value.
TEST_F(ContentionTest, AWriterKilledBeforeItCommitsLeavesReadersTheLastValue) {
    {
        auto store = UserDefaults::open(suite);
        ASSERT_TRUE(store && store->set("shared", "committed"));
    }
    const auto path = *UserDefaults::pathForSuite(suite);
    const auto log = std::filesystem::path(path.string() + "-wal");
    // file_size throws when the file is missing, so this also requires the log to remain after the
    // store above was closed.
    const auto logSizeBefore = std::filesystem::file_size(log);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = spawn([&] {
        // A page cache of a few pages makes the change spill into the log before the commit.
        sqlite3* db = nullptr;
        // The child uses SQLite directly so that it can hold its transaction open.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
        int persist = 1;
        // Asks SQLite to keep the log file when the last connection closes.
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        // BEGIN IMMEDIATE takes the write lock at once. The blob of 2000000 bytes is far larger
        // than four cached pages, so SQLite has to write changed pages to the log while the
        // transaction is still open.
        if (sqlite3_exec(db,
                         "PRAGMA cache_size=4; BEGIN IMMEDIATE;"
                         "INSERT INTO defaults (key, value) VALUES ('shared', zeroblob(2000000))"
                         " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return 2;
        const char go = 'g';
        if (::write(ready[1], &go, 1) != 1) return 3;
        // The child stays here with its transaction uncommitted until the parent kills it.
        for (;;) ::pause();
    });
    ::close(ready[1]);
    char go = 0;
    // The result is kept and asserted later, because a failed assertion here would return and
    // leave the child paused with the write lock held.
    const bool childWrote = ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    EXPECT_EQ(exitStatus(child), 128 + SIGKILL);
    ASSERT_TRUE(childWrote);
    // The log must have grown by over half of the blob; otherwise the change was still in the
    // child's memory and the test would prove nothing about the log.
    ASSERT_GT(std::filesystem::file_size(log), logSizeBefore + 1'000'000) << "the change did not reach the log";

    const auto reader = UserDefaults::openForReading(suite);
    ASSERT_TRUE(reader) << static_cast<int>(reader.failure());
    // The pages in the log lack a commit mark, so SQLite passes over them and the earlier value
    // still counts.
    EXPECT_EQ(reader->object("shared"), PropertyList("committed"));
    auto writer = UserDefaults::open(suite);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->object("shared"), PropertyList("committed"));
    // The dead process's locks went with it, so the next writer can commit.
    EXPECT_TRUE(writer->set("shared", "next"));
}

}  // namespace
