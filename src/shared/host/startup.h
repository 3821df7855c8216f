// Library start-up and shutdown, exit functions and the clock hook.
#pragma once

#include "scene/world.h"

void krInitWorldExitFunction(KrWorld* world);
int krAddWorldExitFunction(KrWorld* world, KrWorldExitFunction function);
// Runs the world's exit functions, the last registered first. They may run
// more than once over a world's life, so each must leave what it released empty.
void krExecWorldExitFunctions(KrWorld* world);
