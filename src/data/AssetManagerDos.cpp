// The DOS art: the DOS versions' picture libraries standing in for the Amiga pictures, the
// DOS font, game 1's decal sheet, the DOS decals and the cursor pictures.
#include "data/AssetManager.h"

#include "audio/AdlibBank.h"
#include "audio/AdlibTimeline.h"
#include "audio/AudioManager.h"
#include "audio/ExtractD64File.h"
#include "audio/PcSpeakerData.h"
#include "audio/PcSpeakerVl2.h"

#include "data/BitmapLibrary.h"
#include "data/Counted.h"
#include "data/DosArtMode.h"
#include "data/DosExeBlocks.h"
#include "data/DosLibrary.h"
#include "data/DosShapes.h"
#include "data/ExeBlock.h"
#include "data/ExeFont.h"
#include "data/ExeIcon.h"
#include "data/Exepack.h"
#include "data/GameDataFile.h"
#include "data/GameFiles.h"
#include "data/GameFolder.h"
#include "data/LibPRules.h"
#include "data/ZipReader.h"
#include "game/CarSets.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"
#include "gfx/SFont/SFont.h"
#include "race/RaceSettings.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kLibPSource = 1;
constexpr int kDecalPicture = 280;
constexpr int kFirstDosDecal = 186;
constexpr int kDosDecals = 8;
constexpr int kCursorStrip = 1;
constexpr int kPaintSlotA = 7;
constexpr int kPaintSlotB = 6;
// Game 2's icons sit this far into its Amiga executable.
constexpr std::size_t kGame2IconBase = 11012;
// The one picture of game 2's DOS art drawn with colours of its own.
constexpr int kOwnColoursPicture = 1209;
const std::vector<uint8_t> kOwnColours = {9, 1, 8, 0, 15, 7, 11, 3, 14, 2, 4, 12, 13, 10, 6, 14};

std::vector<BitmapColor> ToBitmapColors(const std::vector<VlLibColor>& colors) {
    std::vector<BitmapColor> out(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
        out[i] = BitmapColor{colors[i].r, colors[i].g, colors[i].b, colors[i].a};
    return out;
}

// Clears the alpha bits of every pixel where `keep` says false (row-major over w x h).
template <typename Keep> void ClearAlphaWhere(Bitmap& picture, int w, int h, Keep keep) {
    SDL_Surface* s = picture.GetSurface();
    if (!s || s->format->BytesPerPixel != 4)
        return;
    if (SDL_LockSurface(s) != 0)
        return;
    const int rows = std::min(h, s->h);
    const int columns = std::min(w, s->w);
    for (int y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < columns; ++x)
            if (!keep(x, y))
                row[x] &= ~s->format->Amask;
    }
    SDL_UnlockSurface(s);
    picture.UpdateTexture();
}

// A DOS picture handed to a scene to own (a race's cars and roadside, an intro's screens):
// its pixels count against its file's total for as long as it lives.
class OwnedDosPicture : public Bitmap {
  public:
    OwnedDosPicture(std::shared_ptr<uint64_t> live, uint64_t pixels)
        : live_(std::move(live)), pixels_(pixels) {
        *live_ += pixels_;
    }
    OwnedDosPicture(const OwnedDosPicture&) = delete;
    OwnedDosPicture& operator=(const OwnedDosPicture&) = delete;
    ~OwnedDosPicture() override { *live_ -= pixels_; }

  private:
    std::shared_ptr<uint64_t> live_;
    uint64_t pixels_;
};

} // namespace

const char* AssetManager::DosZipName(GameId game) {
    return game == kGame2 ? "vl2pc.zip" : "vl1pc.zip";
}

std::vector<unsigned char> AssetManager::ReadDosFile(GameId game, const std::string& name,
                                                     const std::string& label, std::string* why) {
    // Both games' DOS files share their names; a loose one belongs to a game only when that
    // game's DOS data file lies beside it, else the game's own zip is asked.
    const fs::path zip = gameFolder_ / DosZipName(game);
    const std::string member = game == kGame2 ? name : "VL1/" + name;
    const bool loose = DosFilesLoose(game);
    if (!(loose && LooseFileThere(gameFolder_ / name)) && ZipLost(zip, {label}))
        return {};
    std::string reason;
    std::vector<unsigned char> bytes = loose ? ReadGameFile(gameFolder_ / name, zip, member, label, &reason)
                                             : ReadZipMember(gameFolder_ / name, zip, member, label, &reason);
    if (why)
        *why = reason;
    else if (!reason.empty())
        NoteUnread(DosFileSource(game, name), reason, {label});
    return bytes;
}

bool AssetManager::DosFilesLoose(GameId game) const {
    return !FindFileNoCase(gameFolder_, game == kGame2 ? "VL2_DATA" : "HOT_DATA").empty();
}

std::optional<GameId> AssetManager::LooseExeGame() const {
    const GameId other = game_ == kGame2 ? kGame1 : kGame2;
    if (DosFilesLoose(game_))
        return game_;
    if (DosFilesLoose(other))
        return other;
    return std::nullopt;
}

std::vector<unsigned char> AssetManager::ReadDosExe(GameId game, std::string& why) {
    const fs::path loose = gameFolder_ / "VL.EXE";
    const fs::path zip = FindFileNoCase(gameFolder_, DosZipName(game));
    const std::string member = game == kGame2 ? "VL.EXE" : "VL1/VL.EXE";
    const std::string label = "DOS art";
    if (DosFilesLoose(game) && LooseFileThere(loose))
        return ReadGameFile(loose, zip, member, label, &why);
    if (!zip.empty() && ZipContains(zip, member))
        return ReadZipMember(loose, zip, member, label, &why);
    return ReadDosFile(game, "VL.EXE", label);
}

