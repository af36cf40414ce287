/*
 * Drives screen recording end to end: frames drawn on a software canvas go through the recorder
 * into an ffmpeg child process, and the tests check the arguments, byte counts, output files, log
 * lines and toast that result. Most of these tests put a shell script in place of ffmpeg and read
 * back what it logged, while the last one encodes with the real program and probes the video. A
 * toggle only files a request to start, which the next UpdateRecording carries out, whereas a
 * toggle during a recording stops it at once. Working folder, environment, track hook and toast
 * belong to the whole process, so the fixture sets them up and resets them around each test.
 * Separate tests cover frame subsampling, toast timing and render target size.
 */
#include "app/Recording.h"

#include "app/FfmpegProcess.h"
#include "app/PlayClock.h"
#include "app/Toast.h"
#include "gfx/AssetLookups.h"
#include "support/DrawFixtures.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

// Binary mode keeps raw frames byte for byte. A file that can't be opened gives an empty string,
// so a log that was not written shows up as a failed comparison.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The newline after the last argument adds no extra entry, while an empty argument would still
// count as an empty line.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void WriteExecutable(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and run.
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

// Stands in for ffmpeg: saves its arguments (one a line) and how many bytes it read from its
// standard input, creates the file named by its last argument and exits with the status of
// FAKE_FFMPEG_STATUS_<call> (else FAKE_FFMPEG_STATUS, else 0). With FAKE_FFMPEG_QUIT set it
// ends at once without reading anything; with FAKE_FFMPEG_KEEP_INPUT set it also keeps the
// bytes it read in call<n>.raw.
constexpr const char* kFakeFfmpeg = R"(#!/bin/sh
log="$FAKE_FFMPEG_LOG"
n=1
while [ -e "$log/call$n.args" ]; do n=$((n+1)); done
: > "$log/call$n.args"
for a in "$@"; do printf '%s\n' "$a" >> "$log/call$n.args"; done
if [ -n "$FAKE_FFMPEG_QUIT" ]; then exit 0; fi
if [ -n "$FAKE_FFMPEG_KEEP_INPUT" ]; then
  cat > "$log/call$n.raw"
  wc -c < "$log/call$n.raw" | tr -d ' ' > "$log/call$n.stdin"
else
  wc -c | tr -d ' ' > "$log/call$n.stdin"
fi
for last; do :; done
: > "$last"
eval "status=\${FAKE_FFMPEG_STATUS_$n:-\${FAKE_FFMPEG_STATUS:-0}}"
exit "$status"
)";

// Runs each test in a folder of its own with a PATH of its own; puts both back afterwards.
class RecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousDir_ = fs::current_path();
        // The recorder names its files relative to the current folder, so this makes them land in
        // `work`. The old folder has to be saved first.
        fs::current_path(work.path());
        const char* path = std::getenv("PATH");
        // getenv returns null when PATH is unset, and a std::string must not be built from null.
        previousPath_ = path ? path : "";
        fs::create_directories(bin / "");
        fs::create_directories(log / "");
        // The fake script finds its log folder through this variable, which it inherits from the
        // recorder's process.
        setenv("FAKE_FFMPEG_LOG", log.c_str(), 1);
        ResetToastForTesting();
    }
    void TearDown() override {
        // A test that stops early at a failed ASSERT can leave a recording running. It is ended
        // first, while the script's variables and the working folder are still in place.
        StopRecording();
        // An empty hook replaces the one a test installed, so its tracks don't turn up in the next
        // test.
        SetRecordedTracksForTesting({});
        ResetToastForTesting();
        for (const char* name : {"FAKE_FFMPEG_LOG", "FAKE_FFMPEG_STATUS", "FAKE_FFMPEG_STATUS_1",
                                 "FAKE_FFMPEG_STATUS_2", "FAKE_FFMPEG_QUIT", "FAKE_FFMPEG_KEEP_INPUT"})
            unsetenv(name);
        setenv("PATH", previousPath_.c_str(), 1);
        // Leaves the temporary folder before the TempDir members are destroyed, which happens
        // after TearDown.
        fs::current_path(previousDir_);
    }
    // Puts the script ahead of the inherited PATH instead of replacing it, because the script
    // itself needs `cat`, `wc` and `tr`. The script numbers its runs by the first free
    // call<n>.args, so in a recording call 1 is the encoder and call 2 the sound mix.
    void UseFakeFfmpeg() {
        WriteExecutable(bin / "ffmpeg", kFakeFfmpeg);
        setenv("PATH", (bin.string() + ":" + previousPath_).c_str(), 1);
    }
    // Starts, records `frames` frames and stops.
    void Record(SDL_Renderer* renderer, int frames) {
        // Nothing starts until the first UpdateRecording, which also captures a frame. That is why
        // `frames` updates give exactly `frames` frames.
        ToggleRecording();
        for (int i = 0; i < frames; ++i)
            UpdateRecording(renderer);
        // Stops within the call, so the tests can look at files, log and toast right after Record
        // returns.
        ToggleRecording();
    }

    TempDir work{"quill-rec"};
    // Kept apart from `work` so that the script and its logs don't mix with recordings. `bin` and
    // `log` are built from this member and must stay declared after it.
    TempDir tools{"quill-bin"};
    fs::path bin = tools.path() / "bin";
    fs::path log = tools.path() / "log";
    fs::path previousDir_;
    std::string previousPath_;
};

