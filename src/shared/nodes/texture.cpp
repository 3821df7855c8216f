/*
 * Implements the VRML 2.0 ImageTexture and TextureTransform nodes and the KrTexture record that
 * shape leaves carry. Each node kind is described once by an AttrNodeKind (node-type code, object
 * slot, world list, texts and init/release/copy hooks) and a NodeFieldTable, and the public krGF
 * functions forward to generic helpers with them. When a field is set, the node pushes its effect
 * into the texture of every shape leaf of every owning object: ImageTexture hands over the image
 * of its first url, and TextureTransform rebuilds the 2D texture matrix. A leaf's texture lives in
 * a lazy part that may share one of six common default textures. Clearing a texture puts it back
 * on a shared one whenever the cleared value matches one.
 */
#include "nodes/texture.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "host/links.h"
#include "nodes/movie_texture.h"
#include "nodes/node_head.h"
#include "nodes/shape.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform_builders.h"
#include "scene/world.h"

#include <cstddef>
#include <cstring>

namespace {

// The texture of a leaf that carries one: only shape leaves begin with the
// shape part, and writing a texture into any other leaf would overwrite it.
KrLazyPart<KrTexture>* leafTexture(KrLeaf* leaf) {
    if (krIsShapeLeaf(leaf) == 0)
        return nullptr;
    return &reinterpret_cast<KrShape*>(leaf)->texture;
}

// Calls apply(texture) on the texture of every shape leaf of every owner.
template <typename Apply> int forEachOwnerTexture(const KrMwAttrNode& node, Apply apply) {
    // The walk covers each owner's whole leaf chain, and non-shape leaves are skipped through
    // leafTexture. Results of changeLeafTexture and forEachOwner are dropped, so this helper
    // returns 0 whatever happens.
    forEachOwner(node, [&](KrObj* obj) {
        for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next)
            if (KrLazyPart<KrTexture>* texture = leafTexture(leaf))
                changeLeafTexture(*texture, [&](KrTexture& own) {
                    apply(own);
                    return 0;
                });
        return 0;
    });
    return 0;
}

// Reports an unknown kind the way these two nodes word it, with both outputs
// zeroed, before the table is asked.
bool refuseUnknownKind(const NodeFieldTable& table, const char* operation, int fieldKind,
                       int* pDataType, void** ppValue) {
    // A kind that has an entry in the table is left to the table's getter. Only kinds with no
    // entry at all are reported here. For example, asking a TextureTransform for krGEfieldUrl
    // finds no entry, so *pDataType becomes krGEnoFieldType, *ppValue becomes null and the warning
    // names the kind.
    for (const NodeField& field : table.fields)
        if (field.kind == fieldKind)
            return false;
    if (pDataType != nullptr)
        *pDataType = krGEnoFieldType;
    if (ppValue != nullptr)
        *ppValue = nullptr;
    // The name lookup can return null for a kind it does not know, and the warning then prints
    // "(null)" instead.
    const char* name = krGFVRMLFieldKind2Str(fieldKind);
    krWarning("%s : invalid field kind. '%s'", operation, name != nullptr ? name : "(null)");
    return true;
}

// --- ImageTexture ---------------------------------------------------------------------

void initImageTextureFields(KrMwImageTexture* texture) {
    // Value-initialising gives an empty url list. A null declaringEntry is what replaceUrlList
    // later passes to krWwwLoadFile.
    texture->url = KrMFUrlHash{};
    texture->repeatS = 0;
    texture->repeatT = 0;
    texture->declaringEntry = nullptr;
}

void releaseImageTextureFields(KrMwImageTexture* texture) {
    // Only the url list is released. declaringEntry is never cleared here, because it is only
    // copied between nodes, never made.
    krGFclearMFUrlHash(&texture->url);
}

int copyImageTextureFields(KrMwImageTexture* dst, const KrMwImageTexture* src) {
    // If the url copy fails, its code is returned, and dst's repeat flags and declaring entry stay
    // as they were.
    int copied = krGFcopyMFUrlHash(&dst->url, &src->url);
    if (copied != 0)
        return copied;
    dst->repeatS = src->repeatS;
    dst->repeatT = src->repeatT;
    // The declaring entry pointer is shared, so both nodes name the same entry.
    dst->declaringEntry = src->declaringEntry;
    return 0;
}

} // namespace