AssetManager::MemberSource AssetManager::GameFileSource(const fs::path& loose, const std::string& zip,
                                                        const std::string& member) const {
    if (LooseFileThere(loose))
        return {loose.lexically_relative(gameFolder_).generic_string(),
                loose.lexically_relative(gameFolder_).generic_string() + " in the game folder"};
    return {zip, member + " in " + zip};
}

AssetManager::MemberSource AssetManager::DosFileSource(GameId game, const std::string& name) const {
    const std::string zip = DosZipName(game);
    const std::string member = game == kGame2 ? name : "VL1/" + name;
    if (DosFilesLoose(game))
        return GameFileSource(gameFolder_ / name, zip, member);
    return {zip, member + " in " + zip};
}

bool AssetManager::ReadDosIndex(const std::vector<unsigned char>& bytes, bool game2Form,
                                DosBitmapLibrary& index, const MemberSource& source, const char* instead) {
    dosSources_[&index] = source;
    try {
        index = ReadDosBitmapLibrary(bytes, game2Form);
        NoteRefusedDosPictures(bytes, index, source);
        return true;
    } catch (const std::exception& e) {
        // One library may be read for several uses (game 1's LIB2 for its art and the decals).
        if (unusableDosLibraries_.insert(source.name).second)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "AssetManager: %s is unusable: %s; %s",
                        source.name.c_str(), e.what(), instead);
        index = {};
        return false;
    }
}

void AssetManager::NoteRefusedDosPictures(const std::vector<unsigned char>& bytes,
                                          const DosBitmapLibrary& index, const MemberSource& source) {
    // One byte a record: the start tells what the unpacker would refuse later, when a race or a
    // scene asks for the picture and would be given nothing to draw.
    for (std::size_t picture = 0; picture < index.entries.size(); ++picture) {
        const DOSBitmapEntry_t& entry = index.entries[picture];
        const char* why = DosPictureRefusal(entry, DosPackedBytes(bytes, entry));
        if (!why)
            continue;
        refusedDosPictures_.insert({&index, static_cast<int>(picture)});
        leftOut_.Note(source.name, index.count, static_cast<int>(picture), why, source.file);
    }
}

void AssetManager::ReleaseBytes(std::vector<unsigned char>& bytes) {
    std::vector<unsigned char>().swap(bytes);
}

void AssetManager::TrimKeptBytes(std::vector<unsigned char>& bytes, KeptKind kind) {
    uint64_t used = bytes.size();
    switch (kind) {
    case KeptKind::kData:
        return;
    case KeptKind::kGame1Library:
    case KeptKind::kGame2Library:
        // A library padded far past its pictures (a zip member may run to the largest file a
        // game has) would otherwise keep megabytes no picture reaches.
        TrimDosLibrary(bytes, kind == KeptKind::kGame2Library);
        return;
    case KeptKind::kAdlibBank:
        used = vl2mus::BankUsedBytes(bytes.data(), bytes.size());
        break;
    case KeptKind::kAdlibSong:
        used = vl2mus::SongUsedBytes(bytes.data(), bytes.size());
        break;
    case KeptKind::kGame1Executable:
        used = pcspk::Vl1UsedBytes(bytes.data(), bytes.size());
        break;
    case KeptKind::kGame2Executable:
        used = pcspk::Vl2UsedBytes(bytes.data(), bytes.size());
        break;
    case KeptKind::kC64Disk:
        used = D64UsedBytes(bytes.data(), bytes.size(), AudioManager::kC64ProgramFiles);
        break;
    }
    // An empty member would read as a missing one.
    if (used >= bytes.size() || used == 0)
        return;
    bytes.resize(static_cast<std::size_t>(used));
    bytes.shrink_to_fit();
}

std::string AssetManager::RefusedSound(const std::vector<unsigned char>& bytes, KeptKind kind) {
    switch (kind) {
    case KeptKind::kAdlibBank: {
        std::vector<vl2mus::Patch> patches;
        return vl2mus::ParseBank(bytes.data(), bytes.size(), patches) ? "" : "it is no AdLib instrument bank";
    }
    case KeptKind::kAdlibSong: {
        std::vector<vl2mus::MusEvent> events;
        bool tooLong = false;
        if (vl2mus::ParseSong(bytes.data(), bytes.size(), events, &tooLong))
            return "";
        return tooLong ? "it is longer than any of the game's songs" : "it is no AdLib song";
    }
    default:
        // An executable is offered to both games' PC-speaker readers, of which one refuses it
        // even in an undamaged folder (its own game's zip copy is checked by RefusedExecutable);
        // a C64 disk tells what it lacks itself when the sound opens.
        return "";
    }
}

std::string AssetManager::RefusedExecutable(const std::vector<unsigned char>& offered,
                                            const std::string& unpackError, GameId game) {
    const std::string unpacks = "it does not unpack (" + unpackError + ")";
    if (game == kGame1) {
        if (!unpackError.empty())
            return unpacks;
        std::vector<std::vector<VlNote>> segments;
        return pcspk::ReadVl1SongSegments(offered.data(), offered.size(), segments)
                   ? ""
                   : "it holds none of Vorlance's PC speaker songs";
    }
    if (pcspk::HoldsVl2Loops(pcspk::ReadVl2Loops(offered.data(), offered.size())))
        return "";
    return unpackError.empty() ? "it holds none of Vorlance 2's PC speaker loops" : unpacks;
}

