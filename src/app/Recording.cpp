/*
 * Turns drawn frames and sound dumps into a video file by way of ffmpeg. ToggleRecording only
 * leaves a request when idle; UpdateRecording, called once per frame with the renderer, starts the
 * recording and captures. Each capture reads the whole output, thins it by a whole step and writes
 * it to the encoder's pipe. StopRecording closes the pipe, ends the sound dumps, then mixes both
 * into the final file or falls back to the silent video. All steps share g_recorder, whose sizes
 * and buffers are fixed at the start and hold until the stop.
 */
#include "app/Recording.h"

#include "app/FfmpegProcess.h"
#include "app/Toast.h"
#include "audio/PcmDump.h"
#include "data/AssetManager.h"
#include "game/State.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// `frame` holds captureW x captureH pixels as read, `output` the thinned copy that goes to the
// pipe, both at 4 bytes per pixel.
struct Recorder {
    bool startRequested = false;
    bool recording = false;
    std::string base;
    int captureW = 0;
    int captureH = 0;
    int step = 1;
    std::vector<unsigned char> frame;
    std::vector<unsigned char> output;
};

Recorder g_recorder;
// When set, its list replaces the one from the sound dump.
std::function<std::vector<RecordedTrack>()> g_trackSource;

// Multiplies the 320 x 200 picture: 1 to 4 gives 320 x 200 up to 1280 x 800, and 2 applies when
// there is no asset manager.
int RecordScale() {
    AssetManager* assets = GetState().GetAssetManager();
    return assets ? std::clamp(assets->GetRecordScale(), 1, 4) : 2;
}

// The dump is stopped even when g_trackSource supplies the tracks, so it never runs on past the
// recording.
std::vector<RecordedTrack> StopSoundDump() {
    std::vector<RecordedTrack> tracks;
    for (const pcmdump::Stream& stream : pcmdump::Stop())
        tracks.push_back({stream.path, stream.rate, stream.channels});
    if (g_trackSource)
        tracks = g_trackSource();
    return tracks;
}

void ReportFailure(const std::string& why) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "StopRecording: %s", why.c_str());
    ShowToast("Recording failed");
}

} // namespace

std::string NextRecordingBase() {
    std::error_code ec;
    for (int n = 1;; ++n) {
        // A video left behind by a failed encode keeps its number, so the next recording
        // does not overwrite it.
        std::string base = "recording_" + std::to_string(n);
        // With "recording_1.mp4" and "recording_2.video.mp4" present the result is "recording_3".
        // The error code keeps a failed lookup from throwing; it counts as a free name.
        if (!fs::exists(base + ".mp4", ec) && !fs::exists(base + ".video.mp4", ec))
            return base;
    }
}

std::vector<std::string> BuildEncoderArgs(int frameW, int frameH, int outW, int outH,
                                          const std::string& base) {
    // Options before "-i" describe the input: raw frames carry no header, so pixel format and size
    // must be given. Wall-clock timestamps let frames arrive unevenly, while "cfr" with "-r 60"
    // repeats or drops them to an even 60 per second. The "neighbor" scaling keeps pixel edges
    // sharp.
    return {"ffmpeg",
            "-loglevel",
            "error",
            "-y",
            "-f",
            "rawvideo",
            "-pix_fmt",
            "bgra",
            "-s",
            std::to_string(frameW) + "x" + std::to_string(frameH),
            "-use_wallclock_as_timestamps",
            "1",
            "-i",
            "-",
            "-fps_mode",
            "cfr",
            "-r",
            "60",
            "-vf",
            "scale=" + std::to_string(outW) + ":" + std::to_string(outH) + ":flags=neighbor",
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
            base + ".video.mp4"};
}

