/*
 * Runs the built command-line tool as a child process against a throwaway data folder, and checks
 * its exit status, its printed text and the files it leaves. The fixture points XDG_DATA_HOME at a
 * fresh folder before a test and the children inherit it, so the tool, the shell scripts and the
 * widget host meet at the same store. Values go in through the write command and come back through
 * read, whose XML is decoded and compared with the expected property list. Other tests plant
 * foreign or damaged bytes in the store themselves, then compare the folder before and after a
 * command to prove that nothing was changed.
 */
#include "support/RunProgram.hpp"

#include "support/StoredBytes.hpp"
#include "foundation/PropertyList.hpp"
#include "foundation/UserDefaults.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <map>
#include <random>

using foundation::PropertyList;

namespace {

// The environment variable belongs to the whole test process, so two tests of this fixture must
// not run at once on threads of one process. Separate processes do not disturb each other, since
// each gets its own folder.
class DefaultsTool : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string; afterwards it holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "defaults-tool-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        scratch = home / "scratch";
        std::filesystem::create_directory(scratch);
        // Stored only if the variable was set, so that TearDown can tell a variable to restore
        // from one to remove.
        if (const char* old = std::getenv("XDG_DATA_HOME")) previous = old;
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    void TearDown() override {
        // One test takes write permission away from the store's folder, and remove_all could not
        // delete the files in it without getting that back. The error code keeps a failure here
        // from throwing.
        std::error_code ignored;
        if (std::filesystem::exists(storePath().parent_path()))
            std::filesystem::permissions(storePath().parent_path(), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(home);
        if (previous)
            ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    Finished defaults(std::vector<std::string> args) {
        args.insert(args.begin(), NESK_DEFAULTS);
        return run(std::move(args), scratch);
    }
    // Runs a shell script with the tool as $1 and the given arguments after it, for redirections.
    Finished shell(const std::string& script, const std::vector<std::string>& args = {}) {
        // With sh -c, the word after the script becomes $0, which is what the second "sh" is for.
        // The tool is then $1 and the first of args is $2.
        std::vector<std::string> command = {"sh", "-c", script, "sh", NESK_DEFAULTS};
        command.insert(command.end(), args.begin(), args.end());
        return run(std::move(command), scratch);
    }
    // Every entry under the data folder apart from the scratch folder, with the bytes of each file but the
    // store's -shm file, where readers write their read marks (only that it exists counts).
    std::map<std::string, std::string> dataFiles() const {
        // A map sorted by path makes two snapshots comparable whatever order the directory is
        // walked in.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
            const std::string name = entry.path().string();
            if (name.starts_with(scratch.string())) continue;
            // Folders are entered with empty text, so a new empty folder also makes two snapshots
            // differ. The file check follows symbolic links, so a store linked into the scratch
            // folder is still compared by its bytes.
            files[name] = entry.is_regular_file() && !name.ends_with("-shm") ? slurp(entry.path()) : "";
        }
        return files;
    }
    // Spelled out here rather than asked of the tool, so that the output of the path command can
    // be checked against it.
    std::filesystem::path storePath() const { return home / "app-groups" / NESK_APP_GROUP / "defaults.sqlite"; }
    std::filesystem::path writeScratch(const std::string& name, const std::string& bytes) {
        const auto path = scratch / name;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a child process opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static bool hasProgram(const char* name) {
        // The name is pasted into the shell command as it is, so pass a plain program name. The
        // exit status is 0 when the shell finds it.
        const std::string check = std::string("command -v ") + name + " >/dev/null 2>&1";
        return std::system(check.c_str()) == 0;
    }

    std::filesystem::path home;
    std::filesystem::path scratch;
    // Empty when XDG_DATA_HOME was not set before the test.
    std::optional<std::string> previous;
};

// Reads two digits per byte: "1F0A" gives the bytes 0x1F and 0x0A. An odd last digit is dropped
// and an empty string gives no bytes.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST_F(DefaultsTool, ABlobWrittenIsReadBackAndReadableByOtherTools) {
    // A zero byte and 0xFF follow the JSON text, so the blob is neither a C string nor valid
    // UTF-8. The explicit length 2 is needed because the literal would otherwise end at its zero
    // byte.
    const std::string blob = std::string(R"({"date": 0, "count": 1, "rows": []})") + std::string("\0\xFF", 2);
    const auto file = writeScratch("now.json", blob);
    const auto written = defaults({"write", "nesk.widget.now", "--data-file", file.string()});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.err, "");