std::string AssetManager::ShortExecutable(std::size_t bytes) {
    return "it holds " + Counted(bytes, "byte", "bytes") + " unpacked, fewer than the game reads from it";
}

bool AssetManager::KeepFileBytes(std::vector<unsigned char>& into, std::vector<unsigned char> bytes,
                                 KeptKind kind, const MemberSource& source, std::string* refusal,
                                 const std::string& loss) {
    ReleaseBytes(into);
    if (bytes.empty())
        return false;
    TrimKeptBytes(bytes, kind);
    const std::string& file = source.file;
    const auto size = static_cast<unsigned long long>(bytes.size());
    const uint64_t pixels = (bytes.size() + kHeldBytesPerPixel - 1) / kHeldBytesPerPixel;
    // Sound first: a sound member past its share is left out as too long whatever else the file
    // holds, and is not read by its player's checks.
    std::string why;
    if (IsSound(kind) && waitingSoundBytes_[file] + bytes.size() > kMaxFileSoundBytes)
        why = "its " + std::to_string(size) + " bytes would take the sound members of " + file + " past " +
              std::to_string(kMaxFileSoundBytes) + " bytes";
    if (why.empty())
        why = RefusedSound(bytes, kind);
    if (why.empty() && FileHeld(file) + pixels > kMaxFileHeldPixels)
        why = "its " + std::to_string(size) + " bytes would take what is kept of " + file + " past " +
              std::to_string(kMaxFileHeldPixels * kHeldBytesPerPixel) + " bytes";
    if (!why.empty()) {
        leftOut_.NoteMember(source.name, why, file, loss);
        if (refusal)
            *refusal = why;
        return false;
    }
    into = std::move(bytes);
    if (IsSound(kind))
        waitingSoundBytes_[file] += into.size();
    else
        keptMemberFiles_[&into] = file;
    return true;
}

bool AssetManager::LeaveOutShortCarData(std::vector<unsigned char>& data, const MemberSource& source,
                                        GameId form, const std::string& loss) {
    if (data.empty())
        return false;
    const std::string why = DosCarDataShortfall(data, form);
    if (why.empty())
        return false;
    // Game 2's cars read the start of the file; a race's opponent pictures read on: a file that
    // holds the cars' records but not the pictures stays for the cars, as it always has.
    if (form == kGame2 && data.size() >= kVl2DosCarRecordBytes) {
        leftOut_.NoteMember(source.name, why, source.file, "DOS opponent pictures in races");
        return false;
    }
    leftOut_.NoteMember(source.name, why, source.file, loss);
    ReleaseBytes(data);
    return true;
}

void AssetManager::CheckDosShapes() {
    if (vl2Shp_.empty() || !IsGame2DosArt())
        return;
    const std::vector<unsigned char> directory = GetDosExeData(kGame2DosShapeDirectory);
    // Without the executable's directory no shape is read, whatever the shapes file holds.
    if (directory.size() < kGame2DosShapeDirectory.length)
        return;
    DosShapeCount count;
    const std::string why = DosShapesShortfall(vl2Shp_, directory, &count);
    if (why.empty())
        return;
    // The file stays: the race's readers take every shape it holds whole, as they always have.
    const MemberSource source = DosFileSource(kGame2, "VL2_SHP");
    leftOut_.NoteMember(source.name, why, source.file,
                        count.cut >= count.read ? "DOS roadside shapes"
                                                : std::to_string(count.cut) + " of its " +
                                                      std::to_string(count.read) + " DOS roadside shapes");
}

uint64_t AssetManager::FileHeld(const std::string& file) {
    const uint64_t sound = (waitingSoundBytes_[file] + kHeldBytesPerPixel - 1) / kHeldBytesPerPixel;
    return keptPicturePixels_[file] + *OwnedPicturePixels(file) + KeptMemberPixels(file) + sound;
}

uint64_t AssetManager::KeptMemberPixels(const std::string& file) const {
    uint64_t bytes = 0;
    for (const auto& [kept, from] : keptMemberFiles_)
        if (from == file)
            bytes += kept->size();
    return (bytes + kHeldBytesPerPixel - 1) / kHeldBytesPerPixel;
}

void AssetManager::ClearDosArt() {
    ReleaseBytes(lib1_);
    ReleaseBytes(lib2_);
    ReleaseBytes(lib3_);
    ReleaseBytes(vl2Shp_);
    ReleaseBytes(dosDataFile_);
    lib1Index_ = {};
    lib2Index_ = {};
    lib3Index_ = {};
}