// The generic init, clear, copy, attach/detach and add/remove helpers below all take their slot,
// world list and hooks for ImageTexture from this one descriptor.
const AttrNodeKind<KrMwImageTexture> kImageTextureKind = {
    krGEImageTexture,        &KrObjSlots::pImageTexture, &KrWorld::imageTextureNodes,
    kImageTextureWorldTexts, initImageTextureFields,          releaseImageTextureFields,
    copyImageTextureFields,
};

namespace {

// The first entry of the list whose url is the text, or null.
KrUrlHash* findEntryByUrl(const KrMFUrlHash& list, const char* text) {
    // Null entries are skipped, and urls are compared with krStreq against the text the entry
    // reports. With duplicate urls, the first entry wins.
    for (int32_t i = 0; i < list.count; ++i)
        if (list.entries[i] != nullptr && krStreq(krGetUrl(list.entries[i]), text))
            return list.entries[i];
    return nullptr;
}

// Each owner's leaves show the node's first image; a node without urls leaves
// them as they are.
int updateImageTextureOwners(KrMwImageTexture* node) {
    // Only entry 0 ever reaches the leaves. An empty list keeps whatever image the leaves already
    // show.
    if (node->url.count < 1)
        return 0;
    KrUrlHash* image = node->url.entries[0];
    // Every leaf receives the same entry pointer; nothing is copied.
    return forEachOwnerTexture(node->head, [image](KrTexture& texture) { texture.image = image; });
}

int setImageTextureUrlValue(KrNode* node, void* value) {
    auto* texture = reinterpret_cast<KrMwImageTexture*>(node);
    // The owners are updated only after the url list was replaced, so a failed load leaves both
    // the node and its leaves unchanged.
    int result = krGFsetImageTextureUrl(texture, krGEmfString, value);
    if (result != 0)
        return result;
    return updateImageTextureOwners(texture);
}

void* imageTextureUrls(KrNode* node) {
    // The getter exposes the string list inside url, so readers see the url texts and not the hash
    // entries.
    return &reinterpret_cast<KrMwImageTexture*>(node)->url.urls;
}

// Only url has an entry, so a get of repeatS or repeatT is refused by refuseUnknownKind.
const NodeField kImageTextureFields[] = {
    {.kind = krGEfieldUrl,
     .dataType = krGEmfString,
     .where = imageTextureUrls,
     .setValue = setImageTextureUrlValue},
};

const NodeFieldTable kImageTextureTable = {"krGFsetImageTextureField", "krGFgetImageTextureField",
                                           kImageTextureFields};

// --- TextureTransform -------------------------------------------------------------------

void initTextureTransformFields(KrMwTextureTransform* transform) {
    // These defaults make textureMatrixOf produce the identity matrix.
    transform->center = {0.0, 0.0};
    transform->rotation = 0.0;
    transform->scale = {1.0, 1.0};
    transform->translation = {0.0, 0.0};
}

void releaseTextureTransformFields(KrMwTextureTransform*) {}

int copyTextureTransformFields(KrMwTextureTransform* dst, const KrMwTextureTransform* src) {
    dst->center = src->center;
    dst->rotation = src->rotation;
    dst->scale = src->scale;
    dst->translation = src->translation;
    return 0;
}

} // namespace

const AttrNodeKind<KrMwTextureTransform> kTextureTransformKind = {
    krGETextureTransform,
    &KrObjSlots::pTextureTransform,
    &KrWorld::textureTransformNodes,
    kTextureTransformWorldTexts,
    initTextureTransformFields,
    releaseTextureTransformFields,
    copyTextureTransformFields,
};

