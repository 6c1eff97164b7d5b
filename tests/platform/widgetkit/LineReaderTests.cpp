// Reading the wire's lines with deadlines: what has already come is read before a wait times out, and a
// writer that never stops cannot hold the reader past its deadline.

#include "widgetkit/LineReader.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using widgetkit::LineReader;
using namespace std::chrono_literals;

namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read = fds[0], write = fds[1];
    }
    ~Pipe() {
        ::close(read);
        if (write >= 0) ::close(write);
    }
    void put(std::string_view text) const { ASSERT_EQ(::write(write, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
};

}  // namespace

TEST(LineReader, ReadsWhatHasComeBeforeAWaitTimesOut) {
    Pipe pipe;
    pipe.put("first\nsec");
    LineReader reader(pipe.read, 100);
    // Even with no time at all to wait, a line already in the pipe is read.
    auto result = reader.next(0ms);
    EXPECT_EQ(result.status, LineReader::Status::line);
    EXPECT_EQ(result.line, "first");
    EXPECT_EQ(reader.next(0ms).status, LineReader::Status::timedOut);
    EXPECT_EQ(reader.next(1ms).status, LineReader::Status::timedOut);
    // The part of a line that came before the timeout is kept.
    pipe.put("ond\n");
    result = reader.next(0ms);
    EXPECT_EQ(result.status, LineReader::Status::line);
    EXPECT_EQ(result.line, "second");
    ::close(pipe.write), pipe.write = -1;
    EXPECT_EQ(reader.next(0ms).status, LineReader::Status::endOfFile);
}

TEST(LineReader, TakesLinesWholeHoweverTheReadsCutThem) {
    // A line far longer than one read, then short lines that arrive together, then a last line without
    // its newline; the long one passes through a full pipe, so it is read in many pieces.
    Pipe pipe;
    std::string longLine(200000, 'x');
    for (std::size_t i = 0; i < longLine.size(); i += 997) longLine[i] = static_cast<char>('a' + i % 26);
    std::thread writer([&] {
        pipe.put(longLine + "\n");
        pipe.put("a\n\nb\nlast");
        ::close(pipe.write);
    });
    LineReader reader(pipe.read, longLine.size());
    for (const std::string& expected : {longLine, std::string("a"), std::string(), std::string("b")}) {
        const auto result = reader.next(5s);
        ASSERT_EQ(result.status, LineReader::Status::line);
        EXPECT_EQ(result.line, expected);
    }
    EXPECT_EQ(reader.next(5s).status, LineReader::Status::endOfFile);
    EXPECT_EQ(reader.takeUnterminated(), "last");
    writer.join();
    pipe.write = -1;
}

TEST(LineReader, AWriterThatNeverStopsCannotHoldItPastItsDeadline) {
    Pipe pipe;
    std::atomic<bool> stop{false}, stopped{false};
    std::thread writer([&] {
        const std::string chunk(4096, 'x');  // never a newline
        while (!stop) (void)::write(pipe.write, chunk.data(), chunk.size());
        stopped = true;
    });
    LineReader reader(pipe.read, 100);
    EXPECT_EQ(reader.next(20ms).status, LineReader::Status::overlong);
    // The rest of the overlong line is dropped as it comes, however fast it comes, until the deadline.
    EXPECT_EQ(reader.next(20ms).status, LineReader::Status::timedOut);
    // The writer may be blocked on a full pipe: drain it until the writer has seen that it must stop.
    stop = true;
    ASSERT_EQ(::fcntl(pipe.read, F_SETFL, O_NONBLOCK), 0);
    char drained[65536];
    while (!stopped) (void)::read(pipe.read, drained, sizeof drained);
    writer.join();
}