void AssetManager::LoadDosArt() {
    // Game 2's executable as the sound set-up read it, if it did.
    std::optional<ReadExecutable> vl2Exe = std::move(vl2DosExe_);
    vl2DosExe_.reset();
    ForgetMissingPictures();
    SetDosArtMode(kAmigaArt);
    SetVl2DosMode(false);
    if (game_ != kGame1 && game_ != kGame2)
        return;
    // The game's DOS zip that cannot be opened costs its DOS art, chosen or not; its line says
    // what the game shows instead when the art was chosen.
    const bool zipLost =
        !DosFilesLoose(game_) &&
        ZipLost(gameFolder_ / DosZipName(game_), {useDosArt_ ? "DOS art (using the Amiga art)" : "DOS art"});
    if (!useDosArt_)
        return;
    if (zipLost) {
        ClearDosArt();
        return;
    }
    const bool g2 = game_ == kGame2;
    const char* zipName = DosZipName(game_);
    const std::string label = "DOS art";
    const KeptKind library = g2 ? KeptKind::kGame2Library : KeptKind::kGame1Library;
    // Each is read and kept (or refused) before the next is read, so a file padded to its
    // limit costs its bytes only while it is trimmed. A library is read at once: one that does
    // not read is told as itself, before what it keeps takes the file's total from the rest.
    const char* amiga = "using the Amiga art";
    // What a file that is there but gives nothing costs, in its line of the report (an empty
    // file is told as itself, not as the zip the folder may not hold).
    const std::string noArt = "DOS art (using the Amiga art)";
    auto keep = [&](std::vector<unsigned char>& into, const char* name, KeptKind kind,
                    const std::string& loss) {
        KeepFileBytes(into, ReadDosFile(game_, name, loss), kind, DosFileSource(game_, name), nullptr, loss);
    };
    auto keepLibrary = [&](std::vector<unsigned char>& into, DosBitmapLibrary& index, const char* name) {
        keep(into, name, library, noArt);
        return into.empty() || ReadDosIndex(into, g2, index, DosFileSource(game_, name), amiga);
    };
    ReleaseBytes(lib3_);
    const bool readable = keepLibrary(lib1_, lib1Index_, "LIB1") && keepLibrary(lib2_, lib2Index_, "LIB2") &&
                          (!g2 || keepLibrary(lib3_, lib3Index_, "LIB3"));
    if (!readable) {
        ClearDosArt();
        return;
    }
    const char* dataName = g2 ? "VL2_DATA" : "HOT_DATA";
    keep(dosDataFile_, dataName, KeptKind::kData, noArt);
    // A data file too short for the cars' readers is as good as none to them: told now, not
    // when a car or a race first asks, and the art goes on without the DOS cars as it would.
    const bool dataTooShort = LeaveOutShortCarData(dosDataFile_, DosFileSource(game_, dataName),
                                                   g2 ? kGame2 : kGame1, "DOS car pictures");
    ReleaseBytes(vl2Shp_);
    if (g2)
        keep(vl2Shp_, "VL2_SHP", KeptKind::kData, "DOS roadside shapes");

    const bool complete = !lib1_.empty() && !lib2_.empty() && (!g2 || !lib3_.empty()) &&
                          (!dosDataFile_.empty() || dataTooShort);
    if (!complete) {
        // A member its file left out is in that file's one line already: the art it costs goes
        // there too.
        bool told = false;
        for (const char* name : {"LIB1", "LIB2", "LIB3", dataTooShort ? "" : dataName})
            if (const MemberSource source = DosFileSource(game_, name);
                *name && leftOut_.MemberLeftOut(source.name)) {
                leftOut_.NoteMember(source.name, {}, source.file, noArt);
                told = true;
            }
        if (!told)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "DOS graphics need %s, using the Amiga art", zipName);
        ClearDosArt();
        return;
    }

    ReleaseBytes(game1Lib2_);
    ReleaseBytes(game1HotData_);
    game1Lib2Index_ = {};
    if (g2 && HasDosGame(gameFolder_, kGame1)) {
        const std::string cars = "Vorlance DOS cars";
        KeepFileBytes(game1Lib2_, ReadDosFile(kGame1, "LIB2", cars), KeptKind::kGame1Library,
                      DosFileSource(kGame1, "LIB2"), nullptr, cars);
        KeepFileBytes(game1HotData_, ReadDosFile(kGame1, "HOT_DATA", cars), KeptKind::kData,
                      DosFileSource(kGame1, "HOT_DATA"), nullptr, cars);
        LeaveOutShortCarData(game1HotData_, DosFileSource(kGame1, "HOT_DATA"), kGame1, cars);
        if (!game1Lib2_.empty() &&
            !ReadDosIndex(game1Lib2_, false, game1Lib2Index_, DosFileSource(kGame1, "LIB2"),
                          "the Vorlance DOS cars are left out"))
            ReleaseBytes(game1Lib2_);
    } else if (g2 && HasAmigaGame(gameFolder_, kGame1) && !DosFilesLoose(kGame1)) {
        ZipLost(gameFolder_ / DosZipName(kGame1), {"Vorlance DOS cars"});
    }

    // The executable the art reads its font and data blocks from: game 1's as the sound set-up
    // kept it, game 2's as it read it. Else it is read here, unless the sound set-up found it
    // damaged already.
    const MemberSource exeSource = DosFileSource(game_, "VL.EXE");
    if (g2 || dosExe_.empty()) {
        ReadExecutable read;
        if (g2 && vl2Exe) {
            read = std::move(*vl2Exe);
        } else if (leftOut_.MemberLeftOut(exeSource.name)) {
            read.there = true;
        } else {
            std::string why;
            const std::vector<unsigned char> bytes = ReadDosExe(game_, why);
            read.there = !bytes.empty() || !why.empty();
            if (!why.empty())
                leftOut_.NoteMember(exeSource.name, why, exeSource.file);
            else if (!bytes.empty())
                read.unpacked = exepack::Unpack(bytes);
        }
        if (read.there && !read.unpacked.error.empty() && !leftOut_.MemberLeftOut(exeSource.name))
            leftOut_.NoteMember(exeSource.name, "it does not unpack (" + read.unpacked.error + ")",
                                exeSource.file);
        if (ExepackResultOk(read.unpacked) && !read.unpacked.bytes.empty())
            dosExe_ = std::move(read.unpacked.bytes);
        else if (g2)
            // What the sound set-up kept is game 1's program: game 2's font and data blocks are
            // not in it.
            dosExe_.clear();
    }

    SetDosArtMode(g2 ? kGame2DosArt : kGame1DosArt);
    SetVl2DosMode(g2);

    const DosExeBlock& fontBlock = g2 ? kGame2DosFont : kGame1DosFont;
    if (SFont_Font* font = LoadDosExeFont(dosExe_, fontBlock.segment, fontBlock.offset)) {
        SFont_FreeFont(mainFont_);
        mainFont_ = font;
    }
    // What the art goes without, told at the start rather than where a race or a scene finds it
    // missing: with the executable's damage, or as its own when it unpacked short.
    if (!dosExe_.empty() || leftOut_.MemberLeftOut(exeSource.name))
        for (const std::string& loss : DosArtPartsMissing(dosExe_, g2))
            leftOut_.NoteMember(exeSource.name, ShortExecutable(dosExe_.size()), exeSource.file, loss);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "DOS art: LIB1 %d, LIB2 %d, LIB3 %d pictures", lib1Index_.count,
                lib2Index_.count, g2 ? lib3Index_.count : 0);
}

