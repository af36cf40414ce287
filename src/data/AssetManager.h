#pragma once
// Owner of everything the running game takes from the player's copy of a game: the game
// files, the decoded pictures and their caches, the fonts, the stock palettes, the option
// settings and the sound front end.
#include "data/AssetLoadError.h"
#include "data/BitmapLibrary.h"
#include "data/DosLibrary.h"
#include "data/Exepack.h"
#include "data/GameFolder.h"
#include "data/GameId.h"
#include "data/GameSettings.h"
#include "data/LeftOutReport.h"
#include "data/VlLibColor.h"
#include "gfx/Asset.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class AudioManager;
class AudioSink;
class Bitmap;
struct SoundAvailability;
struct DosExeBlock;
struct SFont_Font;

// The key of every cache of painted pictures.
struct PaintVariantKey {
    int32_t id = 0;
    uint32_t paletteHash = 0;
    int32_t game = 0;
    friend bool operator<(const PaintVariantKey& a, const PaintVariantKey& b) {
        if (a.id != b.id)
            return a.id < b.id;
        if (a.game != b.game)
            return a.game < b.game;
        return a.paletteHash < b.paletteHash;
    }
};

uint32_t HashPalette(const Palette12& palette);

// Logs, once per picture, which Amiga pictures the DOS art still shows.
void NoteAmigaPictureInDosMode(const Asset& request, const char* label);

class AssetManager {
  public:
    using GameSearchPath = ::GameSearchPath;

    // The game files of one game, as taken from its two Amiga disk images.
    struct GameData {
        std::vector<unsigned char> disk1Image;
        std::vector<unsigned char> disk2Image;
        std::vector<unsigned char> amigaExe;
        std::vector<unsigned char> libStart;
        // Why the disk reader refused libstart.p, which is then empty (empty when it gave it).
        std::string libStartRefused;
        std::vector<unsigned char> libP;
        std::vector<unsigned char> dataFile;
        std::vector<unsigned char> vl2End;
        // Disk 1 as the folder gives it ("VL1AMIGA_DISK1.adf", or "VL1AMIGA_DISK1.adf in
        // vl1amiga.zip"), and the player's file it counts against (the image, or the zip).
        std::string disk1Name;
        std::string disk1File;
        // Disk 2 the same way: lib.p and the data file come from it.
        std::string disk2Name;
        std::string disk2File;
        BitmapLibrary library;
        std::vector<Palette12> paletteTable;
        // Pixels of the library's pictures decoded so far (bounded by kMaxLibraryPixels).
        uint64_t decodedPixels = 0;
    };

    AssetManager();
    ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    // Loads the chosen game's files, texts, fonts, palettes, sound and settings. Throws
    // AssetLoadError when the game's data cannot be loaded.
    void Init(const std::filesystem::path& folder, bool muted, GameId game, bool useDosArt);
    // Init in two steps, for a start that loads beside the window. `Load` does all of it but
    // the sound devices: the sound files are read and the AudioManager made (unless muted), so
    // what is built afterwards can hold it. `OpenSound` then hands it the sounds, which opens
    // its devices, and applies the sound settings; it must wait until nothing changes SDL's
    // hints any more (the window, the renderer and the controller are made), since opening a
    // device reads them. With `soundOn` false (no sound system, no mixer), or when the
    // AudioManager cannot start, it is dropped and the game runs silent, as a muted one does:
    // it is handed back, for the caller to destroy once nothing made with it holds it.
    void Load(const std::filesystem::path& folder, bool muted, GameId game, bool useDosArt);
    [[nodiscard]] std::unique_ptr<AudioManager> OpenSound(bool soundOn);
    // Decodes every picture of the game and builds the picture sets made from them.
    void ReadAssets();

    // Pictures.
    Bitmap* GetAsset(const Asset& request);
    void UpdateAsset(const std::vector<unsigned char>& libP, int index, const std::vector<VlLibColor>& paint,
                     GameId game);
    void UpdateAssetUnpainted(const std::vector<unsigned char>& libP, int index, GameId game);
    // Prepares the picture in a paint (an opponent's car). The painted copy goes to the
    // painted cache only, where the car picture looks for it.
    void UpdateAssetPainted(const std::vector<unsigned char>& libP, int index, int paint, GameId game);
    Bitmap* GetPaintedAsset(const std::vector<unsigned char>& libP, const Asset& request,
                            const Palette12& ramp);
    void CreateAndCachePaletteVariant(const std::vector<unsigned char>& libP, const Asset& request,
                                      const Palette12& ramp, const PaintVariantKey& key);
    Palette12 GetAssetPalette(const Asset& request) const;
    Bitmap* GetCarDecals() const { return decalSheet_; }

