// Level pieces that work only with a partner in their level: a ring counts through the
// RingCounter, a drop point through the CookiesCounter and a cage is offered by the Cage
// chooser. Each partner makes itself known on its first frame, so a piece whose partner is
// missing, or comes only with a later task, fails when the player reaches it. The level names
// such pieces when it starts, every task of it at once, in the designer's words.
#pragma once

#include "level_flow/tasks/TaskHandeler.h"
#include "platform/object.h"

// Writes one error line for each task (or the level's part outside its tasks) whose pieces of
// a kind have no partner live by then, naming the first such piece and what to add.
void NameLonelyPieces(const pt::GameObject& level, const pt::EditorArray<LevelTask>& tasks);