const AssetManager::MemberSource& AssetManager::DosSourceOf(const DosBitmapLibrary& index) const {
    static const MemberSource unknown{"", "A DOS picture library"};
    auto it = dosSources_.find(&index);
    return it == dosSources_.end() ? unknown : it->second;
}

bool AssetManager::DosPictureFits(const DosBitmapLibrary& index, int picture) {
    if (picture < 0 || static_cast<std::size_t>(picture) >= index.entries.size())
        return true; // the decoder refuses it on its own
    const DOSBitmapEntry_t& entry = index.entries[static_cast<std::size_t>(picture)];
    // Each record is small and may claim a picture of its own size for the same few packed
    // bytes: without a total, a damaged library of a few kilobytes would be kept as gigabytes.
    const MemberSource& source = DosSourceOf(index);
    const std::string& file = source.file;
    if (FileHeld(file) + uint64_t{entry.width} * entry.height <= kMaxFileHeldPixels)
        return true;
    if (refusedDosPictures_.insert({&index, picture}).second)
        leftOut_.Note(source.name, index.count, picture,
                      "would take the pictures of " + file + " past " + std::to_string(kMaxFileHeldPixels) +
                          " pixels",
                      file);
    return false;
}

std::unique_ptr<Bitmap> AssetManager::MakeKeptDosPicture(const std::vector<unsigned char>& bytes,
                                                         const DosBitmapLibrary& index, int picture,
                                                         const Palette12* ramp, bool animated,
                                                         const std::vector<VlLibColor>* colors) {
    // Told and left out at the start: asked again, it costs no copy of its packed bytes.
    if (refusedDosPictures_.count({&index, picture}) || !DosPictureFits(index, picture))
        return nullptr;
    std::unique_ptr<Bitmap> result =
        MakeDosPicture(bytes, index, picture, ramp, animated, kPaintSlotA, kPaintSlotB, colors);
    if (result) {
        const DOSBitmapEntry_t& entry = index.entries[static_cast<std::size_t>(picture)];
        keptPicturePixels_[DosSourceOf(index).file] += uint64_t{entry.width} * entry.height;
    }
    return result;
}

const std::shared_ptr<uint64_t>& AssetManager::OwnedPicturePixels(const std::string& file) {
    std::shared_ptr<uint64_t>& live = ownedPicturePixels_[file];
    if (!live)
        live = std::make_shared<uint64_t>(0);
    return live;
}

std::unique_ptr<Bitmap> AssetManager::MakeOwnedDosPicture(const std::vector<unsigned char>& bytes,
                                                          const DosBitmapLibrary& index, int picture,
                                                          const Palette12* ramp, int slotA, int slotB,
                                                          const std::vector<VlLibColor>* colors) {
    if (!DosPictureFits(index, picture))
        return nullptr;
    std::unique_ptr<Bitmap> made = MakeDosPicture(bytes, index, picture, ramp, false, slotA, slotB, colors);
    if (!made)
        return nullptr;
    const DOSBitmapEntry_t& entry = index.entries[static_cast<std::size_t>(picture)];
    auto owned = std::make_unique<OwnedDosPicture>(OwnedPicturePixels(DosSourceOf(index).file),
                                                   uint64_t{entry.width} * entry.height);
    owned->CopyFrom(made.get()); // takes the pixels over, without copying them
    owned->UpdateTexture();
    owned->SetSize(entry.width, entry.height);
    return owned;
}

