// Cameras, viewpoint binding and lights.
#pragma once

#include <cstddef>

struct KrWorld;
struct KrCameraTable;

int krSetCameraTableToWorld(KrWorld* world);
int krGFdeleteKrCameraTable(KrCameraTable* table);

// Byte size of a light (16 to 18) or camera (22, 23) leaf record.
std::size_t lightOrCameraLeafSize(int leafType);
