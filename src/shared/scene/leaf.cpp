/*
 * Builds, links, frees, searches and dumps the leaves that hang in a chain off a scene object.
 * krNewShape sizes each shape record by kind through krLeafSizeof and sets up the common shape
 * part; the builders then fill the kind's fields, and a Cube, Cone or Cylinder comes back as a
 * chain of several leaves. krAddLeaf appends such a chain to an object and makes the object each
 * leaf's owner. krDeleteLeaf frees one leaf (its shape part first, then its kind part) and returns
 * the next, so looping on its result frees a whole chain. The searches walk an object's subtree in
 * preorder.
 */
#include "scene/leaf.h"

#include <cassert>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/rotate_trans.h"
#include "host/url_cache.h"
#include "nodes/bindables.h"
#include "nodes/camera.h"
#include "nodes/proximity_sensor.h"
#include "nodes/shape.h"
#include "nodes/movie_texture.h"
#include "nodes/sound.h"
#include "nodes/sound_leaf.h"
#include "nodes/texture.h"
#include "nodes/touch_sensor.h"
#include "scene/object.h"
#include "scene/object_dump.h"

namespace {

// The record is read at the head's address, so every Record used here must begin with its shape
// part, which begins with the head.
template <typename Record> Record* newShapeLeaf(int type) {
    return reinterpret_cast<Record*>(krNewShape(type));
}

// Frees a chain made so far by a builder that could not finish it.
KrLeaf* abandonChain(KrLeaf* first) {
    // krDeleteLeaf hands back the next leaf, so this frees every leaf from first to the chain's
    // end; the null result lets a builder return it directly.
    while (first != nullptr)
        first = krDeleteLeaf(first);
    return nullptr;
}

// Links the leaves given (nulls are skipped) into one chain, first to last.
KrLeaf* linkChain(std::initializer_list<KrLeaf*> leaves) {
    // Only next links between the given leaves are written; the last leaf's next stays as made,
    // which krNewShape leaves null. Example: {side, null, bottom} gives side then bottom, with
    // side returned.
    KrLeaf* first = nullptr;
    KrLeaf* last = nullptr;
    for (KrLeaf* leaf : leaves) {
        if (leaf == nullptr)
            continue;
        if (last == nullptr)
            first = leaf;
        else
            last->next = leaf;
        last = leaf;
    }
    return first;
}

// Made as a plain circle and then given another leaf type; krLeafSizeof gives every circle kind
// the same size, so the record fits whichever type it is given. The height is kept in the circle
// record too.
KrLeaf* newRetaggedCircle(int type, double radius, double height) {
    auto* circle = reinterpret_cast<KrCircle*>(krNewCircleLeaf());
    if (circle == nullptr)
        return nullptr;
    circle->shape.head.leafType = type;
    circle->radius = radius;
    circle->height = height;
    return &circle->shape.head;
}

// The corners of a cube that each face's vertex indices name, and the
// outward normal of each face. Every Cube's faces read their normal as
// worked out from these records, so a world of many Cubes makes no normal
// part for them.
struct CubeFace {
    KrFaceNormal normal;
    int32_t corners[4];
};
// Six faces, each with a normal whose valid flag is 1 and four corner indices in 0 to 7;
// krNewCubeLeaf builds the faces in this order.
constexpr CubeFace kCubeFaces[6] = {
    {{{0, 0, 1}, 1}, {1, 2, 3, 0}}, {{{0, 0, -1}, 1}, {5, 6, 7, 4}},
    {{{-1, 0, 0}, 1}, {6, 1, 0, 7}}, {{{1, 0, 0}, 1}, {2, 5, 4, 3}},
    {{{0, 1, 0}, 1}, {0, 3, 4, 7}},  {{{0, -1, 0}, 1}, {2, 1, 6, 5}},
};

// Gives the face four vertex indices and one stored normal; -1, with a warning, when either list
// cannot be set up, and the caller then frees the face.
int setIndexedVertexForCube(KrFace* face, const CubeFace& shape) {
    if (krGFinitMFInt32(&face->indexedVertex, 4) != 0 || krGFinitMFVec3f(&face->normal, 1) != 0) {
        krWarning("_setIndexedVertexForCube");
        return -1;
    }
    for (int i = 0; i < 4; ++i)
        face->indexedVertex.array[i] = shape.corners[i];
    face->normal.array[0] = shape.normal.faceNormal;
    // The table is a static constant that owns nothing, as share requires, so no normal part is
    // allocated; a later edit() of this face copies the value first.
    face->computedNormal.share(shape.normal);
    return 0;
}

// Preorder walk of the object's subtree: the first leaf for which pick gives
// non-null, looking at an object's own chain before its children. The walk
// keeps its own stack, so a deep tree cannot exhaust the call stack.
template <typename Pick> KrLeaf* findLeafInSubtree(KrObj* top, Pick pick) {
    if (top == nullptr)
        return nullptr;
    // Children are pushed in reverse so the first child is popped first. Example: top with
    // children A and B leaves pending as B, A; A and all of A's subtree are looked at before B.
    std::vector<KrObj*> pending{top};
    while (!pending.empty()) {
        KrObj* obj = pending.back();
        pending.pop_back();
        if (KrLeaf* leaf = pick(obj))
            return leaf;
        // The child list only links forward, so it is gathered first and then reversed onto the
        // stack.
        std::vector<KrObj*> children;
        for (KrChildList* cell = obj->firstChild; cell != nullptr; cell = cell->next)
            if (cell->obj != nullptr)
                children.push_back(cell->obj);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

// What a shape leaf holds besides its kind part: its material and texture.
void releaseShapePart(KrLeaf* leaf) {
    // Releases the material and texture but not the leaf record itself; the caller frees that.
    auto* shape = reinterpret_cast<KrShape*>(leaf);
    releaseLeafMaterial(shape->material);
    // Only an object's first leaf pauses the object's texture movie. Clearing owner means a second
    // call on the same leaf does not pause it again.
    if (leaf->owner != nullptr && leaf->owner->firstLeaf == leaf) {
        krPauseTextureMovie(leaf->owner);
        leaf->owner = nullptr;
    }
    // Only a texture this leaf made has contents to release; release() then frees its block, or
    // lets go of a shared value.
    if (KrTexture* texture = shape->texture.made())
        krDeleteTexture(texture);
    shape->texture.release();
}

// The shape part is already released by krDeleteLeaf; this frees the text's own lists and font
// style, then the record.
void deleteAsciiText(KrLeaf* leaf) {
    auto* text = reinterpret_cast<KrAsciiText*>(leaf);
    krGFclearMFString(&text->string);
    krGFclearMFFloat(&text->length);
    // The language and justify list are the leaf's as well.
    krDeleteFontStyle(&text->fontStyle);
    krFree(text);
}

// The four circle kinds share the circle layout and print alike; a face prints the addresses of
// its fields, not their values.
void appendOneLeafDump(std::string& text, const KrLeaf* leaf) {
    switch (leaf->leafType) {
    case krConeSideLeaf: {
        auto* side = reinterpret_cast<const KrConeSide*>(leaf);
        appendDumpFormat(text, "<pConeSide = %p>\n", static_cast<const void*>(leaf));
        appendDumpFormat(text, "bottom_radius = %f\n", side->bottomRadius);
        appendDumpFormat(text, "height = %f\n", side->height);
        appendDumpFormat(text, "rendering = %p\n", leaf->rendering);
        return;
    }
    case krConeBottomLeaf:
    case krCylinderBottomLeaf:
    case krCylinderTopLeaf:
    case krCircleLeaf: {
        auto* circle = reinterpret_cast<const KrCircle*>(leaf);
        appendDumpFormat(text, "<pCircle = %p>\n", static_cast<const void*>(leaf));
        appendDumpFormat(text, "radius = %f\n", circle->radius);
        appendDumpFormat(text, "rendering = %p\n", leaf->rendering);
        return;
    }
    case krFaceLeaf: {
        auto* face = reinterpret_cast<const KrFace*>(leaf);
        appendDumpFormat(text, "<pFace = %p>\n", static_cast<const void*>(leaf));
        appendDumpFormat(text, "&normal = %p\n", static_cast<const void*>(&face->normal));
        appendDumpFormat(text, "&orthogonal_normal_valid = %p\n",
                         static_cast<const void*>(&face->computedNormal.get().faceNormalValid));
        appendDumpFormat(text, "&face_type = %p\n", static_cast<const void*>(&face->convex));
        return;
    }
    default:
        text += "<a KrLeaf .... (dump routine does not support yet)>\n";
    }
}

} // namespace

// --- Sizes and the shape-leaf constructor ----------------------------------------------

std::size_t krLeafSizeof(int type) {
    // 0 means an unknown kind, which krNewShape treats as a failure.
    switch (type) {
    case krAsciiTextLeaf:
        return sizeof(KrAsciiText);
    case krConeSideLeaf:
    case krConeBottomLeaf:
    case krCylinderBottomLeaf:
    case krCylinderTopLeaf:
    case krCircleLeaf:
        // One allocation size serves the cone side and every circle, so a
        // circle can be retagged and either read through the other's record.
        return sizeof(KrConeSide) > sizeof(KrCircle) ? sizeof(KrConeSide) : sizeof(KrCircle);
    case krCylinderSideLeaf:
        return sizeof(KrCylinderSide);
    case krFaceLeaf:
        return sizeof(KrFace);
    case krLineLeaf:
        return sizeof(KrLine);
    case krPointSetLeaf:
        return sizeof(KrPointSet);
    case krSphereLeaf:
        return sizeof(KrSphere);
    case krPointLightLeaf:
    case krSpotLightLeaf:
    case krDirectionalLightLeaf:
    case krOrthographicCameraLeaf:
    case krPerspectiveCameraLeaf:
        return lightOrCameraLeafSize(type);
    case krFogLeaf:
        return sizeof(KrFog);
    case krSoundLeaf:
        return soundLeafSize();
    default:
        krWarningInt("Undefined KR leaf", type);
        return 0;
    }
}

KrLeaf* krNewShape(int type) {
    const std::size_t size = krLeafSizeof(type);
    // A size of 0, or one too small to hold the shape part, gives null without calling krMalloc.
    auto* shape = size >= sizeof(KrShape) ? static_cast<KrShape*>(krMalloc(size)) : nullptr;
    if (shape == nullptr) {
        krErrorInt("krNewShape: krMalloc failed\n", type);
        return nullptr; // reached only when a test keeps the process alive
    }
    shape->head.leafType = type;
    shape->head.next = nullptr;
    // The record is zero-filled, and a texture or material never written
    // reads as krInitTexture and krInitMaterial set one up.
    shape->texture.init();
    shape->material.init();
    // The flags start at 0.
    shape->flags = 0;
    return &shape->head;
}

// --- Geometry builders ------------------------------------------------------------------

KrLeaf* krNewAsciiTextLeaf(int version) {
    auto* text = newShapeLeaf<KrAsciiText>(krAsciiTextLeaf);
    if (text == nullptr)
        return nullptr;
    krInitFontStyle(&text->fontStyle, version);
    text->justification = 0;
    // The string and length lists start empty and spacing starts at 1.
    text->string = {};
    text->spacing = 1.0;
    text->maxExtent = 0.0;
    text->length = {};
    return &text->shape.head;
}

KrLeaf* krNewCircleLeaf() {
    return krNewShape(krCircleLeaf);
}
KrLeaf* krNewConeSideLeaf() {
    return krNewShape(krConeSideLeaf);
}
KrLeaf* krNewCylinderSideLeaf() {
    return krNewShape(krCylinderSideLeaf);
}

KrLeaf* krNewSphereLeaf() {
    auto* sphere = newShapeLeaf<KrSphere>(krSphereLeaf);
    if (sphere == nullptr)
        return nullptr;
    // A new sphere has radius 1.
    sphere->radius = 1.0;
    return &sphere->shape.head;
}

KrLeaf* krNewLineLeaf() {
    return krNewShape(krLineLeaf);
}
KrLeaf* krNewPointSetLeaf() {
    return krNewShape(krPointSetLeaf);
}

KrLeaf* krNewFaceLeaf() {
    auto* face = newShapeLeaf<KrFace>(krFaceLeaf);
    if (face == nullptr)
        return nullptr;
    // Faces start convex; every Cube face keeps this.
    face->convex = 1;
    return &face->shape.head;
}

// Six faces in table order, linked first to last; if any face cannot be made or set up, every face
// made so far is freed and null is returned.
KrLeaf* krNewCubeLeaf() {
    KrLeaf* first = nullptr;
    KrLeaf* last = nullptr;
    for (const CubeFace& shape : kCubeFaces) {
        auto* face = reinterpret_cast<KrFace*>(krNewFaceLeaf());
        if (face == nullptr)
            return abandonChain(first);
        if (setIndexedVertexForCube(face, shape) != 0) {
            // This face is not linked yet, so it is freed apart from the chain.
            krDeleteLeaf(&face->shape.head);
            return abandonChain(first);
        }
        if (last == nullptr)
            first = &face->shape.head;
        else
            last->next = &face->shape.head;
        last = &face->shape.head;
    }
    return first;
}

// Every part whose bit is set is built; bit 1 stands for all of them.
KrLeaf* krNewConeLeaf(int parts, double bottomRadius, double height) {
    // Bit 2 is the side and bit 8 the bottom. Example: parts 1 becomes 11 and both are built;
    // parts 4 names no cone part, so null is returned.
    if ((parts & 1) != 0)
        parts |= 2 | 8;
    if ((parts & (2 | 8)) == 0)
        return nullptr;
    KrLeaf* side = nullptr;
    if ((parts & 2) != 0) {
        auto* cone = reinterpret_cast<KrConeSide*>(krNewConeSideLeaf());
        if (cone == nullptr)
            return nullptr;
        cone->bottomRadius = bottomRadius;
        cone->height = height;
        side = &cone->shape.head;
    }
    KrLeaf* bottom = nullptr;
    if ((parts & 8) != 0) {
        bottom = newRetaggedCircle(krConeBottomLeaf, bottomRadius, height);
        // The side is freed when the bottom cannot be made.
        if (bottom == nullptr)
            return abandonChain(side);
    }
    return linkChain({side, bottom});
}

// a is the top radius, b the bottom radius and c the height; bit 2 is the side, 4 the top and 8
// the bottom, and bit 1 sets all three.
KrLeaf* krNewCylinderLeaf(int parts, double a, double b, double c) {
    if ((parts & 1) != 0)
        parts |= 2 | 4 | 8;
    if ((parts & (2 | 4 | 8)) == 0)
        return nullptr;
    KrLeaf* side = nullptr;
    if ((parts & 2) != 0) {
        auto* cylinder = reinterpret_cast<KrCylinderSide*>(krNewCylinderSideLeaf());
        if (cylinder == nullptr)
            return nullptr;
        cylinder->topRadius = a;
        cylinder->bottomRadius = b;
        cylinder->height = c;
        side = &cylinder->shape.head;
    }
    KrLeaf* top = nullptr;
    if ((parts & 4) != 0) {
        top = newRetaggedCircle(krCylinderTopLeaf, a, c);
        if (top == nullptr)
            return abandonChain(side);
    }
    KrLeaf* bottom = nullptr;
    if ((parts & 8) != 0) {
        bottom = newRetaggedCircle(krCylinderBottomLeaf, b, c);
        if (bottom == nullptr) {
            // Both earlier parts are freed; abandonChain of a null part does nothing.
            abandonChain(top);
            return abandonChain(side);
        }
    }
    return linkChain({side, top, bottom});
}

// --- Chains ----------------------------------------------------------------------------------

void krAddLeaf(KrObj* obj, int slot, KrLeaf* chain) {
    // Only slot 0 is accepted. Each leaf of the chain gets obj as owner and the chain goes after
    // the object's last leaf; lastLeaf then names the chain's end.
    assert(obj != nullptr);
    if (slot != 0) {
        krWarning("krAddLeaf : leaf[%d] is specified, which is prohibited.", slot);
        return;
    }
    if (chain == nullptr)
        return;
    KrLeaf* last = chain;
    for (KrLeaf* leaf = chain; leaf != nullptr; leaf = leaf->next) {
        leaf->owner = obj;
        last = leaf;
    }
    if (obj->lastLeaf != nullptr)
        obj->lastLeaf->next = chain;
    else if (obj->firstLeaf != nullptr) {
        // A chain whose end was never recorded: find it rather than lose it.
        KrLeaf* end = obj->firstLeaf;
        while (end->next != nullptr)
            end = end->next;
        end->next = chain;
    } else
        obj->firstLeaf = chain;
    obj->lastLeaf = last;
}

// The next link is read before the leaf is freed, so the caller can go on along the chain.
KrLeaf* krDeleteLeaf(KrLeaf* leaf) {
    if (leaf == nullptr) {
        krWarning("krDeleteLeaf: NULL leaf pointer argument.");
        return nullptr;
    }
    KrLeaf* next = leaf->next;
    const int type = leaf->leafType;
    // Every kind in the shape range gives up its material and texture before its own part is
    // freed.
    if (krIsShapeLeaf(leaf))
        releaseShapePart(leaf);
    switch (type) {
    case krAsciiTextLeaf:
        deleteAsciiText(leaf);
        break;
    case krConeSideLeaf:
    case krConeBottomLeaf:
    case krCylinderSideLeaf:
    case krCylinderBottomLeaf:
    case krCylinderTopLeaf:
    case krCircleLeaf:
    case krFaceLeaf:
    case krLineLeaf:
    case krPointSetLeaf:
    case krSphereLeaf:
    // The elevation grid and extrusion are shape kinds that krLeafSizeof does not size, so
    // krNewShape never makes them.
    case krElevationGridLeaf:
    case krExtrusionLeaf:
        // The kind part goes with its family's delete; the shape part it
        // clears again is already empty.
        krGFdeleteKrLeafDescendant(leaf);
        break;
    case krPerspectiveCameraLeaf:
        // A Viewpoint's leaf owns its own copy of the description.
        if (char* description = reinterpret_cast<KrPerspectiveCamera*>(leaf)->description)
            krFree(description);
        krFree(leaf);
        break;
    case krPointLightLeaf:
    case krSpotLightLeaf:
    case krDirectionalLightLeaf:
    case krOrthographicCameraLeaf:
        krFree(leaf);
        break;
    case krFogLeaf:
        krGFdeleteKrFog(reinterpret_cast<KrFog*>(leaf));
        break;
    case krProximitySensorLeaf:
        krGFdeleteKrProximitySensor(reinterpret_cast<KrProximitySensor*>(leaf));
        break;
    case krTouchSensorLeaf:
        krGFdeleteKrTouchSensor(reinterpret_cast<KrTouchSensor*>(leaf));
        break;
    case krSoundLeaf:
        krDeleteSoundLeaf(leaf);
        // The leaf began as a shape leaf and carries the shape part.
        releaseShapePart(leaf);
        krFree(leaf);
        break;
    case krMwSoundLeaf: {
        // A Sound leaf that no world lists has no list cell to give up.
        auto* sound = reinterpret_cast<KrMwSound*>(leaf);
        if (sound->world != nullptr)
            krGFremoveKrMwSound(sound);
        krGFdeleteKrMwSound(sound);
        break;
    }
    // Nothing is freed; only a warning is given.
    case krViewPointLeaf:
        krWarning("krDeleteLeaf : an instance of KrViewPoint must not exist.");
        break;
    default:
        // Unknown kinds and sensors in this range are warned about and not freed.
        if (type >= krFirstOtherSensorLeaf && type <= krLastOtherSensorLeaf)
            krWarning("krDeleteLeaf : geometric sensors other than TouchSensorare not supported "
                      "yet.");
        else
            krWarning("krDeleteLeaf: unknown leaf type (%d).", type);
    }
    return next;
}

// A null chain is warned about; otherwise every leaf from first on is freed.
void krDeleteAllLeaf(KrLeaf* first) {
    if (first == nullptr) {
        krWarning("krDeleteAllLeaf: NULL specified.\n");
        return;
    }
    while (first != nullptr)
        first = krDeleteLeaf(first);
}

// --- Predicates and searches ---------------------------------------------------------------

int krIsShapeLeaf(const KrLeaf* leaf) {
    // Each predicate tests a range of leaf type values, so the shape, light and camera kinds must
    // stay contiguous in the leaf enumeration; the fog counts as a light here.
    return leaf != nullptr && leaf->leafType >= krAsciiTextLeaf &&
           leaf->leafType <= krExtrusionLeaf;
}
int krIsLightLeaf(const KrLeaf* leaf) {
    return leaf != nullptr && leaf->leafType >= krPointLightLeaf && leaf->leafType <= krFogLeaf;
}
int krIsCameraLeaf(const KrLeaf* leaf) {
    return leaf != nullptr && leaf->leafType >= krOrthographicCameraLeaf &&
           leaf->leafType <= krViewPointLeaf;
}
// An object's kind is judged by its first leaf alone; an object with no leaves is none of the
// three.
int krIsShapeObj(const KrObj* obj) {
    return obj != nullptr && krIsShapeLeaf(obj->firstLeaf);
}
int krIsLightObj(const KrObj* obj) {
    return obj != nullptr && krIsLightLeaf(obj->firstLeaf);
}
int krIsCameraObj(const KrObj* obj) {
    return obj != nullptr && krIsCameraLeaf(obj->firstLeaf);
}

// The first leaf of the given type in preorder, looking through each object's whole chain before
// its children.
KrLeaf* krGetFirstSpecifiedLeaf(KrObj* obj, int type) {
    return findLeafInSubtree(obj, [type](KrObj* candidate) -> KrLeaf* {
        for (KrLeaf* leaf = candidate->firstLeaf; leaf != nullptr; leaf = leaf->next)
            if (leaf->leafType == type)
                return leaf;
        return nullptr;
    });
}

// The leaf at position index of an object's own chain, in the first object of the preorder whose
// chain is long enough. Example: index 2 skips an object with two leaves and returns the third
// leaf of the next one with at least three.
KrLeaf* krGetIndexedLeaf(KrObj* obj, int index) {
    if (index < 0)
        return nullptr;
    return findLeafInSubtree(obj, [index](KrObj* candidate) -> KrLeaf* {
        KrLeaf* leaf = candidate->firstLeaf;
        for (int i = 0; leaf != nullptr && i < index; ++i)
            leaf = leaf->next;
        return leaf;
    });
}

// --- The head -----------------------------------------------------------------------------

int krGFinitKrLeaf(KrLeaf* leaf, int type) {
    // Only the type is set; the other head fields are left as they were.
    assert(leaf != nullptr);
    leaf->leafType = type;
    return 0;
}

int krGFclearKrLeaf(KrLeaf* leaf) {
    assert(leaf != nullptr);
    *leaf = KrLeaf{};
    return 0;
}

int krGFcopyKrLeaf(KrLeaf* dst, const KrLeaf* src) {
    assert(dst != nullptr && src != nullptr);
    *dst = KrLeaf{src->leafType, nullptr, nullptr, nullptr};
    return 0;
}

int krGFshallowCopyKrLeaf(KrLeaf* dst, const KrLeaf* src) {
    // The head has nothing else to copy, so the shallow and deep copies match.
    return krGFcopyKrLeaf(dst, src);
}

// --- The texture of a shape leaf ------------------------------------------------------------

void krInitTexture(KrTexture* texture) {
    // An identity texture matrix, unit scale, no images, no movie and no texture coordinates.
    assert(texture != nullptr);
    texture->image = nullptr;
    texture->mask = nullptr;
    krRTIdentity2D(texture->matrix);
    texture->texCoord = {};
    texture->repeatS = 0;
    texture->repeatT = 0;
    texture->movie = nullptr;
    texture->translation = {0.0, 0.0};
    texture->rotation = 0.0;
    texture->scaleFactor = {1.0, 1.0};
    texture->center = {0.0, 0.0};
}

// Releases the texture's contents; the block holding the texture is the caller's to free.
void krDeleteTexture(KrTexture* texture) {
    if (texture == nullptr) {
        krWarning("krDeleteTexture: NULL specified\n");
        return;
    }
    if (texture->movie != nullptr) {
        // The movie's frames may be the image; the image entry then stays.
        krDeleteTextureMovie(texture->movie);
        texture->movie = nullptr;
    } else if (texture->image != nullptr) {
        krDeleteUrlHash(texture->image);
        texture->image = nullptr;
    }
    if (texture->mask != nullptr) {
        krDeleteUrlHash(texture->mask);
        texture->mask = nullptr;
    }
    // A count with no array is warned about; the list is cleared either way.
    if (texture->texCoord.count > 0 && texture->texCoord.array == nullptr)
        krWarning("krDeleteTexture: uv data invalid\n");
    krGFclearMFVec2f(&texture->texCoord);
    // An inline image the writer has not consumed goes with its leaf.
    krFree(texture->pixels);
    texture->pixels = nullptr;
    // The image sizes are zeroed along with the pixels, so the texture reads as having no image.
    texture->imageWidth = texture->imageHeight = texture->imageComponents = 0;
}

// --- Debug dump -----------------------------------------------------------------------------

void appendLeafDump(std::string& text, const KrLeaf* first) {
    // One dump block per leaf, in chain order.
    for (const KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next)
        appendOneLeafDump(text, leaf);
}
