#pragma once
// F6 screen recording: every displayed frame goes as raw pixels through a pipe to the
// player's ffmpeg, and the sound sources' dumps are mixed into the video when it stops.
// The files are "recording_N.mp4" in the current folder. Stopping waits for ffmpeg.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One sound source's dump: signed 16-bit little-endian samples, interleaved.
struct RecordedTrack {
    std::string path;
    int rate = 0;
    int channels = 0;
};

// F6: stops a running recording, else asks for one to start after the next full frame.
void ToggleRecording();
// After each frame is drawn: starts a requested recording, captures the frame, then draws
// the toast (so a recording never shows it).
void UpdateRecording(SDL_Renderer* renderer);
void StartRecording(SDL_Renderer* renderer);
void CaptureRecordingFrame(SDL_Renderer* renderer);
// Finishes the file; nothing when not recording.
void StopRecording();
bool IsRecording();

// The first "recording_N" (N from 1) whose ".mp4" is not in the current folder.
std::string NextRecordingBase();
// The encoder's arguments for frames of frameW x frameH scaled to outW x outH.
std::vector<std::string> BuildEncoderArgs(int frameW, int frameH, int outW, int outH,
                                          const std::string& base);
// The arguments of the run that mixes the tracks into the video.
std::vector<std::string> BuildMixArgs(const std::string& base, const std::vector<RecordedTrack>& tracks);
// Every step-th pixel of every step-th row of a w x h frame of 4-byte pixels, into a
// (w / step) x (h / step) frame.
void SubsampleFrame(const unsigned char* frame, int w, int h, int step, unsigned char* out);

// Tests hand in the sound tracks a stop finds; an empty function restores the sound dump.
void SetRecordedTracksForTesting(std::function<std::vector<RecordedTrack>()> source);
