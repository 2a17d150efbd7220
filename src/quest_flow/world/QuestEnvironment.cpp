/*
 * Loads the day or night scene together with its matching sky, either for a given value or for one
 * drawn at random.
 */
#include "quest_flow/world/QuestEnvironment.h"

#include "platform/random.h"
#include "platform/scene.h"

void ShowQuestEnvironment(int environment, const pt::Material* daySky,
                          const pt::Material* nightSky) {
    if (environment == NightEnv) {
        pt::scenes::load(QuestScenes::NightEnvironment, pt::LoadMode::additive);
        pt::render::set_sky_material(nightSky);
    } else {
        pt::scenes::load(QuestScenes::DayEnvironment, pt::LoadMode::additive);
        pt::render::set_sky_material(daySky);
    }
}

int PickQuestEnvironment(const pt::Material* daySky, const pt::Material* nightSky) {
    // The upper end is left out, so range(0, 2) yields 0 or 1.
    const int environment = pt::random::range(DayEnv, NightEnv + 1);
    ShowQuestEnvironment(environment, daySky, nightSky);
    return environment;
}
