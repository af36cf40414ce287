#pragma once
// The calls through which the asset manager hands the sound system its data at start. The
// real sink forwards them to the AudioManager; tests put a recording one in its place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioManager;

class AudioSink {
  public:
    virtual ~AudioSink() = default;
    virtual void SetVl2(bool vl2) = 0;
    virtual bool Initialize(const std::uint8_t* disk1, std::size_t size) = 0;
    virtual void InitAmigaMusic(const std::uint8_t* disk1, std::size_t size, bool vl2) = 0;
    virtual void LoadPcSpeakerMusic(const std::uint8_t* exe, std::size_t size) = 0;
    // Game 2's own PC-speaker loops (and songs, when they read) from one candidate
    // executable; false, with nothing taken, when its loop 4 holds no notes.
    virtual bool TakeVl2PcSpeaker(const std::uint8_t* exe, std::size_t size) = 0;
    virtual bool LoadAdlibBank(const std::uint8_t* data, std::size_t size) = 0;
    // The AdLib bank is there but was left out (`where` names its source), its file's report
    // telling `why`.
    virtual void RefuseAdlibBank(const std::string& where, const std::string& why) = 0;
    virtual bool AddAdlibSong(const std::string& title, const std::uint8_t* data, std::size_t size) = 0;
    virtual bool SetAdlibWinPiece(const std::string& title, const std::uint8_t* data, std::size_t size) = 0;
    virtual bool LoadC64Music(const std::vector<std::uint8_t>& diskImage) = 0;
    // The C64 disk is in the folder but could not be read: `why`, after its name.
    virtual void RefuseC64Disk(const std::string& where, const std::string& why) = 0;
};

std::unique_ptr<AudioSink> MakeAudioManagerSink(AudioManager& audio);
