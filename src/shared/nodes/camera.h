// Cameras, viewpoint binding and lights.
#pragma once

struct KrWorld;
struct KrCameraTable;

int krSetCameraTableToWorld(KrWorld* world);
int krGFdeleteKrCameraTable(KrCameraTable* table);