    // DOS art: pictures of the DOS versions' libraries (ids are library x 1000 + picture).
    // `ramp` and `colors` may be null; `slotA`/`slotB` are the DOS colours the ramp's shades
    // 2 and 6 replace.
    // Where a DOS library, data file or sound member is read from: `file`, the player's file
    // it counts against (a zip for all the members read from it, or the loose file), and
    // `name`, the member as the warnings name it.
    struct MemberSource {
        std::string file;
        std::string name;
    };
    // Whether picture `picture` of `index` may join the kept pictures without taking its file
    // past kMaxFileHeldPixels.
    bool DosPictureFits(const DosBitmapLibrary& index, int picture);
    // The file a DOS library index was read from (ReadDosIndex), which its pictures are
    // counted against.
    const MemberSource& DosSourceOf(const DosBitmapLibrary& index) const;
    // Pixels of the pictures of `file` that callers own now (MakeOwnedDosPicture).
    const std::shared_ptr<uint64_t>& OwnedPicturePixels(const std::string& file);
    std::unique_ptr<Bitmap> MakeOwnedDosPicture(const std::vector<unsigned char>& bytes,
                                                const DosBitmapLibrary& index, int picture,
                                                const Palette12* ramp, int slotA, int slotB,
                                                const std::vector<VlLibColor>* colors);
    // MakeDosPicture (both paint slots the usual ones) for a picture the manager keeps: null
    // when it would not fit, and counted in its library's total when made.
    std::unique_ptr<Bitmap> MakeKeptDosPicture(const std::vector<unsigned char>& bytes,
                                               const DosBitmapLibrary& index, int picture,
                                               const Palette12* ramp, bool animated,
                                               const std::vector<VlLibColor>* colors);
    std::unique_ptr<Bitmap> MakeDosPicture(const std::vector<unsigned char>& bytes,
                                           const DosBitmapLibrary& index, int picture, const Palette12* ramp,
                                           bool animated, int slotA, int slotB,
                                           const std::vector<VlLibColor>* colors) const;
    // With `leftOut`, tells whether a null answer is a picture its DOS file left out.
    Bitmap* GetDosSubstitute(const Asset& request, bool* leftOut = nullptr);
    Bitmap* GetDosLib2Picture(int picture, const Palette12& ramp, bool fromGame1);
    // Pictures the caller owns: their pixels count against their file's total while they live.
    std::unique_ptr<Bitmap> MakeDosPictureById(int id, const Palette12& ramp, int slotA, int slotB,
                                               bool fromGame1);
    std::unique_ptr<Bitmap> MakeLib1Picture(int picture, const std::vector<VlLibColor>& colors);
    std::vector<uint8_t> GetDosPictureIndices(int id, int& width, int& height) const;
    Bitmap* GetMaskedLib2Picture(int picture, int maskPicture);
    std::vector<bool> GetLib2Mask(int picture) const;
    std::vector<unsigned char> GetDosExeData(uint32_t segment, uint32_t offset, uint32_t length) const;
    std::vector<unsigned char> GetDosExeData(const DosExeBlock& block) const;
    Bitmap* GetDosDecal(int i) const;
    bool HasDosDecals() const { return !dosDecals_.empty(); }
    const std::map<int, std::unique_ptr<Bitmap>>& GetIcons() const { return icons_; }
    const std::vector<unsigned char>& GetVl2Shp() const { return vl2Shp_; }
    const std::vector<unsigned char>& GetDosDataFile() const { return dosDataFile_; }
    const DosBitmapLibrary& GetLib2Index() const { return lib2Index_; }
    const std::vector<unsigned char>& GetDosExe() const { return dosExe_; }
    const DosBitmapLibrary& GetGame1Lib2Index() const { return game1Lib2Index_; }
    const std::vector<unsigned char>& GetGame1HotData() const { return game1HotData_; }
    bool HasGame1DosCars() const;

    // Fonts, palettes, sound.
    SFont_Font* GetMainFont() const { return mainFont_; }
    SFont_Font* GetDebugFont() const { return debugFont_; }
    SFont_Font* GetNewspaperFont() const { return newspaperFont_; }
    std::vector<VlLibColor> GetStockPalette(int number) const;
    AudioManager* GetAudio() const { return audio_.get(); }

