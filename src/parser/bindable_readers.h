// Background, NavigationInfo and Fog readers, and the world defaults they set.
#pragma once

struct KrWorld;

int krPFsetDefaultBackground(KrWorld* world);
int krPFsetDefaultNavigationInfo(KrWorld* world);
// Raises or lowers the flag that keeps a Background texture type an Info
// node has given.
void krPFsetBoolBackgroundTextureType(int flag);
