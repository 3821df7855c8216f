/*
 * Keeps each scene object's five Transform fields, its local transform and its cached world
 * transform in step. Field setters go through setField, which stores the value, rebuilds the local
 * transform with localFromFields, recomputes the world transform, clears the marks below the
 * object and then hands it to the renderer. krGFsetLocalRT and the krObject* movers go the other
 * way and take a transform apart into fields with setKrObjTransRotateScale. Cached world
 * transforms are read through krGFgetWorldRT, which recomputes stale ones, and walkBelow clears or
 * fills the marks of whole subtrees.
 */
#include "scene/transform.h"

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/diagnostics.h"
#include "base/matrix_reduce.h"
#include "base/node_types.h"
#include "host/hooks.h"
#include "scene/bounding_cube.h"
#include "scene/extension.h"
#include "scene/object.h"

namespace {

KrSFVec3f vec3(const double (&v)[3]) {
    return {v[0], v[1], v[2]};
}

KrSFRotation rotation4(const double (&r)[4]) {
    return {r[0], r[1], r[2], r[3]};
}

void store(double (&field)[3], KrSFVec3f v) {
    field[0] = v.x;
    field[1] = v.y;
    field[2] = v.z;
}

void store(double (&field)[4], KrSFRotation r) {
    field[0] = r.x;
    field[1] = r.y;
    field[2] = r.z;
    field[3] = r.angle;
}

bool worldTransformValid(const KrObj* obj) {
    return (obj->obj_flags & KR_OBJ_WORLD_TRANSFORM_VALID) != 0;
}

void setWorldTransformValid(KrObj* obj, bool valid) {
    if (valid) {
        obj->obj_flags |= KR_OBJ_WORLD_TRANSFORM_VALID;
    } else {
        obj->obj_flags &= ~static_cast<uint32_t>(KR_OBJ_WORLD_TRANSFORM_VALID);
    }
}

// The transform that applies `first` and then `second`.
KrRotateTrans followedBy(const KrRotateTrans& first, const KrRotateTrans& second) {
    KrRotateTrans out;
    krRTMult(second, first, out);
    return out;
}

KrRotateTrans translationRT(KrSFVec3f v) {
    KrRotateTrans rt;
    krRTIdentity(rt);
    rt.t = v;
    return rt;
}

KrRotateTrans rotationRT(KrSFRotation r) {
    KrRotateTrans rt;
    krGFconvKrSFRotationToKrRotateTrans(r, rt);
    return rt;
}

KrRotateTrans scaleRT(KrSFVec3f s) {
    KrRotateTrans rt;
    krRTIdentity(rt);
    rt.m[0][0] = s.x;
    rt.m[1][1] = s.y;
    rt.m[2][2] = s.z;
    return rt;
}

KrRotateTrans inverse(const KrRotateTrans& rt) {
    KrRotateTrans out;
    krRTInverse(rt, out);
    return out;
}

// The VRML Transform: -center, scale orientation undone, scale, scale
// orientation, rotation, +center, translation, in this order.
KrRotateTrans localFromFields(const KrObjPlacement& fields) {
    const KrRotateTrans center = translationRT(vec3(fields.center));
    const KrRotateTrans orientation = rotationRT(rotation4(fields.scaleOrientation));
    // Starting with the inverse of center moves the center to the origin, so the scale and
    // rotation that follow act about it; the later center step moves it back before the
    // translation.
    KrRotateTrans rt = inverse(center);
    rt = followedBy(rt, inverse(orientation));
    rt = followedBy(rt, scaleRT(vec3(fields.scale)));
    rt = followedBy(rt, orientation);
    rt = followedBy(rt, rotationRT(rotation4(fields.rotation)));
    rt = followedBy(rt, center);
    return followedBy(rt, translationRT(vec3(fields.translation)));
}

int handToRenderer(KrObj* obj) {
    // Any nonzero answer from the renderer's transfer list becomes -1, which the field setters and
    // krObjectRotateTrans pass on as their own result.
    return krRenderAddObjToTransferedObjList(obj) != 0 ? -1 : 0;
}

// The world transform is the new local one followed by the parent's world transform, which
// krGFgetWorldRT first refreshes if the parent's mark is clear; a root's world transform is its
// local one.
void updateTransform(KrObj* obj) {
    const KrRotateTrans local = localFromFields(obj->placement.get());
    krSetObjPlacement(obj, &KrObjPlacement::localTransform, local);
    krSetObjPlacement(obj, &KrObjPlacement::worldTransform,
                      obj->parent ? followedBy(local, krGFgetWorldRT(obj->parent)) : local);
    // Objects below cached their world transforms from the old value, so their marks are cleared
    // and the next read of any of them recomputes.
    invalidateChildWRT(obj);
}

// Writes the field only; the transforms are not rebuilt, so setKrObjTransRotateScale can store
// four fields without a rebuild after each.
template <std::size_t N, typename Value>
void storeField(KrObj* obj, double (KrObjPlacement::*field)[N], Value value) {
    double stored[N];
    store(stored, value);
    krSetObjPlacement(obj, field, stored);
}

// The result comes from handToRenderer alone.
template <std::size_t N, typename Value>
int setField(KrObj* obj, double (KrObjPlacement::*field)[N], Value value) {
    storeField(obj, field, value);
    updateTransform(obj);
    return handToRenderer(obj);
}

std::string printedRT(const KrRotateTrans& rt) {
    // snprintf cuts the text at 512 bytes rather than overrunning; rows 0 to 2 print the matrix
    // and row 3 the translation.
    char text[512];
    std::snprintf(text, sizeof text,
                  "RT[0]: %g %g %g\nRT[1]: %g %g %g\nRT[2]: %g %g %g\nRT[3]: %g %g %g\n",
                  rt.m[0][0], rt.m[0][1], rt.m[0][2], rt.m[1][0], rt.m[1][1], rt.m[1][2],
                  rt.m[2][0], rt.m[2][1], rt.m[2][2], rt.t.x, rt.t.y, rt.t.z);
    return text;
}

KrObj* collisionProxy(KrObj* obj) {
    // Only Collision nodes have a proxy; any other type, or a Collision without its extension,
    // gives null.
    if (obj->head.vrmlType != krGECollision) {
        return nullptr;
    }
    const auto* collision =
        static_cast<const KrExtCollision*>(krGetObjExtension(obj, krGEextCollision));
    return collision ? collision->proxy : nullptr;
}

// Visits obj's children (and, when asked, a Collision's proxy) level by level
// with its own stack, so deep trees from files cannot exhaust the call stack.
// A child cell without object stops that level with the warning; only a
// broken level directly below obj makes the result -3.
template <typename Visit> int walkBelow(KrObj* obj, bool withProxies, Visit visit) {
    // The stack starts with obj itself, whose children are visited but which is never passed to
    // visit.
    std::vector<KrObj*> pending{obj};
    std::unordered_set<const KrObj*> proxiesSeen; // a proxy naming an ancestor must not loop
    int result = 0;
    while (!pending.empty()) {
        KrObj* current = pending.back();
        pending.pop_back();
        if (withProxies) {
            // insert(...).second is false for a proxy met before, so each proxy is taken at most
            // once along this path in one walk.
            if (KrObj* proxy = collisionProxy(current); proxy && proxiesSeen.insert(proxy).second) {
                visit(proxy);
                pending.push_back(proxy);
            }
        }
        for (KrChildList* cell = current->firstChild; cell; cell = cell->next) {
            if (!cell->obj) {
                krWarning("krValidateChildWRT: child list contains NULL entry.");
                if (current == obj) {
                    result = -3;
                }
                // The break skips the rest of this child list only; children already pushed, and
                // their subtrees, are still walked.
                break;
            }
            visit(cell->obj);
            pending.push_back(cell->obj);
        }
    }
    return result;
}

} // namespace

