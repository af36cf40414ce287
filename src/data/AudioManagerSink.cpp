/*
 * Passes the asset manager's start data on to one AudioManager, in most cases by forwarding the
 * call and its result unchanged. TakeVl2PcSpeaker does more: it reads loops and songs out of an
 * executable itself and hands over the finished lists. The class is local to this source, so other
 * code gets it through MakeAudioManagerSink and sees just the AudioSink interface. The sink keeps
 * no state of its own beyond the reference, so it neither checks nor enforces an order of calls.
 */
#include "audio/AudioManager.h"
#include "audio/PcSpeakerVl2.h"
#include "data/AudioSink.h"

#include <SDL.h>

#include <string>
#include <utility>

namespace {

// The hand-off as the AudioManager takes it.
class AudioManagerSink : public AudioSink {
  public:
    explicit AudioManagerSink(AudioManager& audio) : audio_(audio) {}

    void SetVl2(bool vl2) override { audio_.SetVl2(vl2); }
    bool Initialize(const std::uint8_t* disk1, std::size_t size) override {
        return audio_.Initialize(disk1, size);
    }
    void InitAmigaMusic(const std::uint8_t* disk1, std::size_t size, bool vl2) override {
        audio_.InitAmigaMusic(disk1, size, vl2);
    }
    void LoadPcSpeakerMusic(const std::uint8_t* exe, std::size_t size) override {
        audio_.LoadPcSpeakerMusic(exe, size);
    }
    bool TakeVl2PcSpeaker(const std::uint8_t* exe, std::size_t size) override {
        const std::vector<pcspk::LoopSong> loops = pcspk::ReadVl2Loops(exe, size);
        // This test comes before the first setter, so a refused executable leaves the AudioManager
        // as it was and another candidate can still be tried.
        if (!pcspk::HoldsVl2Loops(loops))
            return false;
        audio_.SetPcSpeakerLoops(loops);
        std::vector<std::vector<VlNote>> songs;
        // The loops are already handed over here, so songs that fail to read cost only the songs
        // and the result stays true.
        if (pcspk::ReadVl2Songs(exe, size, songs)) {
            std::vector<std::string> names;
            // One name per song in the same order, counted from 1: three songs give "Song 1",
            // "Song 2" and "Song 3". The names must be built before `songs` is moved away below,
            // since the loop needs its size.
            for (std::size_t n = 1; n <= songs.size(); ++n)
                names.push_back("Song " + std::to_string(n));
            audio_.SetPcSpeakerSongs(std::move(songs), std::move(names));
        } else {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "PC speaker songs: game 2's song table is missing or longer than any of the "
                        "game's own, no game 2 PC speaker songs");
        }
        return true;
    }
    bool LoadAdlibBank(const std::uint8_t* data, std::size_t size) override {
        return audio_.LoadAdlibBank(data, size);
    }
    void RefuseAdlibBank(const std::string& where, const std::string& why) override {
        audio_.RefuseAdlibBank(where, why);
    }
    bool AddAdlibSong(const std::string& title, const std::uint8_t* data, std::size_t size) override {
        return audio_.AddAdlibSong(title, data, size);
    }
    bool SetAdlibWinPiece(const std::string& title, const std::uint8_t* data, std::size_t size) override {
        return audio_.SetAdlibWinPiece(title, data, size);
    }
    bool LoadC64Music(const std::vector<std::uint8_t>& diskImage) override {
        return audio_.LoadC64Music(diskImage);
    }
    void RefuseC64Disk(const std::string& where, const std::string& why) override {
        audio_.RefuseC64Disk(where, why);
    }

  private:
    // Not owned: the AudioManager must outlive the sink.
    AudioManager& audio_;
};

} // namespace

std::unique_ptr<AudioSink> MakeAudioManagerSink(AudioManager& audio) {
    return std::make_unique<AudioManagerSink>(audio);
}
