// Collision of objects with each other and with their world, and the distance
// between two objects.
//
// Every query goes from coarse to fine: the top objects' boxes in their
// parents' frames, then the oriented world boxes, then the first object's
// box edges against the other's faces; the first collision found ends it.
// The first object is taken as a whole, by its bounding cube; the second is
// looked at in detail. Only objects with the collision flag take part, and a
// collision counts only when both objects are solid.
//
// Every query clears `collided` on entry and sets it to 1 when two objects
// collide. notifyA / notifyB equal to 1 send a COLLISION event, carrying its
// time and naming the other object, to the first / second object. Results:
// 0 when the query ran (collided tells the outcome), -1 for a misuse reported
// by a warning, or the first non-zero result of an event handler, which ends
// the query at once.
#pragma once

struct KrObj;

// A against B and B's subtree.
int krIntersectKrObjAndKrObj(KrObj* a, KrObj* b, int notifyA, int notifyB, int* collided);
// A against the subtree of top object T ("sub object is specified as top_obj" when
// T has a parent).
int krIntersectKrObjAndKrTopObj(KrObj* a, KrObj* top, int notifyA, int notifyB, int* collided);
int krIntersectKrTopObjAndKrTopObj(KrObj* a, KrObj* b, int notifyA, int notifyB, int* collided);
// A against every top object of its world except its own top ancestor.
int krIntersectKrObjAndKrWorld(KrObj* a, int notifyA, int notifyB, int* collided);
// Top object A against every other top object of its world; for an object
// with a parent, krIntersectKrObjAndKrWorld.
int krIntersectKrTopObjAndKrWorld(KrObj* a, int notifyA, int notifyB, int* collided);

// The distance between the world points of the two objects' cube centres
// (an object without a cube counts from its origin).
double krCalcDistance(KrObj* a, KrObj* b);