// Each case swaps the whole PATH and expects the first absolute entry that holds an executable
// regular file called ffmpeg.
TEST_F(RecordingTest, FfmpegIsTakenOnlyFromAbsolutePathEntries) {
    // A folder called ffmpeg and, below, a file without execute permission are both decoys the
    // search has to pass over.
    fs::create_directories(bin / "dir" / "ffmpeg");
    fs::create_directories(bin / "plain");
    std::ofstream(bin / "plain" / "ffmpeg") << "not executable";
    fs::create_directories(bin / "good");
    WriteExecutable(bin / "good" / "ffmpeg", "#!/bin/sh\n");
    // `work` is the current folder, so a search that followed empty, "." or relative entries would
    // find this file and fail the first cases. Its absolute path is accepted in the last case,
    // where it wins by coming first.
    WriteExecutable(work / "ffmpeg", "#!/bin/sh\n");
    const std::string good = (bin / "good" / "ffmpeg").string();
    // An empty `found` means no ffmpeg. The path "::.:" splits into three empty entries and one
    // ".", none of them absolute, and a trailing slash on an entry must not be doubled in the
    // result.
    struct Case {
        std::string path;
        std::string found;
    } cases[] = {
        {"", ""},
        {".", ""},
        {"::.:", ""},
        {"relative/bin:" + work.path().filename().string(), ""},
        {(bin / "dir").string() + ":" + (bin / "plain").string(), ""},
        {":.:" + (bin / "good").string(), good},
        {(bin / "good").string() + "/:" + work.path().string(), good},
        {work.path().string() + ":" + (bin / "good").string(), (work / "ffmpeg").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        setenv("PATH", c.path.c_str(), 1);
        EXPECT_EQ(FindFfmpegPath(), c.found);
        EXPECT_EQ(FindFfmpeg(), !c.found.empty());
    }
}

TEST_F(RecordingTest, EncoderGetsTheExactArgumentsAndEveryFrame) {
    UseFakeFfmpeg();
    // Twice the recorded size in each direction, so the frames must be subsampled by 2 to the
    // 640x400 that ffmpeg is told to expect.
    testsupport::SoftwareCanvas canvas(1280, 800);
    testsupport::LogCapture logs;
    Record(canvas.Renderer(), 3);
    EXPECT_FALSE(IsRecording());
    // Order matters to ffmpeg: options before `-i` describe the raw input, those after it the
    // output. Raw video has no header, so pixel format and size must match the bytes written to
    // the pipe.
    const std::vector<std::string> expected{"ffmpeg",
                                            "-loglevel",
                                            "error",
                                            "-y",
                                            "-f",
                                            "rawvideo",
                                            "-pix_fmt",
                                            "bgra",
                                            "-s",
                                            "640x400",
                                            "-use_wallclock_as_timestamps",
                                            "1",
                                            "-i",
                                            "-",
                                            "-fps_mode",
                                            "cfr",
                                            "-r",
                                            "60",
                                            "-vf",
                                            "scale=640:400:flags=neighbor",
                                            "-c:v",
                                            "libx264",
                                            "-preset",
                                            "medium",
                                            "-crf",
                                            "18",
                                            "-pix_fmt",
                                            "yuv420p",
                                            "-movflags",
                                            "+faststart",
                                            "recording_1.video.mp4"};
    EXPECT_EQ(BuildEncoderArgs(640, 400, 640, 400, "recording_1"), expected);
    // The script's "$@" leaves out the program name, so the comparison starts at the second word.
    EXPECT_EQ(ReadLines(log / "call1.args"), std::vector<std::string>(expected.begin() + 1, expected.end()))
        << "the words reach ffmpeg one argument each";
    // Three frames of 640 x 400 pixels at 4 bytes make 3,072,000 bytes. A full canvas frame would
    // have been four times as large.
    EXPECT_EQ(ReadText(log / "call1.stdin"), std::to_string(3 * 640 * 400 * 4) + "\n");
    EXPECT_FALSE(fs::exists(log / "call2.args")) << "no sound tracks, no mixing run";
    EXPECT_TRUE(fs::exists("recording_1.mp4"));
    // The encoder writes under the .video.mp4 name, and only after it succeeds does the result
    // carry the final name. With no tracks this takes no second ffmpeg run.
    EXPECT_FALSE(fs::exists("recording_1.video.mp4"));
    EXPECT_TRUE(logs.Contains("Recording to recording_1.mp4"));
    EXPECT_TRUE(logs.Contains("Recording saved: recording_1.mp4"));
    EXPECT_EQ(GetToastTextForTesting(), "Saved recording_1.mp4");
}

TEST_F(RecordingTest, NumbersTakenAreSkippedAndAFailedEncoderIsReported) {
    UseFakeFfmpeg();
    std::ofstream("recording_1.mp4") << "old";
    std::ofstream("recording_2.mp4") << "old";
    EXPECT_EQ(NextRecordingBase(), "recording_3");
    testsupport::SoftwareCanvas canvas(320, 200);
    testsupport::LogCapture logs;
    // Applies to every run of the script. It still reads all its input and creates its output
    // before it exits with 1, so the byte count below is complete.
    setenv("FAKE_FFMPEG_STATUS", "1", 1);
    SetRecordedTracksForTesting([] {
        return std::vector<RecordedTrack>{{"recording_3.samples.pcm", 22050, 2}};
    });
    // A sound file on disk lets the test see that a failed recording clears up its tracks, even
    // though they were never mixed.
    std::ofstream("recording_3.samples.pcm") << "pcm";
    Record(canvas.Renderer(), 2);
    EXPECT_EQ(ReadLines(log / "call1.args").back(), "recording_3.video.mp4");
    EXPECT_EQ(ReadText(log / "call1.stdin"), std::to_string(2 * 320 * 200 * 4) + "\n")
        << "nothing to subsample";
    EXPECT_FALSE(fs::exists("recording_3.mp4"));
    EXPECT_TRUE(fs::exists("recording_3.video.mp4")) << "the encoder's file is left as it is";
    EXPECT_FALSE(fs::exists(log / "call2.args")) << "no mix after a failed encode";
    EXPECT_FALSE(fs::exists("recording_3.samples.pcm"));
    EXPECT_EQ(GetToastTextForTesting(), "Recording failed");
    EXPECT_EQ(logs.Count(SDL_LOG_PRIORITY_WARN, "exit status 1"), 1);
    EXPECT_FALSE(logs.Contains("Recording saved"));
    // A number counts as taken when either its .mp4 or its .video.mp4 exists. Only the latter is
    // there for 3, and that is enough to move on to 4.
    EXPECT_EQ(NextRecordingBase(), "recording_4") << "the left video is not overwritten next time";
}

TEST_F(RecordingTest, SoundTracksAreMixedIntoTheVideo) {
    const std::vector<RecordedTrack> tracks{{"recording_1.engine.pcm", 44100, 1},
                                            {"recording_1.samples.pcm", 22050, 2}};
    // Each headerless sound file needs its own format, rate and channel count in front of its
    // `-i`. The video is input 0, hence the map of `0:v`, and `inputs=2` is the number of tracks.
    // The picture is copied, not encoded again.
    const std::vector<std::string> expected{"ffmpeg",
                                            "-nostdin",
                                            "-loglevel",
                                            "error",
                                            "-y",
                                            "-i",
                                            "recording_1.video.mp4",
                                            "-f",
                                            "s16le",
                                            "-ar",
                                            "44100",
                                            "-ac",
                                            "1",
                                            "-i",
                                            "recording_1.engine.pcm",
                                            "-f",
                                            "s16le",
                                            "-ar",
                                            "22050",
                                            "-ac",
                                            "2",
                                            "-i",
                                            "recording_1.samples.pcm",
                                            "-filter_complex",
                                            "amix=inputs=2:normalize=0:duration=longest[a]",
                                            "-map",
                                            "0:v",
                                            "-map",
                                            "[a]",
                                            "-c:v",
                                            "copy",
                                            "-c:a",
                                            "aac",
                                            "-b:a",
                                            "192k",
                                            "-shortest",
                                            "-movflags",
                                            "+faststart",
                                            "recording_1.mp4"};
    EXPECT_EQ(BuildMixArgs("recording_1", tracks), expected);

    UseFakeFfmpeg();
    testsupport::SoftwareCanvas canvas(320, 200);
    for (const RecordedTrack& track : tracks)
        std::ofstream(track.path) << "pcm";
    SetRecordedTracksForTesting([&] { return tracks; });
    struct Case {
        // Exit status of the second run, the mix. The encoder run before it still exits with 0.
        const char* mixStatus;
        bool videoKept;
    } cases[] = {{"0", false}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mixStatus);
        testsupport::LogCapture logs;
        // Each recording deletes its track files, so every pass needs them written again.
        for (const RecordedTrack& track : tracks)
            std::ofstream(track.path) << "pcm";
        setenv("FAKE_FFMPEG_STATUS_2", c.mixStatus, 1);
        Record(canvas.Renderer(), 1);
        // Works out which number this pass used. After the first pass only recording_1 exists, so
        // the next free base is recording_2 and this one was recording_1. After the second pass
        // the next is recording_3, so this one was recording_2.
        const std::string base = NextRecordingBase() == "recording_2" ? "recording_1" : "recording_2";
        EXPECT_EQ(ReadLines(log / "call2.args").back(), base + ".mp4");
        // Holds for both cases: the script creates its output file even when told to exit with 1.
        EXPECT_TRUE(fs::exists(base + ".mp4"));
        EXPECT_FALSE(fs::exists(base + ".video.mp4")) << "mixed, or kept silent under the final name";
        for (const RecordedTrack& track : tracks)
            EXPECT_FALSE(fs::exists(track.path));
        // A failed mix costs the sound but not the recording, so the player still sees it as saved
        // and only the log carries a warning.
        EXPECT_EQ(GetToastTextForTesting(), "Saved " + base + ".mp4");
        EXPECT_EQ(logs.Count(SDL_LOG_PRIORITY_WARN, "mixing the sound failed"),
                  c.mixStatus[0] == '1' ? 1 : 0);
        // Emptying the log makes the script count from call1 again. Otherwise the second pass
        // would be calls 3 and 4, and FAKE_FFMPEG_STATUS_2 would reach neither of them.
        fs::remove_all(log);
        fs::create_directories(log);
    }
}

