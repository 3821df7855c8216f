// Scene objects: the nodes of a world's scene tree, with their transform,
// ordered children, chain of leaves, extensions and attached VRML 2.0 nodes.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/rotate_trans.h"
#include "nodes/node_head.h"
#include "scene/bounding_cube.h"
#include "scene/lazy_part.h"
#include "scene/object_ids.h"

struct KrWorld;
struct KrObj;
struct KrLeaf;
struct KrObjExtension;
struct KrEventHandler;
struct KrMwShape;
struct KrMwAppearance;
struct KrMwColor;
struct KrMwCoordinate;
struct KrMwFontStyle;
struct KrMwImageTexture;
struct KrMwMaterial;
struct KrMwMovieTexture;
struct KrMwNormal;
struct KrMwPixelTexture;
struct KrMwTextureCoordinate;
struct KrMwTextureTransform;

// A cell of an object's child list.
struct KrChildList {
    KrChildList* next;
    KrObj* obj;
};

// A list of objects, each entered at most once.
struct KrMFObj {
    int16_t count;
    KrObj** obj; // owned array
};

// Bits of KrObj::obj_flags. The word holds two flag bytes, the first and the
// second byte in memory order (the low and the next byte on our targets).
enum KrObjFlag : uint32_t {
    KR_OBJ_HAS_BOUNDING_CUBE = 0x80,
    KR_OBJ_LOCAL_CUBE_VALID = 0x40,
    KR_OBJ_PARENT_CUBE_VALID = 0x20,
    KR_OBJ_WORLD_TRANSFORM_VALID = 0x10,
    KR_OBJ_VISIBLE = 0x08,
    KR_OBJ_GRASP = 0x04,
    KR_OBJ_SOLID = 0x02,
    KR_OBJ_COLLISION = 0x01,
    KR_OBJ_MOBILE = 0x80u << 8,
    KR_OBJ_HAS_TOUCH_SENSOR_CHILD = 0x20u << 8,
    KR_OBJ_SPRITE = 0x10u << 8,
    KR_OBJ_UNIFORM_SCALE = 0x08u << 8,
};

inline constexpr uint32_t kKrObjInitialFlags =
    KR_OBJ_VISIBLE | KR_OBJ_GRASP | KR_OBJ_SOLID | KR_OBJ_COLLISION | KR_OBJ_UNIFORM_SCALE;

// The words of an object that only VRML 2.0 nodes and a viewer fill, kept
// apart so that the many objects of a VRML 1.0 world do not carry them.
struct KrObjSlots {
    // VRML 2.0 node records attached to the object: shared, not owned.
    KrMwShape* pShape = nullptr;
    KrMwAppearance* pAppearance = nullptr;
    KrMwColor* pColor = nullptr;
    KrMwCoordinate* pCoordinate = nullptr;
    KrMwFontStyle* pFontStyle = nullptr;
    KrMwImageTexture* pImageTexture = nullptr;
    KrMwMaterial* pMaterial = nullptr;
    KrMwMovieTexture* pMovieTexture = nullptr;
    KrMwNormal* pNormal = nullptr;
    KrMwPixelTexture* pPixelTexture = nullptr;
    KrMwTextureCoordinate* pTextureCoordinate = nullptr;
    KrMwTextureTransform* pTextureTransform = nullptr;

    void* boundSharedNode = nullptr; // the record a Kavo_BindSharedNode object stands for
    void* rendering = nullptr;       // the viewer's handle; null in the converter

    bool operator==(const KrObjSlots&) const = default;
};

// Where an object sits: its Transform fields and the transforms made from
// them. Most objects of a large world (the groups at its top, and everything
// inside them until a Transform) keep every value as it starts, so they are
// kept apart and made only for objects placed elsewhere.
struct KrObjPlacement {
    static constexpr KrRotateTrans kIdentity{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
                                             {0.0, 0.0, 0.0}};

    double translation[3] = {0.0, 0.0, 0.0};
    double rotation[4] = {0.0, 0.0, 1.0, 0.0}; // axis x, y, z and angle
    double scale[3] = {1.0, 1.0, 1.0};
    double scaleOrientation[4] = {0.0, 0.0, 1.0, 0.0};
    double center[3] = {0.0, 0.0, 0.0};
    KrRotateTrans worldTransform = kIdentity; // valid while KR_OBJ_WORLD_TRANSFORM_VALID is set
    KrRotateTrans localTransform = kIdentity;
};

// The words sit two by two, so that no padding rounds the record up.
struct KrObj {
    KrNode head;
    KrId id;
    int32_t childCount;
    KrObj* parent;
    KrChildList* firstChild;
    KrChildList* lastChild;
    // Made only when a value differs bitwise from the initial one; an object
    // without it reads the initial values, the identity as both transforms.
    KrLazyPart<KrObjPlacement> placement;
    uint32_t eventMask; // OR of the VRML 1.0 event types its handlers take
    uint32_t obj_flags;
    KrEventHandler* eventHandlers;
    KrLeaf* firstLeaf;
    KrLeaf* lastLeaf;
    // Filled only where a cube is computed or a node gives its own.
    KrLazyPart<::boundingCube> boundingCube;
    KrObjExtension* extensions;

    // Made at the first write; an object without it reads null in every slot.
    KrLazyPart<KrObjSlots> slots;
};

// Writes one value of the object's placement. An object without a part is
// given one only when the value differs from the initial one: the bytes are
// compared, not the numbers, so that a -0.0 or a NaN written in is read back
// as it was written.
template <typename Value>
void krSetObjPlacement(KrObj* obj, Value KrObjPlacement::*member, const Value& value) {
    if (!obj->placement.isMade() &&
        std::memcmp(&(obj->placement.get().*member), &value, sizeof(Value)) == 0) {
        return;
    }
    std::memcpy(&(obj->placement.edit().*member), &value, sizeof(Value));
}

// Creation and lookup
int krNewKrObj(KrWorld* world, KrObj** out, int request);
KrObj* krGetObj(KrWorld* world, KrId id);
KrObj* krGetParent(KrObj* obj);
KrObj* krGFgetLastTouchSensor();
int krIsObjMobile(KrObj* obj);
KrObj* krGFnewKrObj(int type, const char* typeName);
int krGFinitKrObj(KrObj* obj, int type, const char* typeName);
int krGFinitKrObjCommonData(KrObj* obj);

// Tree
int krAddChild(KrObj* parent, KrObj* child);
KrObj* krTraverseKrObj(KrChildList** cursor);

// Deletion and detaching
int krDeleteKrObj(KrObj* obj);
int krCutKrObj(KrObj* obj);
int krCutOnlyKrObj(KrObj* obj);
int krDetachKrObj(KrObj* obj);
int krClearKrObjContents(KrObj* obj);
int krObjAssignId(KrObj* obj, KrId id);

// Object lists
int krAddKrObjToKrMFObj(KrMFObj* list, KrObj* obj);
int krRemoveKrObjFromKrMFObj(KrMFObj* list, KrObj* obj);

// Free-standing objects
int krGFdeleteKrObj(KrObj* obj);
int krGFclearKrObj(KrObj* obj);
int krGFcopyKrObj(KrObj* dst, KrObj* src);
KrObj* krGFnewCopyKrObj(KrObj* src);
int krGFshallowCopyKrObj(KrObj* dst, KrObj* src);
KrObj* krGFnewCopyKrObjWithChildrenAndLeaves(KrObj* src);
int krGFdeleteKrObjWithChildrenAndLeaves(KrObj* obj);
int krGFaddKrObjToWorld(KrObj* obj, KrWorld* world);
