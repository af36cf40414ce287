#pragma once
// Game 2's own PC-speaker loops and songs, read from its unpacked DOS executable.
#include "audio/PcSpeakerData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcspk {

// A song built from the executable's repeat table stops growing here (about an hour of the
// shortest notes): repeat counts go up to 32767, so a small file could otherwise ask for
// hundreds of megabytes.
inline constexpr std::size_t kMaxSongNotes = 262144;
// All songs together: the table may open a song at every copy of its first track, each filled
// to the limit above. Past this (4 MiB of notes, a hundred times the game's own songs) the
// songs are refused whole.
inline constexpr std::size_t kMaxAllSongNotes = 4 * kMaxSongNotes;

std::vector<LoopSong> ReadVl2Loops(const std::uint8_t* bytes, std::size_t size);
// Whether loops read by ReadVl2Loops are game 2's own, so that its executable is the one read.
bool HoldsVl2Loops(const std::vector<LoopSong>& loops);
// How many leading bytes of game 2's executable its loop and song readers reach: cut there,
// the loops read as from the whole executable, refused ones included, and so do the songs of
// an executable whose loops are game 2's (the only one whose songs are read).
std::uint64_t Vl2UsedBytes(const std::uint8_t* bytes, std::size_t size);
// Whether the executable reaches the end of the song table ReadVl2Songs reads.
bool HoldsVl2SongTable(const std::uint8_t* bytes, std::size_t size);
// False, the songs left empty, when there is no song table or its songs together pass
// kMaxAllSongNotes.
bool ReadVl2Songs(const std::uint8_t* bytes, std::size_t size, std::vector<std::vector<VlNote>>& songs);

} // namespace pcspk