// The video is input 0 and the tracks follow from 1. The caller must pass at least one track, as
// amix needs an input.
std::vector<std::string> BuildMixArgs(const std::string& base, const std::vector<RecordedTrack>& tracks) {
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-loglevel",        "error",
                                  "-y",     "-i",       base + ".video.mp4"};
    for (const RecordedTrack& track : tracks) {
        // Raw samples have no header either, so format, rate and channels must stand before each
        // track's own "-i".
        for (const std::string& arg :
             {std::string("-f"), std::string("s16le"), std::string("-ar"), std::to_string(track.rate),
              std::string("-ac"), std::to_string(track.channels), std::string("-i"), track.path})
            args.push_back(arg);
    }
    // Two tracks give "amix=inputs=2:normalize=0:duration=longest[a]"; normalize=0 keeps amix from
    // lowering each track's volume as their number grows.
    const std::string filter =
        "amix=inputs=" + std::to_string(tracks.size()) + ":normalize=0:duration=longest[a]";
    for (const std::string& arg :
         {std::string("-filter_complex"), filter, std::string("-map"), std::string("0:v"),
          std::string("-map"), std::string("[a]"), std::string("-c:v"), std::string("copy"),
          std::string("-c:a"), std::string("aac"), std::string("-b:a"), std::string("192k"),
          std::string("-shortest"), std::string("-movflags"), std::string("+faststart"), base + ".mp4"})
        args.push_back(arg);
    return args;
}

// Rows are tightly packed and `step` must be at least 1. Columns and rows left over by the
// division are dropped: a width of 1285 at step 2 gives 642 pixels, the last taken from column
// 1282.
void SubsampleFrame(const unsigned char* frame, int w, int h, int step, unsigned char* out) {
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    const int outW = w / step;
    const int outH = h / step;
    if (step == 1) {
        std::memcpy(out, frame, rowBytes * static_cast<std::size_t>(h));
        return;
    }
    for (int y = 0; y < outH; ++y) {
        const auto* src =
            reinterpret_cast<const std::uint32_t*>(frame + rowBytes * static_cast<std::size_t>(y) * step);
        auto* dst = reinterpret_cast<std::uint32_t*>(out) + static_cast<std::size_t>(y) * outW;
        for (int x = 0; x < outW; ++x)
            dst[x] = src[static_cast<std::size_t>(x) * step];
    }
}

void ToggleRecording() {
    if (IsRecording())
        StopRecording();
    else
        g_recorder.startRequested = true;
}

void UpdateRecording(SDL_Renderer* renderer) {
    if (g_recorder.startRequested) {
        // Cleared before the attempt, so a failed start is reported once and not retried on every
        // frame.
        g_recorder.startRequested = false;
        StartRecording(renderer);
    }
    CaptureRecordingFrame(renderer);
    DrawToast();
}

bool IsRecording() {
    return g_recorder.recording;
}

// g_recorder is filled only after the pipe has opened, so every early return leaves the recorder
// idle.
void StartRecording(SDL_Renderer* renderer) {
    if (IsRecording())
        return;
    if (!FindFfmpeg()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Recording needs ffmpeg installed");
        ShowToast("Recording needs ffmpeg installed");
        return;
    }
    int w = 0;
    int h = 0;
    GetRenderTargetSize(renderer, &w, &h);
    if (w <= 0 || h <= 0) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Could not start ffmpeg");
        ShowToast("Could not start ffmpeg");
        return;
    }
    const std::string base = NextRecordingBase();
    const int scale = RecordScale();
    const int outW = 320 * scale;
    const int outH = 200 * scale;
    // The largest whole step that keeps the frame at least as big as the video. At scale 2 (640 x
    // 400) a 1920 x 1080 window gives min(3, 2) = 2, so 960 x 540 goes through the pipe and ffmpeg
    // scales the rest. A smaller window gives 0, raised to 1, and ffmpeg enlarges it.
    const int step = std::max(1, std::min(w / outW, h / outH));
    const int frameW = w / step;
    const int frameH = h / step;
    if (!OpenFfmpegPipe(BuildEncoderArgs(frameW, frameH, outW, outH, base))) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Could not start ffmpeg");
        ShowToast("Could not start ffmpeg");
        return;
    }
    g_recorder.recording = true;
    g_recorder.base = base;
    g_recorder.captureW = w;
    g_recorder.captureH = h;
    g_recorder.step = step;
    g_recorder.frame.assign(static_cast<std::size_t>(w) * h * 4, 0);
    g_recorder.output.assign(static_cast<std::size_t>(frameW) * frameH * 4, 0);
    pcmdump::Start(base);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Recording to %s.mp4", base.c_str());
    ShowToast("Recording (F6 to stop)");
}