TEST_F(RecordingTest, AnEncoderThatEndsAtOnceEndsTheRecording) {
    UseFakeFfmpeg();
    // The script then exits with 0 before it reads input or creates a file, so its exit status
    // alone looks like success.
    setenv("FAKE_FFMPEG_QUIT", "1", 1);
    testsupport::SoftwareCanvas canvas(320, 200);
    ToggleRecording();
    // The first update must run while IsRecording is still false, since that update starts the
    // recording. Up to four more give the recorder time to notice that its reader has gone.
    for (int i = 0; i < 5 && (i == 0 || IsRecording()); ++i)
        UpdateRecording(canvas.Renderer());
    EXPECT_FALSE(IsRecording());
    EXPECT_EQ(GetToastTextForTesting(), "Recording failed") << "no file was made";
}

TEST_F(RecordingTest, WithoutFfmpegNothingStarts) {
    // `bin` is empty here, so PATH has a valid absolute entry but no ffmpeg in it.
    setenv("PATH", bin.c_str(), 1);
    testsupport::SoftwareCanvas canvas(320, 200);
    testsupport::LogCapture logs;
    ToggleRecording();
    ToggleRecording(); // twice in one frame: still one request
    UpdateRecording(canvas.Renderer());
    EXPECT_FALSE(IsRecording());
    EXPECT_EQ(GetToastTextForTesting(), "Recording needs ffmpeg installed");
    EXPECT_EQ(logs.Count(SDL_LOG_PRIORITY_INFO, "Recording needs ffmpeg installed"), 1);
    // Without a new toggle this update must not try again, or the message would repeat on every
    // frame.
    UpdateRecording(canvas.Renderer());
    EXPECT_EQ(logs.Count(SDL_LOG_PRIORITY_INFO, "Recording needs ffmpeg installed"), 1)
        << "the request was used up";
}