    // Options (references, so the settings dialog can write through them).
    bool& ShowZoneOverlays() { return settings_.debugShowZoneOverlays; }
    bool& HillOcclusion() { return settings_.hillOcclusion; }
    bool& ExtraAnimations() { return settings_.extraAnimations; }
    bool& BetterClickboxes() { return settings_.betterClickboxes; }
    bool& AnalogSteering() { return settings_.analogSteering; }
    bool& UncapTopSpeed() { return settings_.uncapTopSpeed; }
    bool& Vl2FixBugs() { return settings_.vl2FixBugs; }
    bool& SmoothRacing() { return settings_.smoothRacing; }
    bool& SkipIntro() { return settings_.skipIntro; }
    bool UsesDosArt() const { return useDosArt_; }
    int GetRecordScale() const { return settings_.recordScale; }
    const std::filesystem::path& GetGameFolder() const { return gameFolder_; }
    GameId GetGame() const { return game_; }

    // Settings: read once at start (the sound settings by OpenSound), written at exit and by the
    // settings dialogs.
    void LoadSettings();
    void SaveSettings();

    // The game folder.
    static std::vector<GameSearchPath> GetGameSearchPaths() { return ::GetGameSearchPaths(); }
    void SetGameDirectory(const std::string& folder);
    std::filesystem::path RequireGameFile(const std::string& name) const;

    // A game's files; true when they are (now or already) loaded. On failure `error`, when
    // given, receives "<title>: <reason>"; a disk image that gives nothing is named in it, with
    // the file the game reads from it first ("Vorlance: lib.p cannot be read from
    // VL1AMIGA_DISK2.adf: it is empty").
    bool LoadGameData(GameId game, std::string* error);
    // What the current game plays without because its Amiga executable lacks something its
    // start reads (`loss`, a phrase that follows "no "): one warning for the file, by the disk
    // it came from, with every loss.
    void NoteAmigaExeLoss(const std::string& loss) { NoteAmigaExeLoss(game_, loss); }
    // `game`'s Amiga data file gives no car (`why`, a phrase that follows "cannot be used: "):
    // the reason a start ends, naming the file and its disk ("Vorlance: VL_Data on
    // VL1AMIGA_DISK2.adf in vl1amiga.zip cannot be used: ..."), or its warning in the report
    // with what the game plays without (`loss`, a phrase that follows "no ").
    std::string DescribeUnusableDataFile(GameId game, const std::string& why) const;
    // With `alsoWhy`, `why` joins a reason the file was told with before instead of yielding to it.
    void NoteDataFileLoss(GameId game, const std::string& why, const std::string& loss, bool alsoWhy = false);
    // A picture number outside `game`'s lib.p that a table of the executable or the data file
    // gives: the start told it in that file's line, so asking for it gives nothing, quietly.
    void NotePictureOutsideLibP(GameId game, int picture) { refusedPictures_.insert({game, picture}); }
    // A picture number such a table gives that lib.p holds as another kind than `kind`, the kind
    // its reader asks for: told likewise, so asking for it under that kind gives nothing, quietly.
    void NotePictureOfWrongKind(GameId game, int picture, int kind) {
        wrongKindPictures_.insert({game, picture, kind});
    }
    // The width and height of the record a picture its file left out would have been drawn from
    // (the DOS art's own picture where it draws one, else lib.p's), for a caller that keeps its
    // place; nothing when the picture is not one a file left out. The record may be damaged: the
    // caller judges the size.
    std::optional<std::pair<int, int>> LeftOutPictureSize(const Asset& request) const;
    // Whether GetAsset has a picture to look for: the DOS art's own picture standing for the
    // request, or a record of the request's game's lib.p. A scene asks so before it names another
    // game's picture, which may not be loaded.
    bool HasPictureFor(const Asset& request) const;
    // Whether `game`'s lib.p leaves picture `index` out (a damaged record), decoding it first
    // when the start has not.
    bool LibPPictureLeftOut(GameId game, int index);
    // What the pictures `game`'s lib.p left out cost (`loss`, a phrase that follows "no "), in
    // its line of the report.
    void NoteLibPLoss(GameId game, const std::string& loss);
    GameData& GetGameData(GameId game) { return gameData_[game]; }
    const GameData& FindGameData(GameId game) const;
    bool IsGameLoaded(GameId game) const { return !FindGameData(game).libP.empty(); }
    std::vector<unsigned char>& GetLibP(GameId game) { return GetGameData(game).libP; }
    std::vector<unsigned char>& GetCurrentLibP() { return GetGameData(game_).libP; }
    std::vector<unsigned char>& GetDataFile(GameId game) { return GetGameData(game).dataFile; }
    std::vector<unsigned char>& GetCurrentDataFile() { return GetGameData(game_).dataFile; }
    std::vector<unsigned char>& GetLibStart() { return GetGameData(game_).libStart; }
    std::vector<unsigned char>& GetAmigaExe(GameId game) { return GetGameData(game).amigaExe; }
    std::vector<unsigned char>& GetCurrentAmigaExe() { return GetGameData(game_).amigaExe; }
    std::vector<unsigned char>& GetVl2End() { return GetGameData(game_).vl2End; }
    BitmapLibrary& GetLibrary(GameId game) { return GetGameData(game).library; }
    std::vector<Palette12>& GetPaletteTable() { return GetGameData(game_).paletteTable; }
    const std::vector<unsigned char>& GetDisk2Image() const { return FindGameData(game_).disk2Image; }