    const auto read = defaults({"read", "nesk.widget.now"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.out.find("<data>"), std::string::npos) << read.out;
    EXPECT_EQ(foundation::decodeXMLPropertyList(read.out), PropertyList(PropertyList::Data(blob.begin(), blob.end())));

    // The round trip through the tool itself has been checked by now; only the part that needs the
    // other programs is skipped.
    if (!hasProgram("sqlite3") || !hasProgram("plistutil")) GTEST_SKIP() << "sqlite3 or plistutil is not installed";
    // sqlite3 prints a row as key|HEX and a newline. Printing the value in hex keeps its zero
    // bytes and line breaks from upsetting the text that is parsed below.
    const auto row = run({"sqlite3", "-readonly", storePath().string(), "SELECT key, hex(value) FROM defaults"}, scratch);
    ASSERT_EQ(row.status, 0) << row.err;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // row begins with the key.
    ASSERT_EQ(row.out.rfind("nesk.widget.now|", 0), 0u) << row.out;
    const std::string hex = row.out.substr(std::string("nesk.widget.now|").size());
    const auto stored = writeScratch("stored.bplist", fromHex(hex.substr(0, hex.find('\n'))));
    // The stored bytes are converted by a program that shares no code with this one, which shows
    // that the store holds a standard binary property list.
    const auto converted = run({"plistutil", "-i", stored.string(), "-o", (scratch / "stored.xml").string(), "-f", "xml"}, scratch);
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(foundation::decodeXMLPropertyList(slurp(scratch / "stored.xml")),
              PropertyList(PropertyList::Data(blob.begin(), blob.end())));
}

TEST_F(DefaultsTool, EveryKindOfValueIsWrittenAndReadBack) {
    // Includes the edges: an empty string, negative numbers that begin with a dash as options do,
    // the largest signed 64-bit integer, and an empty file, which must come back as empty data
    // rather than as an error.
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
        // The cases share one key, so each write after the first also has to replace a value,
        // often one of another kind.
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
    // Deleting a key that is already gone succeeds, so a script can repeat the command.
    EXPECT_EQ(defaults({"delete", "key"}).status, 0);
    const auto read = defaults({"read", "key"});
    EXPECT_NE(read.status, 0);
    EXPECT_NE(read.err.find("key"), std::string::npos) << read.err;

    EXPECT_EQ(defaults({"path"}).out, storePath().string() + "\n");
    // --suite stands before the command and names the folder under app-groups.
    const auto other = defaults({"--suite", "group.org.example.other", "path"});
    EXPECT_EQ(other.out, (home / "app-groups" / "group.org.example.other" / "defaults.sqlite").string() + "\n");
    // The last character is the newline printed after the path. Asking for the path must not
    // create the store.
    EXPECT_FALSE(std::filesystem::exists(other.out.substr(0, other.out.size() - 1)));
}

TEST_F(DefaultsTool, BadUseExitsNonZeroWithAMessage) {
    // Bad numbers fail in different ways: 99999999999999999999 is above the 64-bit limit of
    // 9223372036854775807, 1e999 overflows a double, and nan parses but is not a finite number.
    // The last case is well formed and fails only because nothing is stored under that key.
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
        std::string shown;
        for (const auto& arg : args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const auto result = defaults(args);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err, "");
    }
    // These are the places the bad suite names would reach if joined to the path: "a/b" would
    // create app-groups/a, and "../escape" would climb out of app-groups into the data folder.
    EXPECT_FALSE(std::filesystem::exists(home / "app-groups" / "a"));
    EXPECT_FALSE(std::filesystem::exists(home / "escape"));
}

