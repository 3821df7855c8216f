// Background, NavigationInfo and Fog readers, and the world defaults they set.
#pragma once

struct KrWorld;

// Before a file is read: clears the world's Background (a VRML 2.0 file gets
// a black sky) and lowers the texture-type flag.
int krPFsetDefaultBackground(KrWorld* world);
// After a successful traversal: a world without NavigationInfo gets the
// defaults of its file's version; one with NavigationInfo nodes gets "WALK"
// when none of them named a travel type.
int krPFsetDefaultNavigationInfo(KrWorld* world);
// Raised when an Info node sets the Background's texture type.
void krPFsetBoolBackgroundTextureType(int flag);
int krPFgetBoolBackgroundTextureType();
