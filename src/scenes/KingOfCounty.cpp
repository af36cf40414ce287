/*
 * Builds the hall table from the file, lets the player type a name into a new row and writes the
 * result back. Init sorts the player's entry into table_, cuts the table to kHallRows and has
 * BuildRows make three labels per entry. While typing_ is set, HandleEvent edits typedName_ and
 * Draw puts it with a blinking caret into the label of newRow_, until CommitName stores the name
 * and saves. newRow_ indexes both table_ and rows_, so the two must keep the same order, and -1
 * means that the player has no row.
 */
#include "scenes/KingOfCounty.h"

#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/DosExeBlocks.h"
#include "data/DosLibrary.h"
#include "data/LibPRules.h"
#include "game/HallOfFame.h"
#include "game/SceneIds.h"
#include "gfx/Bitmap.h"
#include "gfx/SFont/SFont.h"

#include <SDL.h>

#include <algorithm>

namespace {

constexpr int kBackground = 296; // game 1's picture, in both games
constexpr int kDosBackground = 4; // of the first DOS library, game 1's DOS art
constexpr int kScoreRight = 185;
constexpr int kNameX = 46;
constexpr int kUnitX = 191;

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

int TextWidth(SFont_Font* font, const std::string& text) {
    return font ? SFont_TextWidth(font, text.c_str()) : 0;
}

} // namespace

// The width is measured again after each removed character. With a score 20 wide the limit is 157,
// so a name of width 112 (45 + 112 = 157) still loses a character and one of width 111 stays.
std::string FitHallName(std::string name, int scoreWidth, const std::function<int(const std::string&)>& width) {
    while (name.size() >= 2 && 45 + width(name) >= 177 - scoreWidth)
        name.pop_back();
    return name;
}

bool CompareHallScores(const State::HallEntry& a, const State::HallEntry& b) {
    return a.score < b.score;
}

KingOfCounty::KingOfCounty(bool insertPlayer)
    : Scene(Asset{kAssetPlain, 1, 0, 0}, 0), insertPlayer_(insertPlayer) {}

KingOfCounty::~KingOfCounty() = default;

void KingOfCounty::Init(bool debug) {
    // Game 2 names game 1's picture too; its Amiga art shows it only when game 1's library is
    // loaded (its DOS art has a picture of its own in place of it).
    const Asset background = LibPAsset(kBackground, kGame1);
    AssetManager* assets = Assets();
    backgroundAsset_ = assets && assets->HasPictureFor(background) ? background : Asset{kAssetPlain, 1, 0, 0};
    Scene::Init(debug);

    if (IsGame1DosArt() && assets) {
        const std::vector<unsigned char> indices = assets->GetDosExeData(kGame1DosHallColours);
        // Any count but 16 makes no palette and no picture, and the background that Scene::Init
        // set up stays.
        if (indices.size() == 16)
            dosBackground_ = assets->MakeLib1Picture(kDosBackground, MakeEgaPalette(indices));
        if (dosBackground_) {
            dosBackground_->SetPosition(0, 0);
            dosBackground_->SetVisible(true);
            background_ = dosBackground_.get();
        }
    }

    State& state = GetState();
    table_ = LoadHallDat(state);
    newRow_ = -1;
    typing_ = false;
    typedName_.clear();
    if (insertPlayer_) {
        const State::HallEntry player{state.GetPlayerName().substr(0, kMaxNameLength), state.GetHallScore()};
        // lower_bound needs the loaded table in ascending order and finds the first score not
        // below the player's, so a tie puts the new result above the older ones: 50 against 40,
        // 50, 60 gives index 1.
        const auto at = std::lower_bound(table_.begin(), table_.end(), player, CompareHallScores);
        // The index is taken before the insert, which invalidates the iterator.
        newRow_ = static_cast<int>(at - table_.begin());
        table_.insert(at, player);
        if (table_.size() > static_cast<std::size_t>(kHallRows)) {
            table_.resize(kHallRows);
            // An index of kHallRows or more means that the player's own row was just cut off, so
            // there is no name to type.
            if (newRow_ >= kHallRows)
                newRow_ = -1;
        }
        if (newRow_ < 0) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "KingOfCounty: player score=%d did not qualify for top 10",
                        player.score);
        } else {
            typing_ = true;
            typedName_ = player.name;
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "KingOfCounty: player score=%d inserted at index=%d",
                        player.score, newRow_);
        }
    }
    BuildRows();
    // An empty shownText_ makes the first Draw put the name with its caret into the label, which
    // BuildRows filled without one.
    shownText_.clear();
}

