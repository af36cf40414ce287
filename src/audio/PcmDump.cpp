/*
 * Producers hand PCM buffers to Append, which copies each with a small header into its source's
 * ring, and one writer thread empties the rings into files. Each ring is a byte queue between two
 * running counters: Append moves the head under the source's own lock, the writer moves the tail,
 * and neither waits for the other. Start resets every source, launches the writer and only then
 * lets Append in. Stop goes the other way round: it shuts Append out, lets the writer drain what
 * is left, joins it and closes the files.
 */
#include "audio/PcmDump.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace pcmdump {
namespace {

// In name order, which is the order Stop lists the files in.
constexpr std::array<const char*, 11> kSources = {
    "adlib_engine", "adlib_music", "adlib_sfx",  "amiga_music",    "c64_engine", "c64_music",
    "c64_sfx",      "engine",      "pc_speaker", "pc_speaker_sfx", "samples"};

// Room for several seconds of the busiest source; a writer that falls further behind loses
// buffers rather than holding up sound.
constexpr std::size_t kRingBytes = std::size_t{1} << 20;

// Precedes the samples of each chunk in the ring, copied as raw bytes. The last field brings it to
// 24 bytes, a multiple of its 8-byte alignment.
struct ChunkHeader {
    std::uint64_t timeMs;
    std::int32_t rate;
    std::int32_t channels;
    std::int32_t bytes;
    std::int32_t unused;
};

// Not recursive: a thread that locks it twice spins forever. Waiters burn CPU, so it suits short
// holds such as one buffer copy.
class SpinLock {
  public:
    void lock() {
        while (flag_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { flag_.clear(std::memory_order_release); }

  private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

struct Source {
    // Producers copy in under `lock`; the writer alone moves `tail`.
    SpinLock lock;
    std::vector<std::uint8_t> ring;
    // Bytes put in since Start, not an offset: head minus tail is the fill level, so a full ring
    // and an empty one stay distinct.
    std::atomic<std::uint64_t> head{0};
    std::atomic<std::uint64_t> tail{0};
    std::atomic<std::int64_t> dropped{0};
    // Writer side.
    Stream stream;
    // Stays true after a failed write has closed the file, so Stop still lists that file.
    bool hadFile = false;
    // Keeps WriteChunk from trying the open again at every later chunk.
    bool openFailed = false;
};

std::array<Source, kSources.size()> g_sources;
// Serialises Start and Stop. Append does not take it, so a Stop waiting for the writer does not
// hold up the audio callbacks.
SpinLock g_lock;
std::atomic<bool> g_enabled{false};
std::atomic<bool> g_writerStop{false};
std::atomic<Clock> g_clock{nullptr};
std::string g_basePath;
std::uint64_t g_startMs = 0;
std::thread g_writer;

Source* FindSource(std::string_view name) {
    for (std::size_t i = 0; i < kSources.size(); ++i)
        if (name == kSources[i])
            return &g_sources[i];
    return nullptr;
}

// Copies in two parts when the range crosses the ring's end: 24 bytes at 1048570 are 6 from the
// end and 18 from the start. The caller makes sure that n bytes are there.
void RingRead(const Source& source, std::uint64_t at, void* out, std::size_t n) {
    const std::size_t offset = static_cast<std::size_t>(at % kRingBytes);
    const std::size_t first = std::min(n, kRingBytes - offset);
    std::memcpy(out, source.ring.data() + offset, first);
    std::memcpy(static_cast<std::uint8_t*>(out) + first, source.ring.data(), n - first);
}

void RingWrite(Source& source, std::uint64_t at, const void* in, std::size_t n) {
    const std::size_t offset = static_cast<std::size_t>(at % kRingBytes);
    const std::size_t first = std::min(n, kRingBytes - offset);
    std::memcpy(source.ring.data() + offset, in, first);
    std::memcpy(source.ring.data(), static_cast<const std::uint8_t*>(in) + first, n - first);
}

// Writes n bytes, counting only what reached the file; a short write closes the file and
// marks the stream failed.
bool WriteAll(Stream& stream, const void* data, std::size_t n) {
    if (n == 0)
        return true;
    // Cleared first because fwrite need not set errno, and a stale value would name the wrong
    // cause in the log.
    errno = 0;
    const std::size_t done = std::fwrite(data, 1, n, stream.file);
    stream.bytesWritten += static_cast<std::int64_t>(done);
    if (done == n)
        return true;
    const int error = errno;
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "pcmdump: writing %s failed: %s", stream.path.c_str(),
                error ? std::strerror(error) : "short write");
    std::fclose(stream.file);
    stream.file = nullptr;
    stream.failed = true;
    return false;
}

void WriteChunk(Source& source, const char* name, const ChunkHeader& header, const std::uint8_t* data) {
    Stream& stream = source.stream;
    if (source.openFailed || stream.failed)
        return;
    // The file is created at the first chunk, so a source that stays silent leaves none. That
    // chunk's rate and channel count then govern the silence arithmetic below.
    if (!source.hadFile) {
        stream.path = g_basePath + "." + name + ".pcm";
        stream.file = std::fopen(stream.path.c_str(), "wb");
        if (!stream.file) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "pcmdump: cannot open %s: %s", stream.path.c_str(),
                        std::strerror(errno));
            source.openFailed = true;
            return;
        }
        // Unbuffered, so a failed write is seen at the chunk that failed.
        std::setvbuf(stream.file, nullptr, _IONBF, 0);
        source.hadFile = true;
        stream.rate = header.rate;
        stream.channels = header.channels;
    }
    const std::int64_t frameBytes = std::int64_t{stream.channels} * 2;
    const std::int64_t elapsed = static_cast<std::int64_t>(header.timeMs - g_startMs);
    // Divides down to whole frames before turning them into bytes, so silence ends on a frame
    // boundary. At 44100 Hz stereo, 1000 ms expects 176400 bytes and the slack is 35280; with
    // 100000 written, 76400 zero bytes go in before the chunk.
    const std::int64_t expected = (elapsed * stream.rate / 1000) * frameBytes;
    const std::int64_t slack = (stream.rate / 5) * frameBytes;
    if (stream.bytesWritten + slack < expected) {
        static const std::array<std::uint8_t, 4096> zeros{};
        while (stream.bytesWritten < expected) {
            const std::size_t piece = static_cast<std::size_t>(
                std::min<std::int64_t>(expected - stream.bytesWritten, zeros.size()));
            if (!WriteAll(stream, zeros.data(), piece))
                return;
        }
    }
    WriteAll(stream, data, static_cast<std::size_t>(header.bytes));
}

// Tells whether it moved anything. The head is read once per source, so a busy producer cannot
// keep the pass from reaching the other sources.
bool Drain(std::vector<std::uint8_t>& scratch) {
    bool any = false;
    for (std::size_t i = 0; i < kSources.size(); ++i) {
        Source& source = g_sources[i];
        std::uint64_t tail = source.tail.load(std::memory_order_relaxed);
        const std::uint64_t head = source.head.load(std::memory_order_acquire);
        while (tail < head) {
            ChunkHeader header;
            RingRead(source, tail, &header, sizeof header);
            scratch.resize(static_cast<std::size_t>(header.bytes));
            RingRead(source, tail + sizeof header, scratch.data(), scratch.size());
            tail += sizeof header + scratch.size();
            // The chunk is already in scratch, so its room is given back before the slow disk
            // write.
            source.tail.store(tail, std::memory_order_release);
            WriteChunk(source, kSources[i], header, scratch.data());
            any = true;
        }
    }
    return any;
}

void WriterLoop() {
    std::vector<std::uint8_t> scratch;
    for (;;) {
        // Read before draining: once the flag is seen, one more full pass runs and picks up
        // whatever was appended before Stop set it.
        const bool stopping = g_writerStop.load(std::memory_order_acquire);
        const bool any = Drain(scratch);
        if (stopping)
            return;
        if (!any)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

std::uint64_t NowMs() {
    if (Clock clock = g_clock.load(std::memory_order_relaxed))
        return clock();
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Change it only between recordings, since chunk times are measured against the start time taken
// from the clock in use at Start.
void SetClock(Clock clock) {
    g_clock.store(clock, std::memory_order_relaxed);
}

void Lock() {
    g_lock.lock();
}

void Unlock() {
    g_lock.unlock();
}

bool IsRecording() {
    return g_enabled.load(std::memory_order_relaxed);
}

void Start(const std::string& basePath) {
    Lock();
    if (g_enabled.load(std::memory_order_relaxed)) {
        Unlock();
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "pcmdump::Start - a recording is already running");
        return;
    }
    g_basePath = basePath;
    g_startMs = NowMs();
    for (Source& source : g_sources) {
        if (source.ring.size() != kRingBytes)
            source.ring.assign(kRingBytes, 0);
        source.head.store(0, std::memory_order_relaxed);
        source.tail.store(0, std::memory_order_relaxed);
        source.dropped.store(0, std::memory_order_relaxed);
        source.stream = Stream{};
        source.hadFile = false;
        source.openFailed = false;
    }
    g_writerStop.store(false, std::memory_order_relaxed);
    g_writer = std::thread(WriterLoop);
    // Set last, with release: an Append that sees it also sees the sized rings and zeroed
    // counters.
    g_enabled.store(true, std::memory_order_release);
    Unlock();
}

std::vector<Stream> Stop() {
    Lock();
    std::vector<Stream> result;
    if (!g_enabled.load(std::memory_order_relaxed)) {
        Unlock();
        return result;
    }
    g_enabled.store(false, std::memory_order_release);
    // Wait out any Append still copying, so the writer sees everything handed over.
    for (Source& source : g_sources) {
        source.lock.lock();
        source.lock.unlock();
    }
    g_writerStop.store(true, std::memory_order_release);
    // The writer never takes the recording lock, so joining while holding it cannot deadlock.
    g_writer.join();
    for (std::size_t i = 0; i < kSources.size(); ++i) {
        Source& source = g_sources[i];
        Stream& stream = source.stream;
        if (stream.file) {
            if (std::fclose(stream.file) != 0 && !stream.failed) {
                SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "pcmdump: writing %s failed: %s",
                            stream.path.c_str(), std::strerror(errno));
                stream.failed = true;
            }
            stream.file = nullptr;
        }
        stream.droppedBuffers = source.dropped.load(std::memory_order_relaxed);
        if (stream.droppedBuffers > 0)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                        "pcmdump::Stop - %s: %lld buffers dropped while the writer was behind", kSources[i],
                        static_cast<long long>(stream.droppedBuffers));
        if (source.hadFile)
            result.push_back(stream);
        source.stream = Stream{};
        source.hadFile = false;
    }
    Unlock();
    return result;
}

void Append(std::string_view name, int rate, int channels, const void* data, int bytes) {
    if (!g_enabled.load(std::memory_order_acquire) || bytes <= 0 || !data)
        return;
    Source* source = FindSource(name);
    if (!source)
        return;
    // Stamped on arrival, so neither a wait for the lock nor a slow writer counts as silence.
    const std::uint64_t now = NowMs();
    source->lock.lock();
    // Checked again under the lock: Stop clears the flag and then passes through each source's
    // lock, so a copy either finishes before that or does not begin.
    if (g_enabled.load(std::memory_order_acquire)) {
        const std::uint64_t head = source->head.load(std::memory_order_relaxed);
        const std::uint64_t tail = source->tail.load(std::memory_order_acquire);
        const std::uint64_t need = sizeof(ChunkHeader) + static_cast<std::uint64_t>(bytes);
        // A buffer goes in whole or not at all. One of 4096 bytes needs 4120 with its header, so
        // 4116 free bytes drop it.
        if (kRingBytes - (head - tail) < need) {
            source->dropped.fetch_add(1, std::memory_order_relaxed);
        } else {
            const ChunkHeader header{now, rate, channels, bytes, 0};
            RingWrite(*source, head, &header, sizeof header);
            RingWrite(*source, head + sizeof header, data, static_cast<std::size_t>(bytes));
            // Published only after header and samples are both in place, so the writer never reads
            // half a chunk.
            source->head.store(head + need, std::memory_order_release);
        }
    }
    source->lock.unlock();
}

} // namespace pcmdump
