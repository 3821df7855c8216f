// A VRML 1.0 IndexedFaceSet written as a VRML 2.0 Shape whose geometry is an
// IndexedFaceSet. The parser split the set into one face leaf per valid face
// over the compact vertex list of its face-set record; the writer joins the
// leaves back into one coordIndex, and where the faces carry them one Color,
// TextureCoordinate and Normal node with index lists that match them entry
// for entry.
#pragma once

struct KrObj;

// 0, or the first failure of the Transform wrapper, the appearance, the
// texture coordinates or the colour list (the text written so far stays).
int krPF1to2dumpIndexedFaceSet(KrObj* object);
