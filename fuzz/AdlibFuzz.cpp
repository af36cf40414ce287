// Game 2's AdLib bank and a song, both from the input: the first two bytes give the bank's
// length, the rest is the song. The song's timeline is built and 10,000 frames of it rendered.
#include "FuzzSupport.h"

#include "audio/AdlibPlayers.h"
#include "support/AdlibWriter.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    const std::size_t bankSize = std::min<std::size_t>(size - 2, data[0] | data[1] << 8);
    const uint8_t* bank = data + 2;
    const uint8_t* song = bank + bankSize;
    const std::size_t songSize = size - 2 - bankSize;

    std::vector<vl2mus::Patch> patches;
    const bool isBank = vl2mus::ParseBank(bank, bankSize, patches);
    std::vector<vl2mus::MusEvent> events;
    bool tooLong = false;
    const bool isSong = vl2mus::ParseSong(song, songSize, events, &tooLong);

    // What the game keeps of each: cut to what its reader reaches, it must read the same.
    std::vector<vl2mus::Patch> keptPatches;
    const std::size_t bankUsed = vl2mus::BankUsedBytes(bank, bankSize);
    if (bankUsed > bankSize || vl2mus::ParseBank(bank, bankUsed, keptPatches) != isBank ||
        keptPatches.size() != patches.size())
        __builtin_trap();
    for (std::size_t i = 0; i < patches.size(); ++i)
        if (keptPatches[i].name != patches[i].name || keptPatches[i].feedback != patches[i].feedback ||
            keptPatches[i].connection != patches[i].connection ||
            keptPatches[i].carrier.totalLevel != patches[i].carrier.totalLevel ||
            keptPatches[i].modulator.waveform != patches[i].modulator.waveform)
            __builtin_trap();
    std::vector<vl2mus::MusEvent> keptEvents;
    bool keptTooLong = false;
    const std::size_t songUsed = vl2mus::SongUsedBytes(song, songSize);
    if (songUsed > songSize || vl2mus::ParseSong(song, songUsed, keptEvents, &keptTooLong) != isSong ||
        keptTooLong != tooLong || keptEvents != events)
        __builtin_trap();
    const vl2mus::Timeline timeline = vl2mus::BuildSongTimeline(events, patches, 480);
    for (std::size_t i = 1; i < timeline.size(); ++i)
        if (timeline[i].time <= timeline[i - 1].time)
            __builtin_trap();
    // Given room for one write less, or just enough, the timeline is refused or built the same.
    for (const std::size_t room : {timeline.size() - (timeline.empty() ? 0 : 1), timeline.size()}) {
        bool roomTooLong = false;
        const vl2mus::Timeline bounded = vl2mus::BuildSongTimeline(events, patches, 480, room, &roomTooLong);
        if (room < timeline.size() ? !bounded.empty() || !roomTooLong : bounded != timeline || roomTooLong)
            __builtin_trap();
    }

    AdlibMusicPlayer music;
    music.LoadBank(bank, bankSize);
    music.InitWithoutDevice();
    music.SetVolume(1.0f);
    if (music.AddSong("fuzz", song, songSize)) {
        music.Start();
        std::vector<uint8_t> buffer(4 * 1000);
        for (int i = 0; i < 10; ++i)
            music.Render(buffer.data(), static_cast<int>(buffer.size()));
    }
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    std::vector<FuzzBytes> seeds;
    const std::vector<unsigned char> bank = testsupport::MakeAdlibBank(testsupport::GeneratedAdlibPatches());
    for (const auto& [name, song] : testsupport::GeneratedAdlibSongs()) {
        FuzzBytes s{static_cast<uint8_t>(bank.size() & 0xFF), static_cast<uint8_t>(bank.size() >> 8)};
        s.insert(s.end(), bank.begin(), bank.end());
        s.insert(s.end(), song.begin(), song.end());
        seeds.push_back(s);
    }
    // One program change past the most events a song may hold, two bytes each in running
    // status: unbounded, eleven register writes of timeline per two bytes of file.
    FuzzBytes crowded{static_cast<uint8_t>(bank.size() & 0xFF), static_cast<uint8_t>(bank.size() >> 8)};
    crowded.insert(crowded.end(), bank.begin(), bank.end());
    crowded.resize(crowded.size() + 70, 0);
    crowded.insert(crowded.end(), {0x00, 0xC0, 0x00});
    crowded.resize(crowded.size() + 2 * vl2mus::kMaxSongEvents, 0);
    seeds.push_back(crowded);
    seeds.push_back({0, 0});
    // The bank and a song, each run on with zeros: the bank's padding is never read, the
    // song's becomes events after a status that takes data and none after one that takes none.
    FuzzBytes paddedBank{static_cast<uint8_t>((bank.size() + 4096) & 0xFF),
                         static_cast<uint8_t>((bank.size() + 4096) >> 8)};
    paddedBank.insert(paddedBank.end(), bank.begin(), bank.end());
    paddedBank.resize(paddedBank.size() + 4096, 0);
    const std::vector<unsigned char> song = testsupport::GeneratedAdlibSongs()[1].second;
    paddedBank.insert(paddedBank.end(), song.begin(), song.end());
    seeds.push_back(paddedBank);
    for (const std::vector<unsigned char>& tail :
         {std::vector<unsigned char>{}, std::vector<unsigned char>{0, 0xFC}}) {
        FuzzBytes paddedSong{static_cast<uint8_t>(bank.size() & 0xFF),
                             static_cast<uint8_t>(bank.size() >> 8)};
        paddedSong.insert(paddedSong.end(), bank.begin(), bank.end());
        paddedSong.insert(paddedSong.end(), song.begin(), song.end());
        paddedSong.insert(paddedSong.end(), tail.begin(), tail.end());
        paddedSong.resize(paddedSong.size() + 4096, 0);
        seeds.push_back(paddedSong);
    }
    return seeds;
}