std::unique_ptr<Bitmap> AssetManager::MakeDosPicture(const std::vector<unsigned char>& bytes,
                                                     const DosBitmapLibrary& index, int picture,
                                                     const Palette12* ramp, bool animated, int slotA,
                                                     int slotB, const std::vector<VlLibColor>* colors) const {
    if (picture < 0 || picture >= index.count || static_cast<std::size_t>(picture) >= index.entries.size())
        return nullptr;
    const DOSBitmapEntry_t& entry = index.entries[static_cast<std::size_t>(picture)];
    std::vector<unsigned char> planar;
    try {
        const std::vector<unsigned char> packed = ReadDosBitmapData(bytes, entry);
        // Left out, as the start told: drawn, it would be a box of colour 0.
        if (DosPictureRefused(entry, packed))
            return nullptr;
        planar = UnpackDosPictureData(entry, packed);
    } catch (const std::exception& e) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "AssetManager::MakeDosPicture: picture %d: %s", picture,
                    e.what());
        return nullptr;
    }
    std::vector<VlLibColor> palette;
    if (colors)
        palette = *colors;
    else if (ramp)
        palette = MakeDosPaintPalette(entry.flag, *ramp, slotA, slotB);
    else
        palette = MakeDefaultDosPalette(entry.flag);
    if (!colors && IsGame2DosArt() && &index != &lib3Index_ && &index != &game1Lib2Index_) {
        const std::vector<VlLibColor> ega = MakeEgaPalette(kDosColorIndexTable);
        for (std::size_t i = 1; i < 16 && i < palette.size(); ++i)
            if (i != 6 && i != 7)
                palette[i] = ega[i];
    }
    const std::vector<VlLibColor> pixels =
        DosPlanarToColors(planar, entry.width, entry.height, entry.flag, palette);
    std::unique_ptr<Bitmap> result =
        animated ? std::make_unique<AnimatedBitmap>() : std::make_unique<Bitmap>();
    result->LoadFromColors(ToBitmapColors(pixels), entry.width, entry.height, false, true, false);
    const uint64_t fourPlanes = 4 * (uint64_t{entry.width} / 8) * entry.height;
    if (entry.flag == kDosFlagTransparent && result->GetSurface() && planar.size() >= fourPlanes)
        ClearAlphaWhere(*result, entry.width, entry.height, [&](int x, int y) {
            return DosPixelIndex(planar, entry.width, entry.height, 4, x, y) != 0;
        });
    return result;
}

std::pair<const std::vector<unsigned char>*, const DosBitmapLibrary*>
AssetManager::SelectDosLibrary(int id, bool fromGame1) const {
    switch (id / 1000) {
    case 0:
        return {&lib1_, &lib1Index_};
    case 1:
        return fromGame1 ? std::pair{&game1Lib2_, &game1Lib2Index_} : std::pair{&lib2_, &lib2Index_};
    default:
        return {&lib3_, &lib3Index_};
    }
}

int AssetManager::DosSubstituteId(const Asset& request, bool& fromGame1) const {
    int id = request.game == kGame2 ? DosIdForGame2Picture(request.id)
             : IsGame2DosArt()      ? DosIdForGame1PictureInVl2Dos(request.id)
                                    : DosIdForGame1Picture(request.id);
    fromGame1 = false;
    if (id < 0 && request.game == kGame1 && IsGame2DosArt() && HasGame1DosCars()) {
        id = DosIdForGame1Picture(request.id);
        fromGame1 = id >= 1000 && id < 2000;
        if (!fromGame1)
            id = -1;
    }
    return id;
}

Bitmap* AssetManager::GetDosSubstitute(const Asset& request, bool* leftOut) {
    const int key = request.game * 1000 + request.id;
    if (auto it = dosSubstituteCache_.find(key); it != dosSubstituteCache_.end())
        return it->second.get();
    bool fromGame1 = false;
    const int id = DosSubstituteId(request, fromGame1);
    if (id < 0)
        return nullptr;
    const auto [bytes, index] = SelectDosLibrary(id, fromGame1);
    const int picture = id % 1000;
    const bool animated = LibPAssetKind(kLibPSource, request.id, request.game) == kAssetAnimated;
    const std::vector<VlLibColor> own = MakeEgaPalette(kOwnColours);
    const bool ownColours = IsGame2DosArt() && id == kOwnColoursPicture;
    std::unique_ptr<Bitmap> result =
        MakeKeptDosPicture(*bytes, *index, picture, nullptr, animated, ownColours ? &own : nullptr);
    if (!result) {
        if (leftOut)
            *leftOut = refusedDosPictures_.count({index, picture}) > 0;
        return nullptr;
    }
    const DOSBitmapEntry_t& entry = index->entries[static_cast<std::size_t>(picture)];
    result->SetSize(entry.width, entry.height);
    if (animated) {
        const AnimationGrid grid = LibPAnimationFrames(kLibPSource, request.id, request.game);
        if (grid.rows > 0 && grid.columns > 0)
            static_cast<AnimatedBitmap*>(result.get())->SetCellGrid(grid.rows, grid.columns);
    }
    Bitmap* out = result.get();
    dosSubstituteCache_[key] = std::move(result);
    return out;
}

Bitmap* AssetManager::GetDosLib2Picture(int picture, const Palette12& ramp, bool fromGame1) {
    auto& cache = fromGame1 ? game1Lib2Cache_ : lib2Cache_;
    const PaintVariantKey key{picture, ramp.empty() ? 0u : HashPalette(ramp), 0};
    if (auto it = cache.find(key); it != cache.end())
        return it->second.get();
    if (missingLib2Pictures_.count({fromGame1, key}))
        return nullptr;
    const auto [bytes, index] = SelectDosLibrary(1000 + picture, fromGame1);
    std::unique_ptr<Bitmap> result =
        MakeKeptDosPicture(*bytes, *index, picture, ramp.empty() ? nullptr : &ramp, false, nullptr);
    if (!result) {
        missingLib2Pictures_.insert({fromGame1, key});
        return nullptr;
    }
    const DOSBitmapEntry_t& entry = index->entries[static_cast<std::size_t>(picture)];
    result->SetSize(entry.width, entry.height);
    Bitmap* out = result.get();
    cache[key] = std::move(result);
    return out;
}

