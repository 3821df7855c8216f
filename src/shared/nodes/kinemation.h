// Kinemation motion figures: an articulated body read from a motion file,
// whose segments become scene objects linked along its joints, each carrying
// a placeholder bone or its part of a VRML model (its skin), and whose
// posture a frame of the motion sets.
//
// The body hangs off the figure's root object as extension 0 and its current
// posture as extension 2; every segment object carries its segment as
// extension 1. The body owns the segments, sites and joints.
#pragma once

#include <cstdint>

#include "base/hash_table.h"
#include "base/rotate_trans.h"

struct KrObj;
struct KrWorld;
struct KrKinSegment;

// A point of a segment where a joint attaches.
struct KrKinSite {
    KrKinSite* next;       // next site of the same segment
    char* name;            // "segment.site"
    int32_t attach;        // 1 when the segment hangs from its parent by this site
    KrRotateTrans xfm;     // the site's place in its segment
    KrKinSite* partner;    // the site at the other end of its joint, or null
    KrKinSegment* segment; // owner
};

// A rigid part of the body.
struct KrKinSegment {
    char* name;
    KrMatrix3 R1;
    KrMatrix3 R2;
    KrVec3 T;
    KrKinSite* attachingSite; // by which the segment hangs from its parent
    KrKinSite* sites;         // the segment's other sites, linked by next
    KrMatrix3* motion;        // one rotation per frame, or null
};

struct KrKinJoint {
    char* name;
    KrKinSite* first;
    KrKinSite* second;
};

struct KrKinBody {
    char* name;
    KrRotateTrans xfm; // from the root declaration
    KrHash* segments;  // name -> KrKinSegment
    KrHash* sites;     // "segment.site" -> KrKinSite
    KrHash* joints;    // name -> KrKinJoint
    KrKinSegment* rootSegment;
    KrKinSite* rootSite;
    int32_t frameCount;
    int32_t channelCount;      // values per motion frame
    KrMatrix3* frameRotations; // the root's rotation per frame
    KrVec3* frameTranslations; // the root's move from the previous frame
};

// The figure's current posture.
struct KrKinPosition {
    int32_t frame;      // -1 before any frame was set
    KrMatrix3 rotation; // undoes the motion the last frame gave the root
};

// Builds a figure from the motion file (resolved against the world's main
// entry) onto the model file, which is read with the VRML parser; without a
// model url the root object is the one passed in and every segment gets a
// placeholder bone. 0 with the root in *root, or -1 after an error report.
int krKinNew(KrWorld* world, const char* motionUrl, const char* modelUrl, KrObj** root);
// Where a VRML file named the motion file. A motion file that cannot be found,
// opened or read is the fault of that line, so its report names the line and
// the file, as the reader's own reports do.
struct KrKinNaming {
    const char* vrmlFile = nullptr; // null: the report names no place
    unsigned long line = 0;
};
// krKinNew whose reports of a missing motion file name where it was named.
int krKinNewNamed(KrWorld* world, const char* motionUrl, const char* modelUrl,
                  const KrKinNaming& naming, KrObj** root);
// krKinNew that also makes the root object a top object of its world.
int krKinNewTorvanSpecial(KrWorld* world, const char* motionUrl, const char* modelUrl,
                          KrObj** root);
int krKinDelete(KrObj* root);

// Frame operations of a viewer's frame loop. Out of range: a warning and -4.
int krKinSetFrame(KrObj* root, int frame);
int krKinNextPosture(KrObj* root);
int krKinPrevPosture(KrObj* root);
int krKinGetCurrentFrameNo(KrObj* root, int* frame);
int krKinGetMaxFrameNo(KrObj* root, int* count);

// Records. Allocation gives null when memory is short; the free operations
// ignore null.
KrKinBody* krKinAllocBody();
void krKinFreeBody(KrKinBody* body);
KrKinSegment* krKinAllocSegment();
void krKinFreeSegment(KrKinSegment* segment);
KrKinSite* krKinAllocSite();
void krKinFreeSite(KrKinSite* site);
KrKinJoint* krKinAllocJoint();
void krKinFreeJoint(KrKinJoint* joint);

// Prints the segment tree below segment on the standard output, one blank of
// indent per level (a debugging aid).
void krKinPrintSegmentTree(const KrKinSegment* segment, int depth);