// --- Fields -----------------------------------------------------------------------

KrSFVec3f krGFgetKrObjTranslation(const KrObj* obj) {
    return vec3(obj->placement.get().translation);
}
int krGFsetKrObjTranslation(KrObj* obj, KrSFVec3f translation) {
    return setField(obj, &KrObjPlacement::translation, translation);
}
KrSFRotation krGFgetKrObjRotation(const KrObj* obj) {
    return rotation4(obj->placement.get().rotation);
}
int krGFsetKrObjRotation(KrObj* obj, KrSFRotation rotation) {
    return setField(obj, &KrObjPlacement::rotation, rotation);
}
KrSFVec3f krGFgetKrObjScale(const KrObj* obj) {
    return vec3(obj->placement.get().scale);
}
int krGFsetKrObjScale(KrObj* obj, KrSFVec3f scale) {
    return setField(obj, &KrObjPlacement::scale, scale);
}
KrSFRotation krGFgetKrObjScaleOrientation(const KrObj* obj) {
    return rotation4(obj->placement.get().scaleOrientation);
}
int krGFsetKrObjScaleOrientation(KrObj* obj, KrSFRotation scaleOrientation) {
    return setField(obj, &KrObjPlacement::scaleOrientation, scaleOrientation);
}
KrSFVec3f krGFgetKrObjCenter(const KrObj* obj) {
    return vec3(obj->placement.get().center);
}
int krGFsetKrObjCenter(KrObj* obj, KrSFVec3f center) {
    return setField(obj, &KrObjPlacement::center, center);
}