std::unique_ptr<Bitmap> AssetManager::MakeDosPictureById(int id, const Palette12& ramp, int slotA, int slotB,
                                                         bool fromGame1) {
    const auto [bytes, index] = SelectDosLibrary(id, fromGame1);
    return MakeOwnedDosPicture(*bytes, *index, id % 1000, ramp.empty() ? nullptr : &ramp, slotA, slotB,
                               nullptr);
}

std::unique_ptr<Bitmap> AssetManager::MakeLib1Picture(int picture, const std::vector<VlLibColor>& colors) {
    return MakeOwnedDosPicture(lib1_, lib1Index_, picture, nullptr, kPaintSlotA, kPaintSlotB, &colors);
}

std::vector<uint8_t> AssetManager::GetDosPictureIndices(int id, int& width, int& height) const {
    const auto [bytes, index] = SelectDosLibrary(id, false);
    const int picture = id % 1000;
    if (picture < 0 || static_cast<std::size_t>(picture) >= index->entries.size())
        return {};
    const DOSBitmapEntry_t& entry = index->entries[static_cast<std::size_t>(picture)];
    if (DosPictureRefused(entry, DosPackedBytes(*bytes, entry)))
        return {};
    std::vector<unsigned char> planar;
    try {
        planar = DecodeDosEntry(*bytes, entry);
    } catch (const std::exception&) {
        return {};
    }
    if (planar.size() < 4 * (uint64_t{entry.width} / 8) * entry.height)
        return {};
    std::vector<uint8_t> out(std::size_t{entry.width} * entry.height);
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x)
            out[static_cast<std::size_t>(y) * entry.width + x] =
                DosPixelIndex(planar, entry.width, entry.height, 4, x, y);
    width = entry.width;
    height = entry.height;
    return out;
}

std::vector<bool> AssetManager::GetLib2Mask(int picture) const {
    if (picture < 0 || static_cast<std::size_t>(picture) >= lib2Index_.entries.size())
        return {};
    const DOSBitmapEntry_t& entry = lib2Index_.entries[static_cast<std::size_t>(picture)];
    if (DosPictureRefused(entry, DosPackedBytes(lib2_, entry)))
        return {};
    std::vector<unsigned char> planar;
    try {
        planar = DecodeDosEntry(lib2_, entry);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<bool> mask(std::size_t{entry.width} * entry.height);
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x) {
            const uint64_t at =
                (uint64_t{entry.width} * static_cast<uint64_t>(y) + static_cast<uint64_t>(x)) / 8;
            mask[static_cast<std::size_t>(y) * entry.width + x] =
                at < planar.size() && !((planar[at] >> (7 - x % 8)) & 1);
        }
    return mask;
}

Bitmap* AssetManager::GetMaskedLib2Picture(int picture, int maskPicture) {
    const std::pair<int, int> key{picture, maskPicture};
    if (auto it = maskedLib2Cache_.find(key); it != maskedLib2Cache_.end())
        return it->second.get();
    if (maskPicture < 0 || maskPicture >= lib2Index_.count)
        return nullptr;
    // Without its mask the picture would show its whole box: it is left out with the mask.
    const DOSBitmapEntry_t& maskRecord = lib2Index_.entries[static_cast<std::size_t>(maskPicture)];
    if (DosPictureRefused(maskRecord, DosPackedBytes(lib2_, maskRecord)))
        return nullptr;
    std::unique_ptr<Bitmap> result = MakeKeptDosPicture(lib2_, lib2Index_, picture, nullptr, false, nullptr);
    if (!result)
        return nullptr;
    const std::vector<bool> mask = GetLib2Mask(maskPicture);
    const DOSBitmapEntry_t& maskEntry = lib2Index_.entries[static_cast<std::size_t>(maskPicture)];
    if (!mask.empty())
        ClearAlphaWhere(*result, maskEntry.width, maskEntry.height, [&](int x, int y) {
            return mask[static_cast<std::size_t>(y) * maskEntry.width + x];
        });
    const DOSBitmapEntry_t& entry = lib2Index_.entries[static_cast<std::size_t>(picture)];
    result->SetSize(entry.width, entry.height);
    Bitmap* out = result.get();
    maskedLib2Cache_[key] = std::move(result);
    return out;
}

std::vector<unsigned char> AssetManager::GetDosExeData(uint32_t segment, uint32_t offset,
                                                       uint32_t length) const {
    return ReadExeBlock(dosExe_, segment, offset, length);
}

std::vector<unsigned char> AssetManager::GetDosExeData(const DosExeBlock& block) const {
    return ReadDosExeBlock(dosExe_, block);
}

Bitmap* AssetManager::GetDosDecal(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= dosDecals_.size())
        return nullptr;
    return dosDecals_[static_cast<std::size_t>(i)].get();
}

bool AssetManager::HasGame1DosCars() const {
    return !game1Lib2_.empty() && !game1HotData_.empty();
}

void AssetManager::LoadCarDecals() {
    if (game_ == kGame2)
        return;
    if (!decalSource_) {
        const int mode = GetDosArtMode();
        SetDosArtMode(kAmigaArt);
        Asset request;
        request.kind = kAssetAnimated;
        request.source = kLibPSource;
        request.id = kDecalPicture;
        request.game = kGame1;
        decalSource_ = GetAsset(request);
        SetDosArtMode(mode);
        if (!decalSource_)
            throw AssetLoadError("Failed to load car decals");
        decalSource_->Crop(SDL_Rect{4, 9, 222, 51});
    }
    decalSheet_ = decalSource_;
}

