// What level play asks of a level's task list, without knowing the sequencer that runs it
// (TaskHandeler, missions/): the level controller enables it when play begins, the level
// manager's task button advances it and the companion switches ask whether the level uses the
// companion. Tasks drive the level manager, never the other way round, so level play knows
// them only through this.
#pragma once

#include "platform/object.h"

class LevelTasks : public pt::Behaviour {
  public:
    // Advances to the next task; the controls come back after `delay` seconds of game time.
    virtual void StartNewTask(float delay) = 0;
    // The level uses the AI companion (the sequencer's AIKisEnable).
    virtual bool UsesCompanion() const = 0;
};