TEST_F(RecordingTest, ALetterboxedPictureIsRecordedWhereItIsShown) {
    UseFakeFfmpeg();
    setenv("FAKE_FFMPEG_KEEP_INPUT", "1", 1);
    // A 400x200 output showing a 320x200 logical picture: bars of 40 pixels left and right.
    testsupport::SoftwareCanvas canvas(400, 200);
    SDL_Renderer* renderer = canvas.Renderer();
    // With the logical size set, SDL moves drawing at (0, 0) to output pixel (40, 0).
    SDL_RenderSetLogicalSize(renderer, 320, 200);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    // SDL clears the whole output whatever the viewport, so the side bars are black too.
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
    const SDL_Rect corner{0, 0, 1, 1};
    SDL_RenderFillRect(renderer, &corner);
    Record(renderer, 1);

    const std::string raw = ReadText(log / "call1.raw");
    // The whole 400x200 output is recorded, bars included: 320,000 bytes. The ASSERT also keeps
    // the indexing below within the buffer.
    ASSERT_EQ(raw.size(), std::size_t{400} * 200 * 4);
    const auto redAt = [&](int x, int y) {
        // For (40, 0) the pixel starts at byte 160 and its red byte is 162. Black also has blue 0,
        // so it is the red byte that tells the two colours apart.
        const std::size_t at = (static_cast<std::size_t>(y) * 400 + x) * 4; // B, G, R, A
        return raw[at] == 0 && static_cast<unsigned char>(raw[at + 2]) == 255;
    };
    EXPECT_TRUE(redAt(40, 0)) << "the picture's corner stays beside the left bar";
    EXPECT_FALSE(redAt(0, 0));
    int w = 0;
    int h = 0;
    // Capturing must leave the renderer as it found it, because later drawing relies on the same
    // logical size.
    SDL_RenderGetLogicalSize(renderer, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    SDL_Rect viewport{};
    // SDL reports the viewport in logical units, so a width of 400 here would mean the scaling had
    // not been restored.
    SDL_RenderGetViewport(renderer, &viewport);
    EXPECT_EQ(viewport.w, 320) << "the logical size is back after the capture";
}

TEST_F(RecordingTest, AChangeOfSizeEndsTheRecording) {
    UseFakeFfmpeg();
    testsupport::SoftwareCanvas big(640, 400);
    ToggleRecording();
    UpdateRecording(big.Renderer());
    ASSERT_TRUE(IsRecording());
    testsupport::SoftwareCanvas small(320, 200);
    // The encoder was started with a fixed frame size, and a raw stream can't announce a new one.
    // The recording therefore ends before this frame is written, which the count of exactly one
    // 640x400 frame confirms.
    UpdateRecording(small.Renderer());
    EXPECT_FALSE(IsRecording());
    EXPECT_EQ(ReadText(log / "call1.stdin"), std::to_string(640 * 400 * 4) + "\n");
    // A change of size is a normal end: what was captured so far is kept as a video.
    EXPECT_EQ(GetToastTextForTesting(), "Saved recording_1.mp4");
}

// Output dimensions are rounded down: 5 / 2 gives 2 columns and 3 / 2 gives 1 row. Column 4 and
// row 2 are therefore dropped although both are multiples of the step, and the output buffer needs
// room for just 2 pixels.
TEST(RecordingFrames, SubsamplingTakesEveryStepthPixel) {
    // 5 x 3 pixels numbered 0..14; step 2 keeps columns 0 and 2 of row 0.
    std::vector<std::uint32_t> frame(15);
    for (std::uint32_t i = 0; i < 15; ++i)
        frame[i] = i;
    std::vector<std::uint32_t> out(2, 99);
    SubsampleFrame(reinterpret_cast<const unsigned char*>(frame.data()), 5, 3, 2,
                   reinterpret_cast<unsigned char*>(out.data()));
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 2}));
    std::vector<std::uint32_t> thirds(4, 99);
    std::vector<std::uint32_t> big(36);
    for (std::uint32_t i = 0; i < 36; ++i)
        big[i] = i;
    // Here 6 divides evenly by 3, so rows 0 and 3 and columns 0 and 3 remain: 0, 3, 3 * 6 = 18 and
    // 18 + 3 = 21.
    SubsampleFrame(reinterpret_cast<const unsigned char*>(big.data()), 6, 6, 3,
                   reinterpret_cast<unsigned char*>(thirds.data()));
    EXPECT_EQ(thirds, (std::vector<std::uint32_t>{0, 3, 18, 21}));
}