// --- Transforms --------------------------------------------------------------------

KrRotateTrans krGFgetLocalRT(const KrObj* obj) {
    return obj->placement.get().localTransform;
}

// Chooses the scale orientation first: the stored one when krGFInspectRTMatrix returns 1 for it,
// otherwise one from fitScaleOrientation. If neither works the warning prints rt and the fields
// stay as they were; 0 is returned either way.
int setKrObjTransRotateScale(KrObj* obj, const KrRotateTrans& rt) {
    KrSFRotation orientation = rotation4(obj->placement.get().scaleOrientation);
    const KrSFVec3f center = vec3(obj->placement.get().center);
    // A scale along axes that a later rotation turned, or a shear, needs a
    // scale orientation of its own; keeping the old fields would place the
    // object as if it had never been transformed.
    if (krGFInspectRTMatrix(rt.m, orientation) != 1 &&
        fitScaleOrientation(rt.m, orientation) != 0) {
        krWarning("setKrObjTransRotateScale: Invalid RT ?\n%s", printedRT(rt).c_str());
        return 0;
    }
    KrSFVec3f translation, scale;
    KrSFRotation rotation;
    // The results go through storeField, so nothing is rebuilt from them; krGFsetLocalRT stores rt
    // itself afterwards.
    krGFRedTRSCO(rt, center, orientation, translation, rotation, scale);
    storeField(obj, &KrObjPlacement::translation, translation);
    storeField(obj, &KrObjPlacement::rotation, rotation);
    storeField(obj, &KrObjPlacement::scale, scale);
    storeField(obj, &KrObjPlacement::scaleOrientation, orientation);
    return 0;
}

int krGFsetLocalRT(KrObj* obj, const KrRotateTrans& rt) {
    setKrObjTransRotateScale(obj, rt);
    // rt is stored as given rather than rebuilt from the fields just decomposed, so the local
    // transform is exactly rt.
    krSetObjPlacement(obj, &KrObjPlacement::localTransform, rt);
    return 0;
}

KrRotateTrans krGFgetWorldRT(KrObj* obj) {
    // Climb to the nearest ancestor with a valid cache, then fill the caches
    // on the way down: one pass, however deep the tree. An object whose world
    // transform comes out as the identity keeps it without a part.
    std::vector<KrObj*> stale;
    // When obj's own mark is set this adds nothing and the cache is returned at once; the last
    // entry pushed is the topmost stale object, whose parent is null or valid.
    for (KrObj* at = obj; at && !worldTransformValid(at); at = at->parent) {
        stale.push_back(at);
    }
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
        KrObj* at = *it;
        const KrRotateTrans& local = at->placement.get().localTransform;
        krSetObjPlacement(at, &KrObjPlacement::worldTransform,
                          at->parent ? followedBy(local, at->parent->placement.get().worldTransform)
                                     : local);
        setWorldTransformValid(at, true);
    }
    return obj->placement.get().worldTransform;
}

int krGFsetWorldRT(KrObj* obj, const KrRotateTrans& rt) {
    krSetObjPlacement(obj, &KrObjPlacement::worldTransform, rt);
    return 0;
}