namespace {

// Each part is put in front of what was built so far, so a texture point goes
// through the inverse centre, the scale, the rotation, the centre and the
// translation, in this order.
KrRotateTrans2D textureMatrixOf(const KrMwTextureTransform& transform) {
    // Worked example with centre (0.5, 0.5), rotation 0, scale (2, 2) and translation (0, 0): the
    // point (1, 1) becomes (0.5, 0.5) after the inverse centre, (1, 1) after the scale, stays (1,
    // 1) through the rotation, and becomes (1.5, 1.5) after the centre and the zero translation.
    const double translation[2] = {transform.translation.x, transform.translation.y};
    const double center[2] = {transform.center.x, transform.center.y};
    const double scale[2] = {transform.scale.x, transform.scale.y};
    KrRotateTrans2D matrix;
    KrRotateTrans2D part;
    krRTIdentity2D(matrix);
    krPFsetRTtranslation2D(translation, part);
    krRTMult2D2(part, matrix);
    krPFsetRTcenter2D(center, part);
    krRTMult2D2(part, matrix);
    krPFsetRTrotation2D(transform.rotation, part);
    krRTMult2D2(part, matrix);
    krPFsetRTscaleFactor2D(scale, part);
    krRTMult2D2(part, matrix);
    krPFsetRTcenter2D(center, part);
    // The centre part is rebuilt and then inverted in place. Being pushed in front last, it is the
    // first step applied to a point, and it undoes the later centre step.
    krRTInverse2D1(part);
    krRTMult2D2(part, matrix);
    return matrix;
}

int rebuildOwnerTextureMatrices(KrNode* node) {
    auto* transform = reinterpret_cast<KrMwTextureTransform*>(node);
    // The matrix is built once from all four stored fields and copied into each owner leaf. Any
    // single field change therefore refreshes the whole transform.
    const KrRotateTrans2D matrix = textureMatrixOf(*transform);
    return forEachOwnerTexture(transform->head,
                               [&matrix](KrTexture& texture) { texture.matrix = matrix; });
}

// Each field is addressed by its offset inside the node and names rebuildOwnerTextureMatrices as
// its change hook.
#define TEXTURE_TRANSFORM_FIELD(fieldKind, type, member)                                           \
    NodeField {                                                                                    \
        .kind = fieldKind, .dataType = type, .offset = offsetof(KrMwTextureTransform, member),     \
        .changed = rebuildOwnerTextureMatrices                                                     \
    }

const NodeField kTextureTransformFields[] = {
    TEXTURE_TRANSFORM_FIELD(krGEfieldCenter, krGEsfVec2f, center),
    TEXTURE_TRANSFORM_FIELD(krGEfieldRotation, krGEsfFloat, rotation),
    TEXTURE_TRANSFORM_FIELD(krGEfieldScale, krGEsfVec2f, scale),
    TEXTURE_TRANSFORM_FIELD(krGEfieldTranslation, krGEsfVec2f, translation),
};

const NodeFieldTable kTextureTransformTable = {
    "krGFsetTextureTransformField", "krGFgetTextureTransformField", kTextureTransformFields};

} // namespace

// --- Texture record ----------------------------------------------------------------------

KrTexture* krGFnewKrTexture() {
    return newRecord(__func__, kRecordNoMemory, krGFinitKrTexture, krGFclearKrTexture);
}

int krGFinitKrTexture(KrTexture* texture) {
    KR_RECORD_REQUIRE(texture != nullptr);
    texture->image = nullptr;
    texture->mask = nullptr;
    krRTIdentity2D(texture->matrix);
    texture->texCoord = KrMFVec2f{};
    texture->repeatS = 0;
    texture->repeatT = 0;
    texture->movie = nullptr;
    return 0;
}

int krGFclearKrTexture(KrTexture* texture) {
    KR_RECORD_REQUIRE(texture != nullptr);
    // Each non-null reference is handed to krDeleteUrlHash and then nulled, so clearing the record
    // a second time leaves these references alone.
    for (KrUrlHash** reference : {&texture->image, &texture->mask}) {
        if (*reference == nullptr)
            continue;
        krDeleteUrlHash(*reference);
        *reference = nullptr;
    }
    krGFclearMFVec2f(&texture->texCoord);
    // The movie is deleted only here. Copies never take it (see krGFcopyKrTexture), so each movie
    // has a single record that deletes it.
    if (texture->movie != nullptr) {
        krDeleteTextureMovie(texture->movie);
        texture->movie = nullptr;
    }
    // Pixels are freed and all three size fields are zeroed, so a cleared record reads as holding
    // no image. krGFinitKrTexture does not touch these fields.
    krFree(texture->pixels);
    texture->pixels = nullptr;
    texture->imageWidth = texture->imageHeight = texture->imageComponents = 0;
    return 0;
}

int krGFdeleteKrTexture(KrTexture* texture) {
    return deleteRecord(texture, krGFclearKrTexture);
}

int krGFcopyKrTexture(KrTexture* dst, const KrTexture* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    // The point list is copied before anything else, so a failure returns -1 while every other
    // field of dst is still unchanged.
    if (krGFcopyMFVec2f(&dst->texCoord, &src->texCoord) != 0)
        return -1;
    // image and mask are shared pointers, not copies. The pixels, the image sizes and the
    // translation, rotation, scaleFactor and centre fields are not copied at all.
    dst->image = src->image;
    dst->mask = src->mask;
    dst->matrix = src->matrix;
    dst->repeatS = src->repeatS;
    dst->repeatT = src->repeatT;
    // The movie belongs to one texture; a copy starts without one.
    dst->movie = nullptr;
    return 0;
}