class ToastTest : public ::testing::Test {
  protected:
    void SetUp() override {
        font_ = testsupport::MakeBlockFont(std::vector<int>(94, 4), 6);
        SetMainFontForTesting(font_);
        // The toast reads its time from `now_`, so tests move the clock by assignment and never
        // wait. The lambda holds `this`, so TearDown must remove it before the fixture is
        // destroyed.
        SetTickSourceForTesting([this] { return now_; });
        ResetToastForTesting();
    }
    // The toast is reset and the font unset before the font is freed, so nothing keeps a pointer
    // to freed memory.
    void TearDown() override {
        ResetToastForTesting();
        SetTickSourceForTesting({});
        SetMainFontForTesting(nullptr);
        SFont_FreeFont(font_);
    }
    // Draws the toast on a white canvas and looks at a pixel just inside the corner of its box.
    // Each call really draws, so it can also raise the render count.
    bool Shown() {
        canvas.Clear(255, 255, 255);
        DrawToast();
        return canvas.Pixel(5, 5) != 0xFFFFFFFFu;
    }

    testsupport::SoftwareCanvas canvas{320, 200};
    SFont_Font* font_ = nullptr;
    std::uint64_t now_ = 10000;
};

TEST_F(ToastTest, ShowsForTwoAndAHalfSecondsAndReusesItsPicture) {
    EXPECT_FALSE(Shown());
    ShowToast("Saved screenshot_1.png");
    EXPECT_TRUE(Shown());
    const Uint32 box = canvas.Pixel(4, 4);
    // Black at alpha 180 leaves 255 * (1 - 180 / 255) = 75 of the white. The margin of 2 allows
    // for rounding in the blend.
    EXPECT_NEAR(static_cast<int>(box & 0xFF), 255 - 180, 2) << "black at alpha 180 over white";
    EXPECT_EQ(box & 0xFF, (box >> 16) & 0xFF);
    EXPECT_EQ(canvas.Pixel(3, 4), 0xFFFFFFFFu) << "placed at (4, 4)";
    // Shown at 10000, the toast lasts 2500 ms: 12499 is the last visible tick and 12500 the first
    // hidden one.
    now_ = 12499;
    EXPECT_TRUE(Shown());
    now_ = 12500;
    EXPECT_FALSE(Shown());

    now_ = 20000;
    ShowToast("Saved screenshot_1.png");
    now_ = 22000;
    // Showing the same text again restarts the time. The toast from 20000 would have ended at
    // 22500, but this one lasts until 24500.
    ShowToast(std::string("Saved screenshot_1.png"));
    now_ = 24499;
    EXPECT_TRUE(Shown());
    // The count is still 1 from the first toast, so the picture outlives the toast's expiry and is
    // matched by its text, whichever string object brings it.
    EXPECT_EQ(GetToastRenderCountForTesting(), 1) << "the same text is not drawn again";
    now_ = 24500;
    EXPECT_FALSE(Shown());

    ShowToast("Recording (F6 to stop)");
    EXPECT_TRUE(Shown());
    EXPECT_EQ(GetToastRenderCountForTesting(), 2);
}

