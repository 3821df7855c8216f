// The records of the bindable environment nodes: Background and
// NavigationInfo (each world embeds one of both) and the Fog leaf.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/sf_values.h"
#include "host/url_cache.h"
#include "nodes/attr_node.h"
#include "nodes/node_head.h"
#include "scene/leaf.h"

struct KrBackground {
    KrMwAttrNode head;
    KrMFColor groundColor;
    KrMFFloat groundAngle;
    KrMFColor skyColor;
    KrMFFloat skyAngle;
    KrMFUrlHash rightUrl;
    KrMFUrlHash leftUrl;
    KrMFUrlHash topUrl;
    KrMFUrlHash bottomUrl;
    KrMFUrlHash backUrl;
    KrMFUrlHash frontUrl;
    int32_t textureType;       // the "BackgroundTextureType" setting
    int32_t spare;             // 0; a deep copy sets it to 0
    KrUrlHash* declaringEntry; // the file that declared the node; face URLs resolve against it
};

struct KrNavigationInfo {
    KrNode head; // VRML type 51, no owner list
    KrMFFloat avatarSize;
    int32_t headlight;
    double speed;
    KrMFString type;
    double visibilityLimit;
    int32_t state;          // -1 after init
    int32_t traversedCount; // NavigationInfo nodes the parser has read into the record
};

// The Fog leaf (leaf type 19).
struct KrFog {
    KrLeaf head;
    KrSFColor color; // 1 1 1 after init
    char* fogType;   // owned, or null
    double visibilityRange;
};

struct KrWorld;

// --- Background ---------------------------------------------------------------------
// The record owns its lists, not the URL-cache entries in them. The embedded
// record of a world is never in the world's Background list.
KrBackground* krGFnewKrBackground();
int krGFinitKrBackground(KrBackground* background);
int krGFclearKrBackground(KrBackground* background);
int krGFdeleteKrBackground(KrBackground* background);
KrBackground* krGFnewCopyKrBackground(const KrBackground* src);
// 0, -1 when the head copy fails, or the first failing list copy's result.
int krGFcopyKrBackground(KrBackground* dst, const KrBackground* src);
int krGFshallowCopyKrBackground(KrBackground* dst, const KrBackground* src);
int krGFaddBackgroundToWorld(KrWorld* world, KrBackground* background);
int krGFremoveBackgroundFromWorld(KrBackground* background);

// --- NavigationInfo -----------------------------------------------------------------
KrNavigationInfo* krGFnewKrNavigationInfo();
int krGFinitKrNavigationInfo(KrNavigationInfo* info);
int krGFclearKrNavigationInfo(KrNavigationInfo* info);
int krGFdeleteKrNavigationInfo(KrNavigationInfo* info);
KrNavigationInfo* krGFnewCopyKrNavigationInfo(const KrNavigationInfo* src);
// Empty source lists leave the destination's lists as they were.
int krGFcopyKrNavigationInfo(KrNavigationInfo* dst, const KrNavigationInfo* src);
int krGFshallowCopyKrNavigationInfo(KrNavigationInfo* dst, const KrNavigationInfo* src);

// --- Fog leaf -----------------------------------------------------------------------
KrFog* krGFnewKrFog();
int krGFinitKrFog(KrFog* fog);
int krGFclearKrFog(KrFog* fog);
int krGFdeleteKrFog(KrFog* fog);
// A source without fogType gives a destination without one; -5 when the
// fogType cannot be duplicated.
int krGFcopyKrFog(KrFog* dst, const KrFog* src);
KrFog* krGFnewCopyKrFog(const KrFog* src);
// Shares fogType; the head is not copied.
int krGFshallowCopyKrFog(KrFog* dst, const KrFog* src);
