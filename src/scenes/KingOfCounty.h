#pragma once
// The Dode vi div Ederuz: the hall of fame at the end of a game. It shows the ten best scores
// of the hall file with the player's own result put in its place when it is good enough, and
// the player types the name for that row. A key or a click then opens the game-over menu.
// A new one is made on every visit.
#include "game/State.h"
#include "gfx/Label.h"
#include "scene/Scene.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Bitmap;

// A name of the table as its row shows it: shortened from the end until it ends left of the
// score (45 + its width < 177 - the score's width), but never below one character.
std::string FitHallName(std::string name, int scoreWidth, const std::function<int(const std::string&)>& width);

// The table's order: the smaller score (fewer half-hours) first.
bool CompareHallScores(const State::HallEntry& a, const State::HallEntry& b);

class KingOfCounty : public Scene {
  public:
    static constexpr std::size_t kMaxNameLength = 15;
    // The name and its caret must fit the row's name column.
    static constexpr int kMaxNameWidth = 107;
    static constexpr std::uint64_t kCaretMs = 500;

    struct Row {
        Label name_label;
        Label score_label;
        Label unit_label;
    };

    explicit KingOfCounty(bool insertPlayer);
    ~KingOfCounty() override;

    void Init(bool debug) override;
    void OnSceneEnter() override;
    void OnSceneExit() override;
    void Draw() override;
    bool HandleEvent(const SDL_Event& event) override;

    // Ends the typing, puts the typed name into the player's row and writes the file.
    void CommitName();

    bool InsertsPlayer() const { return insertPlayer_; }
    bool IsTyping() const { return typing_; }
    int GetNewRow() const { return newRow_; }
    const std::string& GetTypedName() const { return typedName_; }
    const std::vector<State::HallEntry>& GetTable() const { return table_; }
    const std::vector<std::unique_ptr<Row>>& GetRows() const { return rows_; }

  private:
    void BuildRows();

    bool insertPlayer_ = false;
    int newRow_ = -1;
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<State::HallEntry> table_;
    bool typing_ = false;
    std::string typedName_;
    std::string shownText_;
    std::uint64_t lastInput_ = 0;
    std::unique_ptr<Bitmap> dosBackground_;
};