TEST(RenderTargetSize, IsTheTargetTextureOrTheOutput) {
    testsupport::SoftwareCanvas canvas(640, 400);
    int w = 0;
    int h = 0;
    GetRenderTargetSize(canvas.Renderer(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    // Smaller than the 640x400 output, so the two possible answers can't be confused.
    SDL_Texture* target =
        SDL_CreateTexture(canvas.Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320, 200);
    SDL_SetRenderTarget(canvas.Renderer(), target);
    GetRenderTargetSize(canvas.Renderer(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    SDL_SetRenderTarget(canvas.Renderer(), nullptr);
    SDL_DestroyTexture(target);
}

// The player's real ffmpeg, where it is installed: a short recording must be a video that
// ffprobe reads back.
TEST_F(RecordingTest, RealFfmpegMakesAnH264Video) {
    // The fake is not installed in this test, so the search runs on the inherited PATH.
    const std::string ffmpeg = FindFfmpegPath();
    const fs::path ffprobe = fs::path(ffmpeg).parent_path() / "ffprobe";
    // The empty check comes first because an empty path would turn `ffprobe` into a name relative
    // to the current folder.
    if (ffmpeg.empty() || !fs::exists(ffprobe))
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    testsupport::SoftwareCanvas canvas(320, 200);
    const std::uint64_t start = SDL_GetTicks64();
    ToggleRecording();
    for (int i = 0; i < 30; ++i) {
        // The largest step is 29 * 8 = 232, so both colour values stay within a byte while every
        // frame differs from the one before.
        canvas.Clear(static_cast<Uint8>(i * 8), 40, static_cast<Uint8>(255 - i * 8));
        UpdateRecording(canvas.Renderer());
        SDL_Delay(16);
    }
    ToggleRecording();
    // Measured after the stop has returned, so it covers at least the whole time in which frames
    // were stamped and works as an upper limit below.
    const std::uint64_t elapsed = SDL_GetTicks64() - start;
    ASSERT_TRUE(fs::exists("recording_1.mp4")) << GetToastTextForTesting();
    EXPECT_EQ(GetToastTextForTesting(), "Saved recording_1.mp4");

    testsupport::ProcessOptions options;
    // `-count_frames` makes ffprobe decode the stream and fill in nb_read_frames. The output
    // format gives plain key=value lines, which the searches below rely on.
    options.args = {"-v",
                    "error",
                    "-select_streams",
                    "v:0",
                    "-count_frames",
                    "-show_entries",
                    "stream=codec_name,width,height,nb_read_frames",
                    "-of",
                    "default=noprint_wrappers=1",
                    (work / "recording_1.mp4").string()};
    const auto probe = testsupport::RunProcess(ffprobe.string(), options);
    ASSERT_EQ(probe.exitStatus, 0) << probe.output;
    EXPECT_NE(probe.output.find("codec_name=h264\n"), std::string::npos) << probe.output;
    // The 320x200 canvas comes out doubled. The newline in the searched text keeps a longer number
    // such as 6400 from matching.
    EXPECT_NE(probe.output.find("width=640\n"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("height=400\n"), std::string::npos) << probe.output;
    const auto at = probe.output.find("nb_read_frames=");
    ASSERT_NE(at, std::string::npos) << probe.output;
    // 15 is the length of "nb_read_frames=", and stoi stops at the end of the line.
    const int frames = std::stoi(probe.output.substr(at + 15));
    // Frames are stamped as ffmpeg reads them and come out at a constant 60 per second: about
    // 30 for 30 frames at 16 ms, more when this machine was too busy to keep the pace.
    EXPECT_GE(frames, 24) << probe.output;
    // An elapsed time of 500 ms, for example, allows 500 * 60 / 1000 + 10 = 40 frames.
    EXPECT_LE(frames, static_cast<int>(elapsed * 60 / 1000) + 10)
        << probe.output << "in " << elapsed << " ms";
}

} // namespace
