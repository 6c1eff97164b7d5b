/*
 * Runs the NESK_DEFAULTS program as a separate process and checks its exit status, its output and
 * the store it leaves on disk. Each test gets a fresh temporary folder, which the child process
 * finds through the inherited XDG_DATA_HOME, so no test sees another's keys. Values are written by
 * one process and read by the next, which proves that they pass through the store and not through
 * memory. Read output is decoded as an XML property list and compared as a value, so its layout
 * doesn't matter.
 */
#include "Process.hpp"

#include "foundation/PropertyList.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using foundation::PropertyList;

namespace {

class DefaultsTool : public ::testing::Test {
protected:
    // mkdtemp replaces the X's inside pattern, so home can be taken from it just afterwards. The
    // scratch folder must exist before the first call of defaults, because run opens its capture
    // files there.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "defaults-tool-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        scratch = home / "scratch";
        std::filesystem::create_directory(scratch);
        // Stays empty when the variable was not set, which lets TearDown tell "unset it" from
        // "restore an empty value".
        if (const char* old = std::getenv("XDG_DATA_HOME")) previous = old;
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(home);
        if (previous)
            ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Puts the program's path in front, as run executes args[0]. Each call overwrites the capture
    // files in scratch, but the returned Finished holds its own copies, so earlier results stay
    // valid.
    Finished defaults(std::vector<std::string> args) {
        args.insert(args.begin(), NESK_DEFAULTS);
        return run(std::move(args), scratch);
    }
    std::filesystem::path storePath() const { return home / "app-groups" / NESK_APP_GROUP / "defaults.sqlite"; }
    std::filesystem::path writeScratch(const std::string& name, const std::string& bytes) {
        const auto path = scratch / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // "command -v" is built into the shell, hence std::system; status 0 means the name was found.
    static bool hasProgram(const char* name) {
        const std::string check = std::string("command -v ") + name + " >/dev/null 2>&1";
        return std::system(check.c_str()) == 0;
    }

    std::filesystem::path home;
    std::filesystem::path scratch;
    std::optional<std::string> previous;
};

// Turns two digits into one byte, so "00FF" gives the bytes 0 and 255. An odd last digit is
// dropped, and std::stoi throws on a pair that doesn't start with a hex digit.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST_F(DefaultsTool, ABlobWrittenIsReadBackAndReadableByOtherTools) {
    // The explicit length 2 keeps the zero byte, which would otherwise end the literal. With 0xFF,
    // which is never valid UTF-8, it shows that the data is not handled as text or cut short.
    const std::string blob = std::string(R"({"date": 0, "count": 1, "rows": []})") + std::string("\0\xFF", 2);
    const auto file = writeScratch("now.json", blob);
    const auto written = defaults({"write", "nesk.widget.now", "--data-file", file.string()});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.err, "");