    // An optional data file: the plain file wins over the same member of the zip; either
    // path is looked up without regard to the case of its file name. Empty when neither
    // holds it; `label` names the data in the log ("DOS art", "SE decals", ...). With `why`, a
    // file or member that is there but gives no bytes is not logged: `why` gets the reason, a
    // phrase that follows "is left out: " ("it is empty", "it is damaged (...)").
    static std::vector<unsigned char> ReadGameFile(const std::filesystem::path& file,
                                                   const std::filesystem::path& zip,
                                                   const std::string& member, const std::string& label,
                                                   std::string* why = nullptr);
    // Whether ReadGameFile takes `file` itself rather than the zip's member.
    static bool LooseFileThere(const std::filesystem::path& file);
    // The zip half of ReadGameFile alone (`file` only names the plain file in the message).
    static std::vector<unsigned char> ReadZipMember(const std::filesystem::path& file,
                                                    const std::filesystem::path& zip,
                                                    const std::string& member, const std::string& label,
                                                    std::string* why = nullptr);

    // Test seam: while set, the sound hand-off at start goes to this sink and no AudioManager
    // is made.
    static void SetAudioSinkForTesting(AudioSink* sink);

    // Car sets, by their index in the car-set table. An index outside it gives false, null
    // or an empty array.
    struct CarSetAssets {
        std::vector<unsigned char> spriteLibrary;
        std::vector<unsigned char> carData;
        DosBitmapLibrary spriteIndex;
        std::map<int, std::unique_ptr<Bitmap>> spriteCache;
        std::map<PaintVariantKey, std::unique_ptr<Bitmap>> paintedCache;
        bool enabled = false;
    };
    bool IsCarSetAvailable(int i) const;
    // Callers pass a valid index.
    bool IsCarSetUsableInArtMode(int i) const;
    bool IsCarSetEnabled(int i) const;
    void SetCarSetEnabled(int i, bool enabled);
    const std::vector<unsigned char>& GetCarSetData(int i) const;
    const DosBitmapLibrary& GetCarSetSpriteIndex(int i) const;
    // Set `i`'s data file costs the game some of its cars (`why`, a phrase that follows "is left
    // out: "; `loss`, one that follows "no "): its warning in the report, by the file the set's
    // cars are read from (a game's own data file by its disk).
    void NoteCarSetDataLoss(int i, const std::string& why, const std::string& loss);
    Bitmap* GetCarSetSprite(int i, int sprite);
    Bitmap* GetCarSetSpritePainted(int i, int sprite, const Palette12& ramp);

    // One warning for every file that had pictures or members left out since the last call and
    // was not reported before (LeftOutReport); the start calls it once its cars and scenes are
    // made, OpenSound for sound members its players refuse, the frame loop for files that lose
    // pictures later.
    void ReportLeftOut();
    // Game 2's Amiga art started without game 1's disks: one warning naming them, with the
    // pictures the art borrows from them. The start tells it once it goes on, as a start that
    // stops is told by the file that stops it alone.
    void ReportBorrowedPicturesMissing();
    const LeftOutReport& GetLeftOutReport() const { return leftOut_; }

    // How many pictures the asset cache holds (tests watch it stay flat).
    std::size_t AssetCacheSize() const { return assetCache_.size(); }

