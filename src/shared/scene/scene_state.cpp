/*
 * Keeps one scene state for the whole program, made at its first use.
 */
#include "scene/scene_state.h"

SceneState& sceneState() {
    static SceneState state;
    return state;
}

bool mayBeInObjectList(const KrObj* obj) {
    return sceneState().objectListHolds.contains(obj);
}

void resetSceneState() {
    // The table is copied before the reset clears it, then freed with its own function.
    const SceneStateTable materials = sceneState().sharedMaterials;
    sceneState() = SceneState{};
    if (materials.free != nullptr)
        materials.free(materials.table);
}