// With multiply set, rt comes before the local transform in the object frame, after it in the
// parent frame, and after the world transform in the world frame. For a local quarter turn about z
// and rt a move of (1,0,0), the object frame moves the object along its own turned x axis, the
// parent frame along the parent's x axis. With multiply 0, rt replaces the local or world
// transform.
int krObjectRotateTrans(KrObj* obj, const KrRotateTrans& rt, int frame, int multiply) {
    switch (frame) {
    case krObjectFrame:
        krGFsetLocalRT(obj, multiply ? followedBy(rt, krGFgetLocalRT(obj)) : rt);
        // The local transform changed, so obj's cached world transform is stale until the next
        // krGFgetWorldRT.
        setWorldTransformValid(obj, false);
        break;
    case krParentFrame:
        krGFsetLocalRT(obj, multiply ? followedBy(krGFgetLocalRT(obj), rt) : rt);
        setWorldTransformValid(obj, false);
        break;
    case krWorldFrame: {
        const KrRotateTrans world = multiply ? followedBy(krGFgetWorldRT(obj), rt) : rt;
        krGFsetWorldRT(obj, world);
        const KrRotateTrans local =
            obj->parent ? followedBy(world, inverse(krGFgetWorldRT(obj->parent))) : world;
        krGFsetLocalRT(obj, local);
        setWorldTransformValid(obj, true);
        break;
    }
    default:
        krError("krObjectRotateTrans() : invalid coordinate system");
        return -1;
    }
    krInvalidateBoundingCubeOnMove(obj);
    // A -3 from a broken child list becomes -1 and the object is not handed to the renderer.
    if (invalidateChildWRT(obj) != 0) {
        return -1;
    }
    return handToRenderer(obj);
}

namespace {

// With multiply set the movers start from the identity, so only the part they fill in acts.
// Without it they start from the current transform of that frame, so krObjectTranslate, for one,
// keeps rotation and scale and replaces only the translation. An unknown frame gives the identity
// and krObjectRotateTrans reports it.
KrRotateTrans movingStart(KrObj* obj, int frame, int multiply) {
    KrRotateTrans rt;
    krRTIdentity(rt);
    if (multiply) {
        return rt;
    }
    switch (frame) {
    case krObjectFrame:
    case krParentFrame:
        return krGFgetLocalRT(obj);
    case krWorldFrame:
        return krGFgetWorldRT(obj);
    default:
        return rt;
    }
}

} // namespace

// The rows overwrite the 3x3 part; the translation from movingStart is kept, and krObjectTranslate
// does the reverse.
int krObjectRotate(KrObj* obj, const double rotation[3][3], int frame, int multiply) {
    KrRotateTrans rt = movingStart(obj, frame, multiply);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            rt.m[row][column] = rotation[row][column];
        }
    }
    return krObjectRotateTrans(obj, rt, frame, multiply);
}

int krObjectTranslate(KrObj* obj, KrSFVec3f translation, int frame, int multiply) {
    KrRotateTrans rt = movingStart(obj, frame, multiply);
    rt.t = translation;
    return krObjectRotateTrans(obj, rt, frame, multiply);
}

int krValidateChildWRT(KrObj* obj) {
    // obj is validated first so its direct children find a valid parent; each parent is visited
    // before its children, so every later call computes one level. Proxies are not followed here.
    if (!worldTransformValid(obj)) {
        krGFgetWorldRT(obj);
    }
    return walkBelow(obj, false, [](KrObj* child) {
        if (!worldTransformValid(child)) {
            krGFgetWorldRT(child);
        }
    });
}

int invalidateChildWRT(KrObj* obj) {
    // obj's own mark is left as it is; objects below it, Collision proxies and the proxies'
    // subtrees are cleared.
    return walkBelow(obj, true, [](KrObj* below) { setWorldTransformValid(below, false); });
}

// Recomputes the uniform-scale mark of obj and every ancestor, root first, so each sees its
// parent's fresh mark. Uniform needs three exactly equal scale values and a uniform parent: scales
// (2,2,2), (1,1,3), (1,1,1) from the root down give set, clear, clear.
void krGFforceUpdateScaleUniform(KrObj* obj) {
    std::vector<KrObj*> chain;
    for (KrObj* at = obj; at; at = at->parent) {
        chain.push_back(at);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        KrObj* at = *it;
        const bool parentUniform =
            !at->parent || (at->parent->obj_flags & KR_OBJ_UNIFORM_SCALE) != 0;
        const double(&scale)[3] = at->placement.get().scale;
        const bool uniform = parentUniform && scale[1] == scale[0] && scale[2] == scale[0];
        if (uniform) {
            at->obj_flags |= KR_OBJ_UNIFORM_SCALE;
        } else {
            at->obj_flags &= ~static_cast<uint32_t>(KR_OBJ_UNIFORM_SCALE);
        }
    }
}
