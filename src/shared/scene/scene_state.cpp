#include "scene/scene_state.h"

SceneState& sceneState() {
    static SceneState state;
    return state;
}

void resetSceneState() {
    const SceneStateTable materials = sceneState().sharedMaterials;
    sceneState() = SceneState{};
    if (materials.free != nullptr)
        materials.free(materials.table);
}