void AssetManager::LoadIconStrips() {
    const std::vector<unsigned char>& amigaExe = GetCurrentAmigaExe();
    const bool g2 = game_ == kGame2;
    // Game 2's icons start 11012 bytes in; a shorter executable has none.
    std::span<const unsigned char> exe(amigaExe);
    if (g2)
        exe = amigaExe.size() >= kGame2IconBase ? exe.subspan(kGame2IconBase)
                                                : std::span<const unsigned char>{};
    icons_.clear();
    // An executable too short for its pointers loses those the DOS art does not draw instead.
    bool exeShort = false;
    const auto noteShort = [this, &exeShort] {
        if (exeShort && icons_.size() < static_cast<std::size_t>(kExeIconRows))
            NoteAmigaExeLoss("mouse pointers");
    };
    for (int i = 0; i < kExeIconRows; ++i) {
        const int row = g2 && i == 2 ? 1 : i;
        std::vector<VlLibColor> pixels;
        DecodeExeIconByRow(exe, row, pixels);
        const ExeIconSize size = GetExeIconSize(row);
        exeShort = exeShort || pixels.empty();
        if (pixels.empty())
            continue; // no picture rather than one of missing pixels
        auto picture = std::make_unique<Bitmap>();
        picture->LoadFromColors(ToBitmapColors(pixels), size.width, size.height, false, false, false);
        picture->SetSize(size.width, size.height);
        icons_[i] = std::move(picture);
    }
    if (!IsDosArt()) {
        noteShort();
        return;
    }
    const int count = IsGame2DosArt() ? 3 : 4;
    const int width = IsGame2DosArt() ? 16 : 24;
    std::unique_ptr<Bitmap> strip =
        MakeDosPicture(lib1_, lib1Index_, kCursorStrip, nullptr, false, kPaintSlotA, kPaintSlotB, nullptr);
    for (int j = 0; j < count && strip && strip->GetSurface(); ++j) {
        auto cursor = std::make_unique<Bitmap>(width, 16, 32);
        if (!cursor->GetSurface())
            break;
        SDL_Rect from{0, 16 * j, width, 16};
        SDL_SetSurfaceBlendMode(strip->GetSurface(), SDL_BLENDMODE_NONE);
        SDL_BlitSurface(strip->GetSurface(), &from, cursor->GetSurface(), nullptr);
        cursor->UpdateTexture();
        cursor->SetSize(width, 16);
        icons_[j] = std::move(cursor);
    }
    if (auto it = icons_.find(1); it != icons_.end() && it->second) {
        icons_[4] = std::make_unique<Bitmap>(*it->second);
        icons_[5] = std::make_unique<Bitmap>(*it->second);
    }
    noteShort();
}

void AssetManager::LoadDosDecals() {
    dosDecals_.clear();
    ReleaseBytes(decalLibrary_);
    decalIndex_ = {};
    MemberSource source = GameFileSource(gameFolder_ / "VLSE" / "LIB2", "vlsepc.zip", "VLSE/LIB2");
    KeepFileBytes(decalLibrary_,
                  ReadFolderFile(gameFolder_ / "VLSE" / "LIB2", gameFolder_ / "vlsepc.zip", "VLSE/LIB2",
                                 "SE decals", {"SE decals"}),
                  KeptKind::kGame1Library, source);
    // Game 1's LIB2 may be kept already (game 1's DOS art, or game 2's borrowed cars): the
    // decals are drawn from those bytes rather than a second copy of the file.
    const std::vector<unsigned char>* library = &decalLibrary_;
    if (decalLibrary_.empty()) {
        source = DosFileSource(kGame1, "LIB2");
        const std::vector<unsigned char>* kept = nullptr;
        if (!lib2_.empty() && game_ == kGame1 && DosSourceOf(lib2Index_).name == source.name)
            kept = &lib2_;
        else if (!game1Lib2_.empty() && DosSourceOf(game1Lib2Index_).name == source.name)
            kept = &game1Lib2_;
        if (kept)
            library = kept;
        else
            KeepFileBytes(decalLibrary_, ReadDosFile(kGame1, "LIB2", "DOS decals"), KeptKind::kGame1Library,
                          source);
    }
    if (library->empty())
        return;
    if (!ReadDosIndex(*library, false, decalIndex_, source, "the cars go without DOS decals")) {
        ReleaseBytes(decalLibrary_);
        return;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LIB2: parsed %d entries", decalIndex_.count);
    for (int i = 0; i < kDosDecals; ++i) {
        const int picture = kFirstDosDecal + i;
        // Counted with the other pictures of their file: a damaged one would add eight of the
        // largest pictures to what its total allows.
        std::unique_ptr<Bitmap> decal =
            MakeKeptDosPicture(*library, decalIndex_, picture, nullptr, false, nullptr);
        if (decal) {
            const DOSBitmapEntry_t& entry = decalIndex_.entries[static_cast<std::size_t>(picture)];
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LIB2: loaded DOS decal %d (%dx%d)", i, entry.width,
                        entry.height);
        } else if (picture >= decalIndex_.count) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "LIB2: decal index %d out of range (%d entries), skipping", picture,
                        decalIndex_.count);
        }
        dosDecals_.push_back(std::move(decal));
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Loaded %zu DOS decals from LIB2", dosDecals_.size());
}
