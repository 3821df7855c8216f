// The Shape node and the geometry leaf records.
#pragma once

struct KrObj;
struct KrLeaf;
struct KrMwShape;

int krGFdeleteKrMwShape(KrMwShape* shape);
int krGFdetachShapeFromOwner(KrObj* obj, KrMwShape* shape);

KrLeaf* krGFnewCopyKrLeafDescendant(KrLeaf* leaf);
int krGFdeleteKrLeafDescendant(KrLeaf* leaf);