KrTexture* krGFnewCopyKrTexture(const KrTexture* src) {
    // An allocation failure is warned about here. A failed copy deletes the half-made record, so
    // null is the only failure result.
    KrTexture* texture = krGFnewKrTexture();
    if (texture == nullptr) {
        krWarning("%s: can not allocate memory.", __func__);
        return nullptr;
    }
    if (krGFcopyKrTexture(texture, src) != 0) {
        krGFdeleteKrTexture(texture);
        return nullptr;
    }
    return texture;
}

int krGFshallowCopyKrTexture(KrTexture* dst, const KrTexture* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    dst->image = src->image;
    dst->mask = src->mask;
    dst->matrix = src->matrix;
    // The list struct is copied as a whole, so dst points at src's point array rather than at its
    // own copy.
    dst->texCoord = src->texCoord;
    dst->repeatS = src->repeatS;
    dst->repeatT = src->repeatT;
    dst->movie = nullptr;
    return 0;
}

// --- The texture part of shape leaves ------------------------------------------------------

namespace {

// Values compared bit for bit: a texture that reads -0.0 or a NaN is not
// the shared one.
template <typename Value> bool sameBits(const Value& a, const Value& b) {
    return std::memcmp(&a, &b, sizeof(Value)) == 0;
}
// These asserts rule out padding in the two types compared with memcmp, because padding bytes
// could otherwise differ between equal values.
static_assert(sizeof(KrRotateTrans2D) == 6 * sizeof(double));
static_assert(sizeof(KrSFVec2f) == 2 * sizeof(double));

bool sameTexture(const KrTexture& a, const KrTexture& b) {
    // Point lists are compared by count and array pointer, not by contents. Only textures that
    // point at the very same shared default array can match.
    return a.image == b.image && a.mask == b.mask && sameBits(a.matrix, b.matrix) &&
           a.texCoord.count == b.texCoord.count && a.texCoord.array == b.texCoord.array &&
           a.repeatS == b.repeatS && a.repeatT == b.repeatT && a.movie == b.movie &&
           a.imageWidth == b.imageWidth && a.imageHeight == b.imageHeight &&
           a.imageComponents == b.imageComponents && a.pixels == b.pixels &&
           sameBits(a.translation, b.translation) && sameBits(a.rotation, b.rotation) &&
           sameBits(a.scaleFactor, b.scaleFactor) && sameBits(a.center, b.center);
}

// The shared textures: a new leaf's (krInitTexture) and a zero-filled one
// set up by krGFinitKrTexture, each with no, one or four default points.
struct CommonTextures {
    // Family 0 is the default-constructed texture and family 1 the same texture with a zero
    // scaleFactor. Each family has an entry with 0, 1 and 4 points.
    static constexpr int kPointCounts[] = {0, 1, 4};
    KrTexture textures[2][3];

    CommonTextures() {
        // Every entry with points takes its list from krGFshareDefaultMFVec2f for that count, and
        // the 0-point entries keep an empty list.
        for (KrTexture(&family)[3] : textures)
            for (int i = 0; i < 3; ++i)
                if (kPointCounts[i] > 0)
                    krGFshareDefaultMFVec2f(&family[i].texCoord, kPointCounts[i]);
        for (KrTexture& zeroFilled : textures[1]) {
            zeroFilled.scaleFactor = {0.0, 0.0};
        }
    }

    // The shared texture the texture would be, when it is one of them.
    const KrTexture* find(const KrTexture& texture) const {
        // scaleFactor.x alone chooses the family, the point count then chooses the entry, and only
        // a full sameTexture match is returned. For example, a texture with 4 points and
        // scaleFactor.x 1 is tested only against textures[0][2]. A count of 2 matches no entry and
        // yields null.
        const int family = texture.scaleFactor.x == 0.0 ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            if (texture.texCoord.count == kPointCounts[i])
                return sameTexture(texture, textures[family][i]) ? &textures[family][i] : nullptr;
        return nullptr;
    }
};

const CommonTextures& commonTextures() {
    // The function-local static is built on first use, so the default point arrays exist before
    // any leaf shares them.
    static const CommonTextures textures;
    return textures;
}

} // namespace

void initLeafTexture(KrLazyPart<KrTexture>& texture) {
    // A new leaf starts out sharing textures[1][0], the zero-scale texture without points.
    texture.init();
    texture.share(commonTextures().textures[1][0]);
}