void KingOfCounty::BuildRows() {
    AssetManager* assets = Assets();
    SFont_Font* font = assets ? assets->GetMainFont() : nullptr;
    const int color = IsGame1DosArt() ? 0xFFFFFF : 0x222222;
    const int top = IsDosArt() ? 59 : 58;
    rows_.clear();
    const std::size_t count = std::min<std::size_t>(kHallRows, table_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const State::HallEntry& entry = table_[i];
        // Rows are 11 pixels apart: the third one (i = 2) lies at 58 + 22 = 80, or at 81 with DOS
        // art.
        const int y = top + 11 * static_cast<int>(i);
        const std::string score = std::to_string(entry.score);
        const int scoreWidth = TextWidth(font, score);
        const std::string name =
            FitHallName(entry.name, scoreWidth, [font](const std::string& text) { return TextWidth(font, text); });
        auto row = std::make_unique<Row>();
        row->name_label.Init(font, kNameX, y, color);
        row->name_label.SetText(name, false, 0);
        row->score_label.Init(font, kScoreRight - scoreWidth, y, color);
        row->score_label.SetText(score, false, 0);
        row->unit_label.Init(font, kUnitX, y, color);
        row->unit_label.SetText("hr", false, 0);
        rows_.push_back(std::move(row));
    }
}

void KingOfCounty::OnSceneEnter() {
    Scene::OnSceneEnter();
    lastInput_ = GetGameTicks();
    if (typing_)
        SDL_StartTextInput();
}

void KingOfCounty::OnSceneExit() {
    SDL_StopTextInput();
    Scene::OnSceneExit();
}

bool KingOfCounty::HandleEvent(const SDL_Event& event) {
    if (!typing_) {
        if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) {
            GetState().SetScene(SCENE_GAME_OVER);
            return true;
        }
        return Scene::HandleEvent(event);
    }
    switch (event.type) {
    case SDL_TEXTINPUT: {
        AssetManager* assets = Assets();
        SFont_Font* font = assets ? assets->GetMainFont() : nullptr;
        // SDL's text is UTF-8 and may hold several characters. Every byte of a character beyond
        // ASCII is above 126, so such a character is dropped whole and the rest is kept.
        for (const char* c = event.text.text; *c; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (byte < 32 || byte > 126)
                continue;
            const std::string candidate = typedName_ + static_cast<char>(byte);
            // The caret is measured along with the name so that it still fits after the last
            // character. A character that does not fit is passed over, and a narrower one later in
            // the same event can still be taken.
            if (candidate.size() <= kMaxNameLength && TextWidth(font, candidate + "_") <= kMaxNameWidth)
                typedName_ = candidate;
        }
        lastInput_ = GetGameTicks();
        break;
    }
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_BACKSPACE) {
            if (!typedName_.empty()) {
                typedName_.pop_back();
                lastInput_ = GetGameTicks();
            }
        } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
            CommitName();
        }
        break;
    default:
        break;
    }
    // While typing, events end here whatever they are, so no click or key opens the menu before
    // the name is committed.
    return true;
}

void KingOfCounty::CommitName() {
    typing_ = false;
    SDL_StopTextInput();
    if (newRow_ < 0 || static_cast<std::size_t>(newRow_) >= table_.size())
        return;
    // A row whose name is empty is not kept by the file, so the player's result would be
    // gone at the next visit: an empty name keeps the row's starting name.
    std::string name = typedName_;
    if (name.empty())
        name = GetState().GetPlayerName().substr(0, kMaxNameLength);
    if (name.empty())
        name = "Player";
    typedName_ = name;
    table_[static_cast<std::size_t>(newRow_)].name = name;
    SaveHallDat(GetState(), table_);
    if (static_cast<std::size_t>(newRow_) < rows_.size())
        rows_[static_cast<std::size_t>(newRow_)]->name_label.SetText(name, false, 0);
    shownText_ = name;
}

void KingOfCounty::Draw() {
    Scene::Draw();
    if (typing_ && newRow_ >= 0 && static_cast<std::size_t>(newRow_) < rows_.size()) {
        // The caret shows in even half-seconds since the last input: 0 to 499 ms gives t = 0 and
        // shows it, 500 to 999 ms gives 1 and hides it.
        const std::uint64_t t = (GetGameTicks() - lastInput_) / kCaretMs;
        const std::string text = typedName_ + (t % 2 == 0 ? "_" : "");
        if (text != shownText_) {
            shownText_ = text;
            rows_[static_cast<std::size_t>(newRow_)]->name_label.SetText(text, false, 0);
        }
    }
    for (auto& row : rows_) {
        row->name_label.Draw();
        row->score_label.Draw();
        row->unit_label.Draw();
    }
}
