// The panels a debug UI shows each frame: scene switches, the session's figures and
// the current scene's own panels.
#include "game/SceneIds.h"
#include "game/State.h"
#include "race/Driving.h"
#include "scene/DebugPanels.h"
#include "scene/Scene.h"
#include "scenes/GrudgeNight.h"

std::vector<DebugPanel> BuildDebugPanels(std::uint64_t frameDeltaMs) {
    std::vector<DebugPanel> panels;
    DebugPanel scenes;
    scenes.title = "Scenes";
    // The cruise and speeding-ticket buttons go on into the driving scene once it is entered;
    // a grudge night is set up (and its fee taken) before its scene is entered.
    const std::pair<const char*, int> destinations[] = {
        {"Garage", 0},         {"Diner", 1},        {"Driving", 4},         {"Cruise: garage", 3},
        {"Cruise: diner", 3},  {"Cruise: gas", 3},  {"Speeding ticket", 4}, {"Ending", 11},
        {"King of County", 6}, {"Name Entry", 7},   {"Game Over Menu", 10}, {"Car Debug", 8},
        {"Sound Debug", 14},   {"Rodada Raraz", 13}};
    for (const auto& [label, id] : destinations) {
        const std::string name = label;
        scenes.buttons.push_back(
            {label, [id = id, name] {
                 State& state = GetState();
                 if (name == "Rodada Raraz")
                     if (GrudgeNight* night = state.GetGrudgeNight())
                         night->SetupField();
                 state.SetScene(id);
                 Driving* driving = state.GetDriving();
                 if (!driving)
                     return;
                 if (name == "Cruise: garage")
                     driving->StartCruise(CruiseStartSegment(SCENE_GARAGE), SCENE_GARAGE);
                 else if (name == "Cruise: diner")
                     driving->StartCruise(CruiseStartSegment(SCENE_DINER), SCENE_DINER);
                 else if (name == "Cruise: gas")
                     driving->StartCruise(CruiseStartSegment(SCENE_GAS_STATION), SCENE_GAS_STATION);
                 else if (name == "Speeding ticket")
                     driving->ShowSpeedingTicket();
             }});
    }
    panels.push_back(std::move(scenes));

    DebugPanel session;
    session.title = "Session";
    const std::uint64_t fps = frameDeltaMs ? 1000 / frameDeltaMs : 0;
    session.rows = {{"frame", ""},
                    {"delta", std::to_string(frameDeltaMs) + " ms"},
                    {"fps", std::to_string(fps)},
                    {"input", ""}};
    panels.push_back(std::move(session));

    if (Scene* scene = GetState().GetCurrentScene())
        for (DebugPanel& p : scene->GetDebugPanels())
            panels.push_back(std::move(p));
    return panels;
}
