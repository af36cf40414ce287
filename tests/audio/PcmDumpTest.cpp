/*
 * Checks how the pcmdump functions turn buffers handed over by sound sources into one raw file per
 * source. A test calls Start with a path prefix, feeds buffers through Append, and calls Stop,
 * which ends the recording and returns what was written for the sources. Time comes from a global
 * fake clock in milliseconds that moves only when a test adds to it, so expected silence can be
 * worked out to the byte. Later tests swap the output file for a full device, a missing directory
 * or a pipe to see how failures and a stalled writer are reported.
 */
#include "audio/PcmDump.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::LogCapture;
using testsupport::TempDir;

// A global because SetClock takes a plain function, which cannot carry state; atomic so that
// FakeNow may be called from the sound threads too.
std::atomic<std::uint64_t> g_now{100000};

std::uint64_t FakeNow() {
    return g_now.load();
}

// Every test runs on the injected clock and leaves the steady clock behind it.
class PcmDump : public ::testing::Test {
  protected:
    void SetUp() override {
        g_now = 100000;
        pcmdump::SetClock(&FakeNow);
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body before its own Stop, so a recording may still be
        // running here. It is ended before the clock is taken away and before dir_ is destroyed,
        // which happens after TearDown.
        if (pcmdump::IsRecording())
            pcmdump::Stop();
        pcmdump::SetClock(nullptr);
    }
    std::string Base() const { return (dir_ / "rec").string(); }
    // A file that cannot be opened reads as an empty vector, so callers compare the size before
    // they index into the result.
    std::vector<std::uint8_t> Read(const std::string& source) const {
        std::ifstream in(Base() + "." + source + ".pcm", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    TempDir dir_{"quill-pcm"};
};

// Consecutive bytes differ by 3 modulo 256, so the pattern repeats only after 256 bytes and a
// small shift in the file shows up. Seed 1 gives 2, 5, 8 and so on.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(seed + i * 3 + 1);
    return v;
}

void Append(const char* source, int rate, int channels, const std::vector<std::uint8_t>& bytes) {
    pcmdump::Append(source, rate, channels, bytes.data(), static_cast<int>(bytes.size()));
}

// Checks the half-open range [from, to). `to` must not exceed v.size(), which is why the tests
// assert the file size first.
bool AllZero(const std::vector<std::uint8_t>& v, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (v[i] != 0)
            return false;
    return true;
}

TEST_F(PcmDump, ALateSourceStartsWithSilenceUpToTheClock) {
    pcmdump::Start(Base());
    g_now += 2000;
    const auto buffer = Bytes(4096, 7);
    Append("adlib_music", 44100, 2, buffer);
    const auto streams = pcmdump::Stop();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].path, Base() + ".adlib_music.pcm");
    EXPECT_EQ(streams[0].rate, 44100);
    EXPECT_EQ(streams[0].channels, 2);
    // 2000 ms at 44100 frames a second, 2 channels and 2 bytes a sample make 352800 bytes of
    // silence before the buffer.
    EXPECT_EQ(streams[0].bytesWritten, 352800 + 4096);
    EXPECT_FALSE(streams[0].failed);
    EXPECT_EQ(streams[0].file, nullptr);
    const auto file = Read("adlib_music");
    ASSERT_EQ(file.size(), 352800u + 4096u);
    EXPECT_TRUE(AllZero(file, 0, 352800));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), file.begin() + 352800));
}