void shareCommonTexture(KrLazyPart<KrTexture>& texture) {
    // A part that is not made already shares a texture and is left as it is.
    const KrTexture* own = texture.made();
    if (own == nullptr)
        return;
    // Only the default points are shared, and a shared texture holds no
    // other reference: the part owns nothing that sharing would lose.
    if (const KrTexture* common = commonTextures().find(*own))
        texture.share(*common);
}

int clearLeafTexture(KrLazyPart<KrTexture>& texture) {
    // A part of its own is cleared in place and then falls back to a shared texture if the cleared
    // value now equals one. Either way, the clear's result is returned.
    if (texture.isMade()) {
        const int result = krGFclearKrTexture(texture.made());
        shareCommonTexture(texture);
        return result;
    }
    // A texture without a part of its own owns nothing, so clearing a copy
    // of it frees nothing either.
    KrTexture cleared = texture.get();
    // The cleared copy either moves the part onto a matching shared texture or becomes the part's
    // own value through edit().
    const int result = krGFclearKrTexture(&cleared);
    if (const KrTexture* common = commonTextures().find(cleared))
        texture.share(*common);
    else
        texture.edit() = cleared;
    return result;
}

// --- ImageTexture ------------------------------------------------------------------------

KrMwImageTexture* krGFnewKrMwImageTexture() {
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwImageTexture, krGFclearKrMwImageTexture);
}
int krGFinitKrMwImageTexture(KrMwImageTexture* texture) {
    // Init and clear run the hooks named in kImageTextureKind, for example initImageTextureFields
    // and releaseImageTextureFields.
    return initAttrNode(kImageTextureKind, texture);
}
int krGFclearKrMwImageTexture(KrMwImageTexture* texture) {
    return clearAttrNode(kImageTextureKind, texture);
}
int krGFdeleteKrMwImageTexture(KrMwImageTexture* texture) {
    return deleteRecord(texture, krGFclearKrMwImageTexture);
}
int krGFcopyKrMwImageTexture(KrMwImageTexture* dst, const KrMwImageTexture* src) {
    return copyAttrNode(kImageTextureKind, dst, src);
}
KrMwImageTexture* krGFnewCopyKrMwImageTexture(const KrMwImageTexture* src) {
    return newCopyRecord(src, krGFnewKrMwImageTexture, krGFcopyKrMwImageTexture,
                         krGFdeleteKrMwImageTexture);
}
int krGFshallowCopyKrMwImageTexture(KrMwImageTexture* dst, const KrMwImageTexture* src) {
    return shallowCopyAttrNode(dst, src);
}
int krGFattachImageTextureToShape(KrObj* obj, KrMwImageTexture* texture) {
    return attachNodeToShape(kImageTextureKind, obj, texture);
}
int krGFdetachImageTextureFromShape(KrObj* obj, KrMwImageTexture* texture) {
    return detachNodeFromShape(kImageTextureKind, obj, texture);
}
int krGFaddImageTextureToWorld(KrWorld* world, KrMwImageTexture* texture) {
    return addNodeToWorld(kImageTextureKind, __func__, world, texture);
}
int krGFremoveImageTextureFromWorld(KrMwImageTexture* texture) {
    return removeNodeFromWorld(kImageTextureKind, __func__, texture);
}

// Builds a fresh list of the same length and swaps it in only once every url has resolved. An
// allocation failure returns -5 and a failed load returns -1, and in both cases the current list
// is left untouched.
int replaceUrlList(KrMFUrlHash& list, const KrMFString& urls, KrUrlHash* declaringEntry,
                   const char* loadFailure) {
    KrMFUrlHash fresh{};
    if (krGFinitMFUrlHash(&fresh, urls.count) != 0)
        return -5;
    for (int32_t i = 0; i < urls.count; ++i) {
        // A null url text is looked up and loaded as the empty string.
        const char* text = urls.array[i] != nullptr ? urls.array[i] : "";
        // Urls already in the current list reuse their entry instead of loading again. For
        // example, going from a.png, b.png to b.png, c.png takes b.png from the old list, and only
        // c.png goes to krWwwLoadFile.
        KrUrlHash* entry = findEntryByUrl(list, text);
        if (entry == nullptr)
            entry = krWwwLoadFile(text, declaringEntry);
        if (entry == nullptr) {
            // Only the partly filled fresh list is released, and the caller's list keeps its old
            // entries.
            krGFclearMFUrlHash(&fresh);
            krWarning("%s", loadFailure);
            return -1;
        }
        fresh.entries[i] = entry;
        // The list lends the entry's own url text, as the cache's lists do.
        fresh.urls.array[i] = const_cast<char*>(krGetUrl(entry));
    }
    // The old list is released only now, after all new entries exist. The struct assignment then
    // makes list take over fresh's arrays.
    krGFclearMFUrlHash(&list);
    list = fresh;
    return 0;
}