  private:
    // The folder, the embedded fonts and the current game's files (Init and SetGameDirectory).
    void OpenFolder(const std::filesystem::path& folder);
    void LoadEmbeddedFonts();
    void NoteGameTextLosses();
    void LoadAmigaExeFont();
    void InitStockPalettes();
    // The sound sources among the player's files, read by Load and handed over by OpenSound.
    struct PendingSounds {
        // Game 1's DOS executable, unpacked, and whether it was the loose VL.EXE.
        std::vector<unsigned char> pcSpeakerExe;
        bool pcSpeakerExeLoose = false;
        // Game 2's executables that may hold its own loops, in the order they are tried.
        std::vector<std::vector<unsigned char>> vl2PcSpeaker;
        std::vector<unsigned char> adlibBank;
        // The AdLib bank that is there but was left out: its source's name and why.
        std::string adlibRefused;
        std::string adlibWhy;
        // An AdLib song with its title and the file it was read from, which loses it when the
        // player refuses it.
        struct Song {
            std::string title;
            std::vector<unsigned char> bytes;
            MemberSource source;
        };
        std::vector<Song> adlibSongs;
        Song adlibWinPiece;
        std::vector<unsigned char> c64Disk;
        // The C64 disk that is there but does not read: its name and why.
        std::string c64Refused;
        std::string c64Why;
        // Whether disk 1 gives all five files of the Amiga music as its player takes them
        // (CheckAmigaSounds).
        bool amigaMusic = false;
    };
    void ReadSounds(bool muted);
    // The waiting sound members, taken out of their files' accounts (null when none wait).
    std::unique_ptr<PendingSounds> TakePendingSounds();
    // False when the AudioManager did not start.
    bool HandOverSounds(PendingSounds& sounds);
    // Tells the Amiga sound files of the first disk that their readers refuse or find too short,
    // or that lack instruments or songs the game plays (AssetManagerAmigaSounds.cpp), with what
    // the game plays without; `sounds` says what the music falls back to.
    // It also sets `sounds.amigaMusic`.
    void CheckAmigaSounds(PendingSounds& sounds);
    std::string AmigaMusicLoss(const PendingSounds& sounds) const;
    // The music sources the sound will have, told from the sources read before it opens.
    SoundAvailability MusicAvailable(const PendingSounds& sounds) const;
    // What the music plays where it would play AdLib's, which a refused bank costs: a phrase for
    // the bank's line ("using the PC speaker music").
    std::string AdlibMusicFallback(const PendingSounds& sounds) const;
    // DOS art, decals and cursor pictures (AssetManagerDos.cpp).
    void LoadDosArt();
    void LoadCarDecals();
    void LoadIconStrips();
    void LoadDosDecals();
    void ClearDosArt();
    static const char* DosZipName(GameId game);
    // `label` also names what the file gives, for the line of a zip that cannot be opened, and
    // for that of a file or member that is there but gives no bytes (empty, unreadable, damaged),
    // which goes into the report (NoteUnread) unless `why` takes its reason.
    std::vector<unsigned char> ReadDosFile(GameId game, const std::string& name, const std::string& label,
                                           std::string* why = nullptr);
    // Whether `zip` is in the folder but cannot be opened: nothing is asked of it, and `losses`
    // (what its member would have given, "PC speaker music") go to its one line in the report.
    bool ZipLost(const std::filesystem::path& zip, const std::vector<std::string>& losses);
    // ZipLost for `game`'s Amiga zip, where its two disk images are not loose in the folder
    // (LoadGameData reads those first).
    bool AmigaZipLost(GameId game, const std::vector<std::string>& losses);
    // A disk image of a game that gives nothing: `image` as the folder gives it, `file` the
    // player's file it counts against (the image, or its zip), `why` a phrase that follows
    // "is left out: " ("lib.p cannot be read from it: it is empty").
    struct DiskFault {
        std::string image;
        std::string file;
        std::string why;
    };
    // Reads `game`'s disk images and the files the game needs from them into `data`. On failure
    // `error` gets "<title>: <reason>", a disk image at fault is kept in diskChecks_, and `told`
    // says that the failure is the report's to tell (the image at fault, a zip that cannot be
    // opened) or the start's error. `quiet` leaves out the info lines (a check of the other
    // game's disks).
    bool ReadGameDisks(GameId game, GameData& data, std::string& error, bool& told, bool quiet);
    // `loss` goes to the report of the other game's disk image at fault, if one is. With
    // `check`, disks not read since the folder was opened are read now to find out, and let go.
    void NoteDiskLoss(GameId game, const std::string& loss, bool check);
    void NoteAmigaExeLoss(GameId game, const std::string& loss);
    // ReadGameFile, but a zip that cannot be opened is not asked: ZipLost tells it. A file or
    // member that is there but gives no bytes goes into the report with `losses` (NoteUnread),
    // unless `why` takes its reason.
    std::vector<unsigned char> ReadFolderFile(const std::filesystem::path& file,
                                              const std::filesystem::path& zip, const std::string& member,
                                              const std::string& label,
                                              const std::vector<std::string>& losses,
                                              std::string* why = nullptr);
    // `source` gave no bytes for `why` (a phrase that follows "is left out: "): its file's
    // report tells it once, with each of `losses`.
    void NoteUnread(const MemberSource& source, const std::string& why,
                    const std::vector<std::string>& losses);
    // Whether ReadDosFile looks for `game`'s files loose in the folder before its zip.
    bool DosFilesLoose(GameId game) const;
    // The file ReadGameFile reads `member` from: the loose file when there is one, else the zip.
    MemberSource GameFileSource(const std::filesystem::path& loose, const std::string& zip,
                                const std::string& member) const;
    // The file ReadDosFile reads `name` from.
    MemberSource DosFileSource(GameId game, const std::string& name) const;
    // Empties `bytes` and gives their memory back (clear() alone keeps it).
    static void ReleaseBytes(std::vector<unsigned char>& bytes);
    // What a kept byte array holds. A picture library keeps only what its index uses, and a
    // sound member what its player reads (the AdLib bank, an AdLib song, game 1's or game 2's
    // executable as the PC-speaker readers take it, the C64 disk as its programs are taken).
    enum class KeptKind {
        kData,
        kGame1Library,
        kGame2Library,
        // The sound members, from here to the end (IsSound).
        kAdlibBank,
        kAdlibSong,
        kGame1Executable,
        kGame2Executable,
        kC64Disk
    };
    static bool IsSound(KeptKind kind) { return kind >= KeptKind::kAdlibBank; }
    // Cuts `bytes` to what their reader reaches (nothing for plain data).
    static void TrimKeptBytes(std::vector<unsigned char>& bytes, KeptKind kind);
    // Why the player of a sound member would refuse it whole, as damaged or too long (empty
    // when it would not, and for every other kind).
    static std::string RefusedSound(const std::vector<unsigned char>& bytes, KeptKind kind);
    // Why game `game`'s PC-speaker reader would refuse its executable as offered (game 1's is
    // offered only unpacked, game 2's as it is when it does not unpack), `unpackError` saying
    // why it did not unpack; empty when the reader takes it.
    static std::string RefusedExecutable(const std::vector<unsigned char>& offered,
                                         const std::string& unpackError, GameId game);
    // Why an executable whose unpacked image (`bytes` long) its game's readers take is short of
    // a block one of them reads, a phrase that follows "is left out: ".
    static std::string ShortExecutable(std::size_t bytes);
    // Whether game 2's PC-speaker reader takes `offered`, game 2's executable (RefusedExecutable);
    // else, or when its song table is cut off, `source`'s report tells it, with what game 2 plays
    // without when `onlySource` (no other executable of the folder may give its loops).
    bool TakesGame2Executable(const std::vector<unsigned char>& offered, const std::string& unpackError,
                              const MemberSource& source, bool onlySource);
    // The game whose loose VL.EXE is in the folder, as the DOS art takes it: the one whose DOS
    // data file lies beside it (the started game's when both do); none when neither does, as
    // it may then be either game's.
    std::optional<GameId> LooseExeGame() const;
    // `game`'s VL.EXE where its DOS art reads it (ReadDosFile). A file that is there but gives
    // no bytes gets its reason in `why`; the lines of one that is not there are ReadDosFile's.
    std::vector<unsigned char> ReadDosExe(GameId game, std::string& why);
    // Keeps `bytes`, cut by TrimKeptBytes, in `into` when their player would take them, they
    // fit what the sound of their file may take (sound members, kMaxFileSoundBytes) and what is
    // left of their file's total (FileHeld); else `into` stays empty and the member goes into
    // its file's report (LeftOutReport) with the reason, which `refusal` gets as well, and with
    // `loss`, what the game plays without.
    bool KeepFileBytes(std::vector<unsigned char>& into, std::vector<unsigned char> bytes, KeptKind kind,
                       const MemberSource& source, std::string* refusal = nullptr,
                       const std::string& loss = {});
    // Leaves out `data`, a DOS data file of `form`'s layout, when it is too short for the cars'
    // readers (DosCarDataShortfall): its file's report tells it with `loss`. True when it did.
    bool LeaveOutShortCarData(std::vector<unsigned char>& data, const MemberSource& source, GameId form,
                              const std::string& loss);
    // Leaves out game 2's shapes file when the executable's shape directory names shapes it
    // does not hold whole (DosShapesShortfall), once both are read.
    void CheckDosShapes();
    // Tells a libstart.p whose intro or ending pictures the scenes would miss
    // (AssetManagerStartFiles.cpp); once the art is chosen, since the DOS art takes no picture
    // from it.
    void CheckStartFiles();
    // Game 2's Amiga art shows some of game 1's pictures. Without game 1's files, asking for
    // them is quiet: they are told by the line of the file at fault, or, when the files are not
    // there, by ReportBorrowedPicturesMissing.
    void CheckBorrowedPictures();
    // Game 2's ending script from disk 1 into `data`; for the game started, a script the ending
    // could not play is told in the report.
    void ReadVl2End(GameId game, GameData& data);
    // `file`, read from the disk 1 of `data`, cannot give `loss`, for `reason`.
    void NoteDisk1Loss(const GameData& data, const std::string& file, const std::string& reason,
                       const std::string& loss);
    // The account of one player's file, in pixels of kMaxFileHeldPixels: everything the loader
    // keeps of `file` between reading and use. Its decoded pictures, those callers own, its
    // kept members and the sound members waiting for OpenSound.
    uint64_t FileHeld(const std::string& file);
    // The members kept from `file` (its libraries and data, not its sound), as pixels of its
    // total.
    uint64_t KeptMemberPixels(const std::string& file) const;
    // Reads the index of a library from `source`; a library that cannot be read is told once
    // a file, with `instead` saying what the game does without it.
    bool ReadDosIndex(const std::vector<unsigned char>& bytes, bool game2Form, DosBitmapLibrary& index,
                      const MemberSource& source, const char* instead);
    // Leaves out, in `source`'s report, every picture of a library read whose packed bytes the
    // unpacker refuses.
    void NoteRefusedDosPictures(const std::vector<unsigned char>& bytes, const DosBitmapLibrary& index,
                                const MemberSource& source);
    std::pair<const std::vector<unsigned char>*, const DosBitmapLibrary*>
    SelectDosLibrary(int id, bool fromGame1) const;
    // The DOS picture id the DOS art draws in place of lib.p request `request` (-1: none), and
    // whether it is game 1's LIB2 that holds it.
    int DosSubstituteId(const Asset& request, bool& fromGame1) const;
    // Whether the DOS art in use looks for its own picture before lib.p's, as GetAsset asks.
    bool DosArtStandsIn(const Asset& request) const;
    // The library and number of the DOS picture standing for `request`, when the DOS art looks
    // for one and its library holds that number.
    std::optional<std::pair<const DosBitmapLibrary*, int>> DosStandIn(const Asset& request) const;
    SettingsLinks MakeSettingsLinks();
    void FillCarSetRows();
    // Car sets (AssetManagerCarSets.cpp).
    void LoadCarSets();
    bool ValidCarSet(int i) const;
    Bitmap* MakeCarSetSprite(int i, int sprite, const Palette12* ramp);
    Bitmap* FindCached(const Asset& request) const;
    void ForgetMissingPictures();
    enum class LeftOutReason { PastSize, PastTotal, PaintedPastTotal };
    void NoteLeftOut(GameId game, int index, LeftOutReason reason);
    std::unique_ptr<Bitmap> DecodePicture(const std::vector<unsigned char>& libP, int source, int index,
                                          GameId game, const std::vector<VlLibColor>& paint,
                                          bool withCells) const;