    const auto read = defaults({"read", "nesk.widget.now"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.out.find("<data>"), std::string::npos) << read.out;
    EXPECT_EQ(foundation::decodeXMLPropertyList(read.out), PropertyList(PropertyList::Data(blob.begin(), blob.end())));

    // The skip stands after the round trip through the tool itself, so that half is checked even
    // where the other programs are absent.
    if (!hasProgram("sqlite3") || !hasProgram("plistutil")) GTEST_SKIP() << "sqlite3 or plistutil is not installed";
    const auto row = run({"sqlite3", "-readonly", storePath().string(), "SELECT key, hex(value) FROM defaults"}, scratch);
    ASSERT_EQ(row.status, 0) << row.err;
    // The row has the form key|HEX and a newline. rfind from position 0 matches only at the start;
    // the prefix is then cut off, and the hex ends at the newline.
    ASSERT_EQ(row.out.rfind("nesk.widget.now|", 0), 0u) << row.out;
    const std::string hex = row.out.substr(std::string("nesk.widget.now|").size());
    const auto stored = writeScratch("stored.bplist", fromHex(hex.substr(0, hex.find('\n'))));
    const auto converted = run({"plistutil", "-i", stored.string(), "-o", (scratch / "stored.xml").string(), "-f", "xml"}, scratch);
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(foundation::decodeXMLPropertyList(slurp(scratch / "stored.xml")),
              PropertyList(PropertyList::Data(blob.begin(), blob.end())));
}

TEST_F(DefaultsTool, EveryKindOfValueIsWrittenAndReadBack) {
    // The expected type matters as much as the number: "-2" given as --real must come back as the
    // double -2.0, not as an integer. 9223372036854775807 is the largest 64-bit signed value, and
    // /dev/null supplies empty data.
    const struct {
        std::vector<std::string> option;
        PropertyList expected;
    } cases[] = {
        {{"--string", "caf\xC3\xA9"}, "caf\xC3\xA9"},
        {{"--string", ""}, std::string()},
        {{"--real", "1726000000.25"}, 1726000000.25},
        {{"--real", "-2"}, -2.0},
        {{"--int", "-42"}, std::int64_t{-42}},
        {{"--int", "9223372036854775807"}, std::int64_t{9223372036854775807}},
        {{"--data-file", "/dev/null"}, PropertyList::Data{}},
    };
    for (const auto& [option, expected] : cases) {
        SCOPED_TRACE(option.front() + " " + option.back());
        // All cases share one key, so each write after the first also replaces a value already
        // stored.
        std::vector<std::string> args = {"write", "key"};
        args.insert(args.end(), option.begin(), option.end());
        const auto written = defaults(args);
        ASSERT_EQ(written.status, 0) << written.err;
        const auto read = defaults({"read", "key"});
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(foundation::decodeXMLPropertyList(read.out), expected) << read.out;
    }
}

TEST_F(DefaultsTool, DeleteRemovesTheKeyAndPathShowsTheStore) {
    ASSERT_EQ(defaults({"write", "key", "--int", "1"}).status, 0);
    EXPECT_EQ(defaults({"delete", "key"}).status, 0);
    // The second delete finds no key and must still succeed, unlike the read that follows.
    EXPECT_EQ(defaults({"delete", "key"}).status, 0);
    const auto read = defaults({"read", "key"});
    EXPECT_NE(read.status, 0);
    EXPECT_NE(read.err.find("key"), std::string::npos) << read.err;

    EXPECT_EQ(defaults({"path"}).out, storePath().string() + "\n");
    const auto other = defaults({"--suite", "group.org.example.other", "path"});
    EXPECT_EQ(other.out, (home / "app-groups" / "group.org.example.other" / "defaults.sqlite").string() + "\n");
    // The output ends in a newline, which is removed to get the path. Asking for a suite's path
    // must not create its store.
    EXPECT_FALSE(std::filesystem::exists(other.out.substr(0, other.out.size() - 1)));
}

TEST_F(DefaultsTool, BadUseExitsNonZeroWithAMessage) {
    // 99999999999999999999 is beyond 64 bits and 1e999 beyond a double, so both must be refused
    // rather than clamped. The last case is well formed and fails only because the key is absent.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"read"},
        {"write", "key"},
        {"write", "key", "--int", "1", "--real", "2"},
        {"write", "key", "--int", "twelve"},
        {"write", "key", "--int", "99999999999999999999"},
        {"write", "key", "--int", "1.5"},
        {"write", "key", "--real", "1e999"},
        {"write", "key", "--real", "nan"},
        {"write", "key", "--data-file", "/no/such/file"},
        {"write", "key", "--string", "\xFF not UTF-8"},
        {"--suite", "../escape", "read", "key"},
        {"--suite", "", "path"},
        {"--suite", "a/b", "write", "key", "--int", "1"},
        {"read", "missing"},
    };
    for (const auto& args : cases) {
        // Joins the arguments instead of using args.front(), because the first case has none.
        std::string shown;
        for (const auto& arg : args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const auto result = defaults(args);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err, "");
    }
    // Joined to app-groups, "a/b" would create app-groups/a and "../escape" would land in
    // home/escape; neither may appear.
    EXPECT_FALSE(std::filesystem::exists(home / "app-groups" / "a"));
    EXPECT_FALSE(std::filesystem::exists(home / "escape"));
}

TEST_F(DefaultsTool, ADamagedStoreIsReportedAndLeftAlone) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(3);
    std::string noise(2048, '\0');
    for (auto& byte : noise) byte = static_cast<char>(random());
    std::filesystem::create_directories(storePath().parent_path());
    std::ofstream(storePath(), std::ios::binary) << noise;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"read", "key"}, {"write", "key", "--int", "1"}, {"delete", "key"}}) {
        SCOPED_TRACE(args.front());
        const auto result = defaults(args);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err.find(storePath().string()), std::string::npos) << result.err;
    }
    // Compared after read, write and delete have all run, so none of them may repair, replace or
    // truncate the file.
    EXPECT_EQ(slurp(storePath()), noise);
}

TEST_F(DefaultsTool, HelpDescribesTheCommands) {
    const auto help = defaults({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"read", "write", "delete", "path", "--suite", "XDG_DATA_HOME"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

}  // namespace