int krGFsetImageTextureUrl(KrMwImageTexture* texture, int dataType, void* value) {
    KR_RECORD_REQUIRE(texture != nullptr && value != nullptr);
    // Only a string list is accepted as the value.
    KR_RECORD_REQUIRE(dataType == krGEmfString);
    return replaceUrlList(texture->url, *static_cast<const KrMFString*>(value),
                          texture->declaringEntry,
                          "krGFsetImageTextureUrl: krWwwLoadFile( ) failed.");
}

int krGFsetImageTextureField(KrNode* node, int fieldKind, int dataType, void* value) {
    KR_RECORD_REQUIRE(node != nullptr);
    // For url, the table's setter also pushes the first image into every owner's leaves.
    return setFieldFromTable(kImageTextureTable, node, fieldKind, dataType, value);
}

int krGFgetImageTextureField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr);
    // The table's getter name is passed as the operation, so an unknown-kind warning begins with
    // "krGFgetImageTextureField".
    if (refuseUnknownKind(kImageTextureTable, kImageTextureTable.getterName, fieldKind, pDataType,
                          ppValue))
        return -1;
    return getFieldFromTable(kImageTextureTable, node, fieldKind, pDataType, ppValue);
}

// --- TextureTransform ----------------------------------------------------------------------

KrMwTextureTransform* krGFnewKrMwTextureTransform() {
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwTextureTransform,
                     krGFclearKrMwTextureTransform);
}
int krGFinitKrMwTextureTransform(KrMwTextureTransform* transform) {
    return initAttrNode(kTextureTransformKind, transform);
}
int krGFclearKrMwTextureTransform(KrMwTextureTransform* transform) {
    return clearAttrNode(kTextureTransformKind, transform);
}
int krGFdeleteKrMwTextureTransform(KrMwTextureTransform* transform) {
    return deleteRecord(transform, krGFclearKrMwTextureTransform);
}
int krGFcopyKrMwTextureTransform(KrMwTextureTransform* dst, const KrMwTextureTransform* src) {
    return copyAttrNode(kTextureTransformKind, dst, src);
}
KrMwTextureTransform* krGFnewCopyKrMwTextureTransform(const KrMwTextureTransform* src) {
    return newCopyRecord(src, krGFnewKrMwTextureTransform, krGFcopyKrMwTextureTransform,
                         krGFdeleteKrMwTextureTransform);
}
int krGFshallowCopyKrMwTextureTransform(KrMwTextureTransform* dst,
                                        const KrMwTextureTransform* src) {
    return shallowCopyAttrNode(dst, src);
}
int krGFattachTextureTransformToShape(KrObj* obj, KrMwTextureTransform* transform) {
    return attachNodeToShape(kTextureTransformKind, obj, transform);
}
int krGFdetachTextureTransformFromShape(KrObj* obj, KrMwTextureTransform* transform) {
    return detachNodeFromShape(kTextureTransformKind, obj, transform);
}
int krGFaddTextureTransformToWorld(KrWorld* world, KrMwTextureTransform* transform) {
    return addNodeToWorld(kTextureTransformKind, __func__, world, transform);
}
int krGFremoveTextureTransformFromWorld(KrMwTextureTransform* transform) {
    return removeNodeFromWorld(kTextureTransformKind, __func__, transform);
}

int krGFsetTextureTransformField(KrNode* node, int fieldKind, int dataType, void* value) {
    KR_RECORD_REQUIRE(node != nullptr);
    // Each successful field set runs the change hook, which rebuilds and redistributes the owners'
    // texture matrices.
    return setFieldFromTable(kTextureTransformTable, node, fieldKind, dataType, value);
}

int krGFgetTextureTransformField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr);
    if (refuseUnknownKind(kTextureTransformTable, kTextureTransformTable.getterName, fieldKind,
                          pDataType, ppValue))
        return -1;
    return getFieldFromTable(kTextureTransformTable, node, fieldKind, pDataType, ppValue);
}
