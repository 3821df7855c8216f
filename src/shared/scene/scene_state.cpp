#include "scene/scene_state.h"

SceneState& sceneState() {
    static SceneState state;
    return state;
}

void resetSceneState() {
    sceneState() = SceneState{};
}