    bool useDosArt_ = false;
    // The line telling that game 1's files, which game 2's Amiga art borrows pictures from, are
    // not in the folder (CheckBorrowedPictures); empty once told.
    std::string borrowedPicturesLine_;
    GameSettings settings_;
    std::filesystem::path gameFolder_;
    GameId game_ = kGame1;
    std::filesystem::path folderCopy_;
    std::vector<std::pair<Asset, std::unique_ptr<Bitmap>>> assetCache_;
    std::map<PaintVariantKey, std::unique_ptr<Bitmap>> paintedCache_;
    Bitmap* decalSheet_ = nullptr;
    SFont_Font* mainFont_ = nullptr;
    SFont_Font* debugFont_ = nullptr;
    SFont_Font* newspaperFont_ = nullptr;
    std::map<GameId, GameData> gameData_;
    // The games whose disks were read since the folder was opened, with the image at fault
    // when they did not load because of one.
    std::map<GameId, std::optional<DiskFault>> diskChecks_;
    std::map<int, std::vector<VlLibColor>> stockPalettes_;
    // lib.p pictures refused (game, picture), and numbers outside lib.p a file was told for: their
    // file's warning tells them, so asking for one again adds no line.
    std::set<std::pair<int, int>> refusedPictures_;
    std::set<std::tuple<int, int, int>> wrongKindPictures_; // (game, picture, kind asked)
    LeftOutReport leftOut_;
    // Requests that found nothing, so a picture missing from the files costs one lookup and one
    // log line rather than one every frame; forgotten when files are read again. A plain
    // request's answer hangs on the art in use as well.
    std::set<std::tuple<int, int, int, int, int>> missingAssets_;
    std::set<std::pair<bool, PaintVariantKey>> missingLib2Pictures_;
    // The account of each player's file (FileHeld), by what it holds. Pixels of the kept
    // pictures (the caches and the decals) decoded from the file (DosSourceOf), and the
    // pictures refused for it, each reported once.
    std::map<std::string, uint64_t> keptPicturePixels_;
    // Shared with the pictures callers own, which give their pixels back when they go.
    std::map<std::string, std::shared_ptr<uint64_t>> ownedPicturePixels_;
    // The pictures of each library left out: refused by the unpacker, or past their file's total.
    std::set<std::pair<const DosBitmapLibrary*, int>> refusedDosPictures_;
    // The file each kept library or data array (KeepFileBytes) was read from. Each is a member
    // of this manager or of a car set (carSets_ is sized once, when the manager is made), so
    // it stays where it is; what it holds is counted as it is now, nothing once released.
    std::map<const std::vector<unsigned char>*, std::string> keptMemberFiles_;
    // Bytes of the sound members of each file waiting for OpenSound, which takes them all.
    std::map<std::string, uint64_t> waitingSoundBytes_;
    std::unique_ptr<AudioManager> audio_;
    // Null when muted, and once OpenSound has run.
    std::unique_ptr<PendingSounds> pendingSounds_;
    Bitmap* decalSource_ = nullptr;
    std::map<int, std::unique_ptr<Bitmap>> icons_;
    std::vector<unsigned char> dosExe_;
    // Game 2's executable as the sound set-up unpacked it, from where the DOS art reads it
    // (the loose VL.EXE beside game 2's loose files, else vl2pc.zip's), for the DOS art to take
    // over rather than reading the file again; `there` when the file was there, whether it
    // gave bytes or not.
    struct ReadExecutable {
        exepack::UnpackResult unpacked;
        bool there = false;
    };
    std::optional<ReadExecutable> vl2DosExe_;

