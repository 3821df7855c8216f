// The parts of a VRML 2.0 Shape that VRML 1.0 kept in property nodes beside
// the shape: its appearance (material and textures) and a Text geometry's
// font style. A shape always gets an Appearance with a Material, so that it is
// lit as in VRML 1.0; the font style is written only where a VRML 2.0 reader
// would not take it for its defaults (so a VRML 1.0 text's size 10 is).
#pragma once

struct KrObj;
struct KrLeaf;
struct KrAsciiText;

// 1 when the shape leaf's material, movie, texture and texture transform are
// all at their defaults (a leaf that is no shape leaf has none), else 0.
int krPF1to2dumpIsAppearance(const KrLeaf* leaf);

// "appearance Appearance { ... }" for the object's first leaf, when that is a
// shape leaf: a material at its defaults is written as "material Material {}".
// Returns 0 or the first failure of the extension-block writers.
// textureFlag (may be null) becomes 1 when a texture node was written.
int krPF1to2dumpAppearance(KrObj* object, int* textureFlag);

// "fontStyle FontStyle { ... }" from the font style, justification and
// spacing of an AsciiText leaf; returns 0.
int krPF1to2dumpFontStyle(const KrAsciiText* text);

// The writer's hook for a shared appearance PROTO: nothing to write; 0.
int krPF1to2dumpKavo_AppearancePROTO();
