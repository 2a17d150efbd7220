#include "game/audio/ButtonClick.h"

#include "game/audio/SoundManager.h"
#include "game/audio/SoundManager_Script.h"

void ButtonClick::Click() {
    // Only one flow runs at a time, so at most one of the two is live.
    if (SoundManager* level = SoundManager::_SoundManager.get())
        level->playButtonClickSound();
    else if (SoundManager_Script* quest = SoundManager_Script::_instance.get())
        quest->buttonClickSound();
}