TEST_F(PcmDump, GapsOverTheSlackAreFilledAndShortOnesAreNot) {
    // 1000 Hz mono: the clock asks for 2 bytes a millisecond, the slack is 400 bytes.
    pcmdump::Start(Base());
    const auto chunk = Bytes(200, 1);
    Append("engine", 1000, 1, chunk); // t = 0
    g_now += 100;
    Append("engine", 1000, 1, chunk); // written 400
    g_now += 250;                     // paused 150 ms past the data: within the slack
    Append("engine", 1000, 1, chunk);
    // At 350 ms the clock asks for 700 bytes and 400 are written. The lag of 300 is under the
    // slack, so the third chunk follows directly: 400 + 200.
    EXPECT_EQ(pcmdump::Stop().at(0).bytesWritten, 600);

    pcmdump::Start(Base());
    Append("engine", 1000, 1, chunk);
    g_now += 1100; // paused for a second: filled up to the clock, then the buffer
    Append("engine", 1000, 1, chunk);
    const auto streams = pcmdump::Stop();
    ASSERT_EQ(streams.size(), 1u);
    // At 1100 ms the clock asks for 2200 bytes and 200 are written, so 2000 zero bytes go in
    // before the second chunk. The file size below also shows that this recording replaced the
    // earlier one of the same name.
    EXPECT_EQ(streams[0].bytesWritten, 2200 + 200);
    const auto file = Read("engine");
    ASSERT_EQ(file.size(), 2400u);
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), file.begin()));
    EXPECT_TRUE(AllZero(file, 200, 2200));
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), file.begin() + 2200));
}

TEST_F(PcmDump, NothingHandedOverMeansNoFiles) {
    pcmdump::Start(Base());
    EXPECT_TRUE(pcmdump::Stop().empty()) << "no buffer at all";

    pcmdump::Start(Base());
    const auto buffer = Bytes(64, 3);
    pcmdump::Append("samples", 22050, 2, buffer.data(), 0);
    pcmdump::Append("samples", 22050, 2, buffer.data(), -4);
    EXPECT_TRUE(pcmdump::Stop().empty()) << "empty buffers open no file";
    EXPECT_FALSE(std::filesystem::exists(Base() + ".samples.pcm"));

    Append("samples", 22050, 2, buffer); // not recording
    EXPECT_FALSE(std::filesystem::exists(Base() + ".samples.pcm"));
}

TEST_F(PcmDump, ASecondRecordingStartsAfresh) {
    pcmdump::Start(Base());
    Append("pc_speaker", 1000, 1, Bytes(100, 1));
    Append("c64_sfx", 1000, 1, Bytes(100, 1));
    // Had the old start time been kept, these 5 seconds would put 40000 bytes of silence (2000 Hz,
    // 2 channels, 2 bytes) before the 8 bytes of the next recording.
    g_now += 5000;
    pcmdump::Stop();

    pcmdump::Start(Base() + "2");
    Append("pc_speaker", 2000, 2, Bytes(8, 9));
    const auto streams = pcmdump::Stop();
    ASSERT_EQ(streams.size(), 1u) << "the first recording's sources are gone";
    EXPECT_EQ(streams[0].path, Base() + "2.pc_speaker.pcm");
    EXPECT_EQ(streams[0].rate, 2000);
    EXPECT_EQ(streams[0].channels, 2);
    EXPECT_EQ(streams[0].bytesWritten, 8) << "the start time was renewed: no silence";
}

TEST_F(PcmDump, StreamsAreListedInNameOrderWithTheirFirstFormat) {
    pcmdump::Start(Base());
    Append("samples", 22050, 2, Bytes(40, 1));
    Append("adlib_engine", 49716, 1, Bytes(20, 1));
    Append("adlib_engine", 22050, 2, Bytes(20, 1)); // later formats do not change the file
    // A name the recorder does not know gets no stream, hence two entries below and not three.
    Append("no_such_source", 22050, 2, Bytes(20, 1));
    const auto streams = pcmdump::Stop();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].path, Base() + ".adlib_engine.pcm");
    EXPECT_EQ(streams[0].rate, 49716);
    EXPECT_EQ(streams[0].channels, 1);
    EXPECT_EQ(streams[0].bytesWritten, 40);
    EXPECT_EQ(streams[1].path, Base() + ".samples.pcm");
}

TEST_F(PcmDump, AFullDiskIsReportedNotCounted) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Opening the link succeeds, but writes to the device fail for lack of space. The stream is
    // therefore still listed, marked as failed, unlike a file that could not be opened.
    std::filesystem::create_symlink("/dev/full", Base() + ".engine.pcm");
    LogCapture log;
    pcmdump::Start(Base());
    for (int i = 0; i < 5; ++i)
        Append("engine", 22050, 2, Bytes(4096, 2));
    const auto streams = pcmdump::Stop();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0].failed);
    EXPECT_EQ(streams[0].bytesWritten, 0);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "writing " + Base() + ".engine.pcm failed"), 1);
}

