// The sound dialog (volumes and the sound sources) and the radio (the songs of the music
// source in use). Both exist only while the program has sound.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "game/State.h"
#include "garage/GarageDialogRows.h"
#include "garage/GarageRules.h"
#include "gfx/AssetLookups.h"
#include "gfx/SFont/SFont.h"
#include "ui/Dialog.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds both dialogs as snapshots of the audio state: labels, source names and the song title are
// fixed when the dialog is made. A press goes through OnSoundButton or OnRadioButton, which change
// the audio side and then set reopenSound_ or reopenRadio_ to ask for a dialog with fresh texts.
// The button ids given while building are the numbers those two methods switch on, so both sides
// must change together. Sound settings are saved after a change; the radio saves nothing here.
constexpr SDL_Color kGreen{0, 208, 0, 255};
constexpr SDL_Color kBlue{0, 111, 239, 255};

// May be null, which is why Audio and the save in OnSoundButton test it.
AssetManager* Assets() {
    return GetState().GetAssetManager();
}

AudioManager* Audio() {
    AssetManager* assets = Assets();
    return assets ? assets->GetAudio() : nullptr;
}

// The loaded music in the order the soundtrack button cycles through it.
std::vector<int> LoadedMusicSources(const AudioManager& audio) {
    using Source = AudioManager::MusicSource;
    // A source that is not loaded leaves no gap: with just Amiga and C64 music the list has two
    // entries, and the step after Amiga is C64.
    std::vector<int> sources;
    if (audio.HasAmigaMusic())
        sources.push_back(static_cast<int>(Source::Amiga));
    if (audio.HasPcSpeakerMusic())
        sources.push_back(static_cast<int>(Source::PcSpeaker));
    if (audio.HasAdlibMusic())
        sources.push_back(static_cast<int>(Source::Adlib));
    if (audio.HasC64Music())
        sources.push_back(static_cast<int>(Source::C64));
    return sources;
}

} // namespace

void Garage::InitSoundDialog() {
    AudioManager* audio = Audio();
    if (!audio)
        return;
    SFont_Font* font = LookUpMainFont();
    DialogConfig config;
    config.font = font;
    config.fillColor = kGreen;
    config.borderColor = kBlue;
    // The rows are laid into config, so Finish has to run before config is moved into the dialog.
    garage::DialogRows rows(config, 60, 24, 200, 18, SFont_TextHeight(font), "Sound");
    auto sourceRow = [&rows](const std::string& label, const std::string& name,
                             const garage::RowControl& control) {
        rows.Label(label);
        rows.Button({rows.Right() - 66, garage::RowCentredY(rows.RowY(), 18, 16), 66, 16}, name, control);
        rows.NextRow();
    };

    rows.Label(garage::VolumeLabel("Sound: ", audio->GetSfxVolume()));
    rows.ArrowPair({"sound_up", "Sound louder", 0}, {"sound_down", "Sound quieter", 1});
    rows.NextRow();
    rows.Label(garage::VolumeLabel("Music: ", audio->GetMusicVolume()));
    rows.ArrowPair({"music_up", "Music louder", 2}, {"music_down", "Music quieter", 3});
    rows.NextRow();
    // The callback below takes over this list, so the button steps through the sources that were
    // loaded when the dialog was built. With none loaded the soundtrack row is left out.
    std::vector<int> musicSources = LoadedMusicSources(*audio);
    if (!musicSources.empty())
        sourceRow("Soundtrack:", garage::MusicSourceName(static_cast<int>(audio->GetMusicSource())),
                  {"music_source", "Switch music version", 4});
    sourceRow("Engine:", garage::EngineSourceName(static_cast<int>(audio->GetEngineSource())),
              {"engine_source", "Amiga sample, Vorlance 2's AdLib, Vorlance's PC speaker or the C64", 5});
    // Id 7 follows 5 in the rows because 6 belongs to the back button.
    sourceRow("Effects:", garage::SfxSourceName(static_cast<int>(audio->GetSfxSource())),
              {"sfx_source", "Amiga samples, Vorlance's PC speaker, Vorlance 2's AdLib or the C64", 7});
    rows.BackButton(garage::RowCentredY(rows.RowY(), 18, 16), 6);
    rows.NextRow();
    rows.Finish();
    config.onZoneHover = HoverHelp();
    config.onButtonPressed = [this, musicSources = std::move(musicSources)](int id) {
        OnSoundButton(id, musicSources);
    };
    soundDialog_ = std::make_unique<Dialog>(std::move(config));
}

