// Background, NavigationInfo and Fog readers, and the world defaults they set.
#pragma once

struct KrWorld;

int krPFsetDefaultBackground(KrWorld* world);
int krPFsetDefaultNavigationInfo(KrWorld* world);