void CaptureRecordingFrame(SDL_Renderer* renderer) {
    if (!IsRecording())
        return;
    Recorder& r = g_recorder;
    int w = 0;
    int h = 0;
    GetRenderTargetSize(renderer, &w, &h);
    // The encoder was told one fixed frame size and the buffers were made for it, so a resize ends
    // the recording.
    if (w != r.captureW || h != r.captureH) {
        StopRecording();
        return;
    }
    // A read without a rectangle covers only the viewport, which a logical size letterboxes
    // inside the window (a fullscreen of another shape): read the whole output instead.
    int logicalW = 0;
    int logicalH = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalW, &logicalH);
    if (logicalW > 0 && logicalH > 0)
        SDL_RenderSetLogicalSize(renderer, 0, 0);
    // ARGB8888 lies in memory as B, G, R, A on a little-endian machine, matching the encoder's
    // "bgra".
    const int read =
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, r.frame.data(), r.captureW * 4);
    // Put back before the result is checked, so a failed read does not leave the renderer without
    // its logical size.
    if (logicalW > 0 && logicalH > 0)
        SDL_RenderSetLogicalSize(renderer, logicalW, logicalH);
    if (read != 0) {
        StopRecording();
        return;
    }
    SubsampleFrame(r.frame.data(), r.captureW, r.captureH, r.step, r.output.data());
    if (!WriteToFfmpegPipe(r.output.data(), r.output.size()))
        StopRecording();
}

void StopRecording() {
    if (!IsRecording())
        return;
    Recorder& r = g_recorder;
    r.recording = false;
    const std::string base = r.base;
    const std::string video = base + ".video.mp4";
    const std::string finalName = base + ".mp4";
    r.frame = {};
    r.output = {};

    // Closing the pipe comes before mixing, because the mix reads the video the encoder completes
    // here.
    const ProcessExit encoder = CloseFfmpegPipe();
    const std::vector<RecordedTrack> tracks = StopSoundDump();
    std::error_code ec;
    const auto removeTracks = [&] {
        for (const RecordedTrack& track : tracks)
            fs::remove(track.path, ec);
    };
    // Without a usable video the sound has nothing to go with, so the tracks are deleted and only
    // the encoder's file stays.
    if (!encoder.Succeeded()) {
        removeTracks();
        ReportFailure("the encoder failed (" + encoder.Describe() + "); " + video + " is left as it is");
        return;
    }

    bool mixed = false;
    if (!tracks.empty()) {
        const ProcessExit mix = RunAndWait(BuildMixArgs(base, tracks));
        // A clean exit is not enough: the silent video is deleted only once the mixed file exists.
        mixed = mix.Succeeded() && fs::exists(finalName, ec);
        if (mixed)
            fs::remove(video, ec);
        else
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                        "StopRecording: mixing the sound failed (%s); keeping the video without sound",
                        mix.Succeeded() ? "no file made" : mix.Describe().c_str());
    }
    std::string renameError;
    if (!mixed) {
        // With no tracks, or after a failed mix, the silent video takes the final name.
        fs::rename(video, finalName, ec);
        if (ec)
            renameError = ec.message();
    }
    // Only now, since the mix reads these files.
    removeTracks();

    if (!fs::exists(finalName, ec)) {
        ReportFailure(finalName + " was not made" + (renameError.empty() ? "" : " (" + renameError + ")"));
        return;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Recording saved: %s.mp4", base.c_str());
    ShowToast("Saved " + finalName);
}

void SetRecordedTracksForTesting(std::function<std::vector<RecordedTrack>()> source) {
    g_trackSource = std::move(source);
}