TEST_F(PcmDump, AnUnopenableFileWarnsOnceAndIsLeftOut) {
    LogCapture log;
    pcmdump::Start((dir_ / "missing" / "rec").string());
    for (int i = 0; i < 5; ++i)
        Append("c64_music", 44100, 2, Bytes(512, 2));
    EXPECT_TRUE(pcmdump::Stop().empty());
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "cannot open"), 1);
}

TEST_F(PcmDump, ABlockedWriterNeverHoldsUpTheSoundThreads) {
    // Opening a pipe without a reader blocks the writer thread until the test reads it.
    const std::string pipe = Base() + ".amiga_music.pcm";
    // The pipe has to exist before the first Append, or the writer would create an ordinary file
    // at this path and never block.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    LogCapture log;
    pcmdump::Start(Base());
    const auto buffer = Bytes(16384, 4);
    // 1.6 MB: more than the writer's buffer holds. An Append that waited for the writer would
    // never return here, as the pipe gets its reader only below; one that drops counts it.
    for (int i = 0; i < 100; ++i)
        Append("amiga_music", 44100, 2, buffer);

    std::atomic<std::size_t> read{0};
    std::thread reader([&] {
        const int fd = open(pipe.c_str(), O_RDONLY);
        char sink[65536];
        ssize_t n;
        // The `::` is needed because the local counter `read` hides the system call.
        while ((n = ::read(fd, sink, sizeof sink)) > 0)
            read += static_cast<std::size_t>(n);
        close(fd);
    });
    // The reader must already be running, since the writer cannot finish without it. The join
    // comes after Stop because the reader sees the end of the pipe only once the writing side is
    // closed.
    const auto streams = pcmdump::Stop();
    reader.join();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_GT(streams[0].droppedBuffers, 0);
    EXPECT_LT(streams[0].droppedBuffers, 100);
    EXPECT_EQ(static_cast<std::int64_t>(read.load()), streams[0].bytesWritten);
    // Buffers are dropped whole, and the clock stands still, so no silence is added. With 40
    // dropped, 60 * 16384 = 983040 bytes would arrive.
    EXPECT_EQ(streams[0].bytesWritten, (100 - streams[0].droppedBuffers) * 16384);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "buffers dropped"), 1);
}

TEST_F(PcmDump, EightSoundThreadsWriteWhatOneThreadWrites) {
    const char* sources[] = {"samples",   "engine",         "amiga_music", "adlib_engine",
                             "adlib_sfx", "pc_speaker_sfx", "c64_music",   "c64_engine"};
    // Both runs write to the same paths, so the files are read back before the next run overwrites
    // them. The clock is reset and stays put, which keeps thread timing from adding silence, and
    // the threads are joined before Stop so that no Append comes too late. The seed depends on
    // source and buffer number, so mixed-up or reordered buffers change the bytes.
    auto run = [&](bool threaded) {
        g_now = 100000;
        pcmdump::Start(Base());
        auto feed = [&](int s) {
            for (int i = 0; i < 200; ++i)
                Append(sources[s], 22050, 2, Bytes(1024, static_cast<std::uint8_t>(s * 31 + i)));
        };
        std::vector<std::thread> threads;
        for (int s = 0; s < 8; ++s) {
            if (threaded)
                threads.emplace_back(feed, s);
            else
                feed(s);
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(pcmdump::Stop().size(), 8u);
        std::vector<std::vector<std::uint8_t>> files;
        for (const char* source : sources)
            files.push_back(Read(source));
        return files;
    };
    const auto single = run(false);
    const auto eight = run(true);
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(sources[s]);
        EXPECT_EQ(single[s].size(), 200u * 1024u);
        EXPECT_TRUE(single[s] == eight[s]);
    }
}

} // namespace