// A handled change leaves the switch by break and reaches the save and the rebuild at the end. The
// back button, an unknown id and a soundtrack press with nothing to switch to return early, so
// they neither save nor rebuild.
void Garage::OnSoundButton(int id, const std::vector<int>& musicSources) {
    AudioManager* audio = Audio();
    if (!audio)
        return;
    switch (id) {
    case 0:
    case 1:
        // The setters keep the volumes within 0..10: a press at a limit saves the same value.
        audio->SetSfxVolume(audio->GetSfxVolume() + (id == 0 ? 1 : -1));
        break;
    case 2:
    case 3:
        // Id 2 adds a step and id 3 takes one off: a volume of 8 becomes 9 or 7.
        audio->SetMusicVolume(audio->GetMusicVolume() + (id == 2 ? 1 : -1));
        break;
    case 4:
        if (musicSources.size() < 2)
            return;
        audio->SetMusicSource(static_cast<AudioManager::MusicSource>(garage::NextMusicSource(
                                  musicSources, static_cast<int>(audio->GetMusicSource()))),
                              true);
        break;
    case 5:
        audio->SetEngineSource(static_cast<AudioManager::EngineSource>(
            garage::NextEngineSource(static_cast<int>(audio->GetEngineSource()), audio->CanUseC64Engine())));
        break;
    case 7:
        // The audio side may refuse a source without its data; the rebuilt row shows the one in use.
        audio->SetSfxSource(static_cast<AudioManager::SfxSource>(garage::NextSfxSource(
            static_cast<int>(audio->GetSfxSource()), audio->HasAdlibPatches(), audio->CanUseC64Effects())));
        break;
    case 6:
        BackToOptions(soundDialog_.get());
        return;
    default:
        return;
    }
    if (AssetManager* assets = Assets())
        assets->SaveSettings();
    // Just a flag: rebuilding here would replace soundDialog_ while its own button callback is
    // still running.
    reopenSound_ = true;
}

void Garage::ShowRadioDialog() {
    AudioManager* audio = Audio();
    if (!audio || !audio->HasMusic())
        return;
    // With one song the two skip buttons keep their place but lose their arrows. They are still
    // created, so the ids of the others do not shift.
    const int count = audio->GetSongCount();
    const bool several = count > 1;

    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {88, 60, 144, 46};
    config.fillColor = kGreen;
    config.borderColor = kBlue;
    config.panels = {config.rect};
    config.texts.push_back({{88, 64, 144, 10},
                            garage::RadioTitle(audio->GetSongName(), audio->GetSongIndex(), count),
                            {255, 255, 255, 255},
                            true});
    config.fills = {{90, 85, 140, 1}};
    struct RadioButton {
        const char* zone;
        const char* hover;
        std::string text;
        SDL_Rect rect;
    };
    const RadioButton buttons[] = {
        {"radio_prev", "Previous song", several ? "<<" : "", {92, 88, 24, 14}},
        {"radio_pp", "Play / Pause", audio->IsMusicPaused() ? "Play" : "Pause", {120, 88, 50, 14}},
        {"radio_next", "Next song", several ? ">>" : "", {174, 88, 24, 14}},
        {"radio_close", "Close", "X", {204, 88, 24, 14}},
    };
    // Ids follow the array's order: 0 previous, 1 play or pause, 2 next, 3 close. Reordering the
    // array would send presses to the wrong case in OnRadioButton.
    int id = 0;
    for (const RadioButton& b : buttons) {
        config.zones.emplace_back(b.zone, b.hover, b.rect.x, b.rect.y, b.rect.w, b.rect.h, true);
        ButtonConfig button;
        button.rect = b.rect;
        button.text = b.text;
        button.id = id++;
        config.buttons.push_back(std::move(button));
    }
    config.onZoneHover = HoverHelp();
    config.onClose = [this] { CloseRadio(); };
    config.onButtonPressed = [this](int pressed) { OnRadioButton(pressed); };

    if (radioDialog_ && radioDialog_->IsOpen())
        radioDialog_->Hide();
    // The old radio is destroyed by the assignment below; dialog_ must not go on pointing at it.
    if (dialog_ == radioDialog_.get())
        dialog_ = nullptr;
    radioDialog_ = std::make_unique<Dialog>(std::move(config));
    ShowDialog(radioDialog_.get());
}

// Hides the dialog without destroying it, since both the close callback and button 3 of that same
// dialog lead here.
void Garage::CloseRadio() {
    if (radioDialog_)
        radioDialog_->Hide();
    ShowDialog(nullptr);
}

void Garage::OnRadioButton(int id) {
    AudioManager* audio = Audio();
    if (!audio)
        return;
    switch (id) {
    case 0:
        audio->PreviousSong();
        reopenRadio_ = true;
        break;
    case 1:
        // The choice follows the audio state at the time of the press, not the text on the button,
        // which dates from when the dialog was built.
        if (audio->IsMusicPaused())
            audio->ResumeMusic();
        else
            audio->PauseMusic();
        reopenRadio_ = true;
        break;
    case 2:
        audio->NextSong();
        reopenRadio_ = true;
        break;
    case 3:
        CloseRadio();
        break;
    default:
        break;
    }
}