TEST_F(DefaultsTool, ADamagedStoreIsReportedAndLeftAlone) {
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::string noise(2048, '\0');
    for (auto& byte : noise) byte = static_cast<char>(random());
    std::filesystem::create_directories(storePath().parent_path());
    std::ofstream(storePath(), std::ios::binary) << noise;
    // The commands run one after another on the same file, and the bytes are compared once at the
    // end, so a change by any of them is caught. The write matters most: it must not replace a
    // file it cannot read with a new store.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"read", "key"}, {"write", "key", "--int", "1"}, {"delete", "key"}}) {
        SCOPED_TRACE(args.front());
        const auto result = defaults(args);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err.find(storePath().string()), std::string::npos) << result.err;
    }
    EXPECT_EQ(slurp(storePath()), noise);
}

// The value is read whole first; any failure to read it stores nothing and keeps the stored value.
TEST_F(DefaultsTool, AWriteThatCannotReadItsInputFailsAndKeepsTheStoredValue) {
    ASSERT_EQ(defaults({"write", "key", "--string", "kept"}).status, 0);
    const auto kept = defaults({"read", "key"}).out;
    ASSERT_NE(kept.find("kept"), std::string::npos);
    // One byte over the limit, the smallest file that has to be refused for its size.
    const auto tooLong = writeScratch("too-long", std::string(foundation::UserDefaults::maximumValueSize + 1, 'x'));
    // In the scripts $2 is the scratch folder and $3 the file that is too long. /dev/zero has no
    // end, so the tool can pass those cases only by stopping at its limit instead of reading to
    // the end. The printf case makes the lone byte 0xE9, which is not UTF-8; its script contains a
    // parenthesis followed by a quote, hence the raw string's own delimiter.
    const struct {
        const char* script;
        const char* cause;
    } cases[] = {
        {R"("$1" write key --data-file "$2")", "is a folder"},
        {R"("$1" write key --data-file - < "$2")", "is a folder"},
        {R"("$1" write key --data-file - <&-)", "standard input is closed"},
        {R"("$1" write key --data-file "$2/no-such-file")", "does not exist"},
        {R"("$1" write key --data-file - < /dev/zero)", "larger than"},
        {R"("$1" write key --data-file /dev/zero)", "larger than"},
        {R"("$1" write key --data-file "$3")", "larger than"},
        {R"sh("$1" write key --string "$(printf 'caf\351')")sh", "UTF-8"},
        // A FIFO nobody writes to: refused after a while, not waited on for ever, not read as empty.
        {R"(f="$2/fifo"; rm -f "$f"; mkfifo "$f" && "$1" write key --data-file "$f")", "nothing was written"},
    };
    for (const auto& [script, cause] : cases) {
        SCOPED_TRACE(script);
        const auto result = shell(script, {scratch.string(), tooLong.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(cause), std::string::npos) << result.err;
        // Read again after each failure, so the case that damaged the value is the one reported.
        EXPECT_EQ(defaults({"read", "key"}).out, kept);
    }
    // A FIFO whose writer comes is read.
    const auto fromFIFO = shell(R"(f="$2/fifo"; rm -f "$f"; mkfifo "$f" || exit 9; { sleep 0.2; printf abc > "$f"; } & "$1" write key --data-file "$f")",
                                {scratch.string()});
    // The writer opens the FIFO about 0.2 seconds late, so the tool has to wait for it. The tool
    // runs in the foreground, which makes its status the script's status; 9 would mean that the
    // FIFO could not be made.
    ASSERT_EQ(fromFIFO.status, 0) << fromFIFO.err;
    EXPECT_EQ(foundation::decodeXMLPropertyList(defaults({"read", "key"}).out), PropertyList(PropertyList::Data{'a', 'b', 'c'}));
    // Standard input at its end at once is an empty blob, as an empty file is.
    const auto empty = shell(R"("$1" write key --data-file - < /dev/null)");
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(foundation::decodeXMLPropertyList(defaults({"read", "key"}).out), PropertyList(PropertyList::Data{}));
}

TEST_F(DefaultsTool, OutputThatIsLostIsAFailure) {
    // The read below needs a value to print; without one it would fail for another reason.
    ASSERT_EQ(defaults({"write", "key", "--int", "1"}).status, 0);
    // Writes to /dev/full fail as on a full disk. Buffered output may show this only when it is
    // flushed, so the tool has to check the flush as well as the printing.
    for (const char* script : {R"("$1" read key > /dev/full)", R"("$1" path > /dev/full)", R"("$1" --help > /dev/full)"}) {
        SCOPED_TRACE(script);
        const auto result = shell(script);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("cannot write standard output"), std::string::npos) << result.err;
    }
}