    // DOS art.
    std::vector<unsigned char> decalLibrary_;
    std::vector<unsigned char> lib1_;
    std::vector<unsigned char> lib2_;
    DosBitmapLibrary lib1Index_;
    DosBitmapLibrary lib2Index_;
    std::vector<unsigned char> lib3_;
    std::vector<unsigned char> vl2Shp_;
    DosBitmapLibrary lib3Index_;
    std::vector<unsigned char> dosDataFile_;
    std::vector<unsigned char> game1Lib2_;
    DosBitmapLibrary game1Lib2Index_;
    std::vector<unsigned char> game1HotData_;
    std::map<PaintVariantKey, std::unique_ptr<Bitmap>> game1Lib2Cache_;
    std::map<int, std::unique_ptr<Bitmap>> dosSubstituteCache_;
    std::map<PaintVariantKey, std::unique_ptr<Bitmap>> lib2Cache_;
    std::map<std::pair<int, int>, std::unique_ptr<Bitmap>> maskedLib2Cache_;
    DosBitmapLibrary decalIndex_;
    // The source of each DOS library index read (ReadDosIndex), and the unusable ones told.
    std::map<const DosBitmapLibrary*, MemberSource> dosSources_;
    std::set<std::string> unusableDosLibraries_;
    std::vector<std::unique_ptr<Bitmap>> dosDecals_;

    std::vector<CarSetAssets> carSets_;
};