TEST_F(DefaultsTool, ReadingAndDeletingFromNoStoreMakeNothing) {
    const auto read = defaults({"read", "key"});
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.err.find("no value under 'key'"), std::string::npos) << read.err;
    EXPECT_NE(read.err.find("no store"), std::string::npos) << read.err;
    EXPECT_EQ(defaults({"delete", "key"}).status, 0);
    // Not even the group's folder may appear.
    EXPECT_TRUE(dataFiles().empty());
}

TEST_F(DefaultsTool, AStoreInAReadOnlyFolderIsRead) {
    ASSERT_EQ(defaults({"write", "key", "--string", "value"}).status, 0);
    std::filesystem::permissions(storePath(), std::filesystem::perms::owner_read);
    // Read and search permission let the store be found and opened, but no file can be created
    // beside it, so reading must manage without new SQLite side files.
    std::filesystem::permissions(storePath().parent_path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const auto before = dataFiles();
    const auto read = defaults({"read", "key"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(foundation::decodeXMLPropertyList(read.out), PropertyList("value"));
    EXPECT_EQ(dataFiles(), before);
}

// A few hundred bytes of arrays that each hold the same child twice, 30 levels deep: refused at once by
// the tool, and the Now widget shows the empty snapshot.
TEST_F(DefaultsTool, AValueThatWouldExpandIsRefusedAndTheWidgetShowsTheEmptySnapshot) {
    // An ordinary write creates the store first, so that the raw bytes can then be put under the
    // same key.
    ASSERT_EQ(defaults({"write", "nesk.widget.now", "--string", "placeholder"}).status, 0);
    // Two references per level over 30 levels come to 2^30, over a thousand million values, if
    // they are followed one by one.
    ASSERT_TRUE(stored_bytes::storeRawValue(storePath(), "nesk.widget.now", stored_bytes::expandingArrays(30)));
    const auto before = dataFiles();

    const auto read = defaults({"read", "nesk.widget.now"});
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.err.find("expands"), std::string::npos) << read.err;
    EXPECT_EQ(read.out, "");

    // The widget host inherits the same data folder and so meets the same bad value. It must still
    // exit with 0 and give a timeline.
    const auto timeline = run({NESK_WIDGET_HOST, "timeline", "com.brolt.nesk.widget.now", "--json"}, scratch);
    ASSERT_EQ(timeline.status, 0) << timeline.err;
    const auto printed = nlohmann::json::parse(timeline.out);
    const auto& snapshot = printed.at("entries").at(0).at("content").at("snapshot");
    EXPECT_EQ(snapshot.at("count"), 0);
    EXPECT_TRUE(snapshot.at("rows").empty());
    // Neither program may repair or remove the value it refused.
    EXPECT_EQ(dataFiles(), before);
}

TEST_F(DefaultsTool, MessagesNameTheRealCause) {
    const struct {
        const char* name;
        // An ASSERT inside one of these functions ends only that function, not the test.
        std::function<void(const std::filesystem::path&)> make;  // given the store's path
        std::vector<std::string> args;
        const char* cause;
    } cases[] = {
        {"another program's database",
         [](const auto& path) {
             std::filesystem::create_directories(path.parent_path());
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
             // A sound SQLite database with a foreign table: the message must say that it is no
             // store, not that it is damaged.
             EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes (body TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(db);
         },
         {"read", "key"},
         "is not a store"},
        {"a store linked from elsewhere",
         [this](const auto& path) {
             ASSERT_EQ(defaults({"write", "key", "--int", "1"}).status, 0);
             // The link's target is a good store, so the link itself is the only reason left to
             // refuse the write.
             std::filesystem::rename(path, scratch / "moved.sqlite");
             std::filesystem::create_symlink(scratch / "moved.sqlite", path);
         },
         {"write", "key", "--int", "2"},
         "symbolic link"},
        {"a damaged store",
         [this](const auto& path) {
             ASSERT_EQ(defaults({"write", "key", "--int", "1"}).status, 0);
             std::string bytes = slurp(path);
             // Makes sure the bytes to be overwritten exist; the loop would otherwise run past the
             // end of the string.
             ASSERT_GT(bytes.size(), 4096u + 64u);
             // Offset 4096 is past the file's header, which stays whole, so the file still looks
             // like a database and the damage shows only when the table is read.
             for (std::size_t i = 4096; i < 4096 + 64; ++i) bytes[i] = '\xFF';  // the table's first page
             std::ofstream(path, std::ios::binary) << bytes;
         },
         {"read", "key"},
         "damaged"},
    };
    for (const auto& [name, make, args, cause] : cases) {
        SCOPED_TRACE(name);
        // Each case starts without a store, so nothing made by the one before can change its
        // cause.
        std::filesystem::remove_all(home / "app-groups");
        make(storePath());
        // Taken after the setup, so only what the command under test does can make a difference.
        const auto before = dataFiles();
        const auto result = defaults(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(cause), std::string::npos) << result.err;
        EXPECT_EQ(dataFiles(), before);
    }
}

// XML 1.0 cannot carry most control characters at all; such a text is refused with a clear message, and
// what is printed is XML that other readers accept.
TEST_F(DefaultsTool, ReadPrintsOnlyXMLOthersAccept) {
    // The write succeeds because the store can hold this character; only printing it as XML is
    // impossible.
    ASSERT_EQ(defaults({"write", "control", "--string", "bell\x07"}).status, 0);
    const auto refused = defaults({"read", "control"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("XML 1.0 cannot carry"), std::string::npos) << refused.err;
    // Nothing may be printed before the refusal, or a reader would get half a document.
    EXPECT_EQ(refused.out, "");

    // Tab and newline are control characters that XML does allow, while the angle brackets and the
    // ampersand have to be escaped.
    const std::string text = "tab\tline\n<markup> & \xC3\xA9";
    ASSERT_EQ(defaults({"write", "text", "--string", text}).status, 0);
    const auto read = defaults({"read", "text"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(foundation::decodeXMLPropertyList(read.out), PropertyList(text));
    if (!hasProgram("plistutil")) GTEST_SKIP() << "plistutil is not installed";
    const auto printed = writeScratch("printed.xml", read.out);
    const auto converted = run({"plistutil", "-i", printed.string(), "-o", (scratch / "again.bplist").string(), "-f", "bin"}, scratch);
    EXPECT_EQ(converted.status, 0) << converted.err;
}

TEST_F(DefaultsTool, ARelativeDataHomeIsIgnoredWithAWarning) {
    // The fallback is taken from HOME, so HOME is set to the test's folder too; otherwise the
    // expected path would depend on the user running the test.
    const auto result = shell(R"(XDG_DATA_HOME=relative/data HOME="$2" exec "$1" path)", {home.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, (home / ".local" / "share" / "app-groups" / NESK_APP_GROUP / "defaults.sqlite").string() + "\n");
    // The warning goes to standard error, so a script that captures the path from standard output
    // gets the path alone.
    EXPECT_NE(result.err.find("warning: XDG_DATA_HOME 'relative/data' is not an absolute path"), std::string::npos) << result.err;
}

TEST_F(DefaultsTool, HelpDescribesTheCommands) {
    const auto help = defaults({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"read", "write", "delete", "path", "--suite", "XDG_DATA_HOME"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

}  // namespace
