/*
 * Reads the fields of the VRML 1.0 Texture2, TransparentTexture2 and Texture2Transform nodes and
 * the VRML 2.0 ImageTexture, TextureTransform and PixelTexture nodes into records. On traversal it
 * pushes those records onto property slots. When a shape leaf is built, it fills the leaf's
 * KrTexture from the records then in force. The setters take ownership of lists, strings and
 * pixels handed over by the value readers and free whatever they held before. The texture
 * transform in force becomes a 2D matrix, and then a movie, an inline image or a file supplies the
 * picture. VRML 2.0 records also get MovingWorlds nodes, which are attached to the shape.
 * PixelTexture is read and then skipped.
 */
#include "readers/texture_readers.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "attribute_bridge.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/texture.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/coordinate_readers.h"
#include "readers/movie_texture_readers.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/object.h"
#include "scene/transform_builders.h"
#include "value_readers.h"

namespace {

// Returned when copying pixels cannot allocate, as distinct from -1.
constexpr int kNoMemory = -5;

// The record takes ownership of the list it is handed. Its old list is freed only when it is a
// different array, since freeing the same array would free what is being assigned.
template <typename List> void takeOverList(List& list, void* value) {
    auto* read = static_cast<List*>(value);
    if (list.array != read->array)
        krGFclearMFString(&list);
    list = *read;
}

// Same ownership rule as takeOverList, applied to the pixel buffer of an SFImage.
void takeOverImage(KrSFImage& image, void* value) {
    auto* read = static_cast<KrSFImage*>(value);
    if (image.pixels != read->pixels)
        krFree(image.pixels);
    image = *read;
}

// Same rule again, for a single owned string.
void takeOverString(char*& text, void* value) {
    auto* read = static_cast<char*>(value);
    if (text != read)
        krFree(text);
    text = read;
}

// Converts the wrap keyword. On an unknown keyword it returns -1 and leaves the old value
// unchanged.
int setWrap(int32_t& wrap, void* value) {
    int code = 0;
    if (krPFstr2WrapType(static_cast<const char*>(value), &code) != 0)
        return -1;
    wrap = code;
    return 0;
}

// An image whose pixel list does not match its header is refused: the
// texture would otherwise read or write past the pixels it has.
bool imageIsWhole(const KrSFImage& image) {
    // Any negative width, height or component count is refused.
    if (image.width < 0 || image.height < 0 || image.components < 0)
        return false;
    // The product is taken in 64 bits, so 65536 by 65536 gives 4294967296 instead of overflowing
    // 32 bits. An image with a zero dimension, such as 4 by 0, is whole even with no pixels.
    const int64_t count = int64_t{image.width} * image.height;
    return count == 0 || image.pixels != nullptr;
}

// --- Texture2 -----------------------------------------------------------------------------

constexpr VpFieldInfo kTexture2Fields[] = {
    {kFieldVrml10, krGEmfString, krGEfieldFilename, "filename"},
    {kFieldVrml10, krGEsfImage, krGEfieldImage, "image"},
    {kFieldVrml10, krGEsfEnum, krGEfieldWrapS, "wrapS"},
    {kFieldVrml10, krGEsfEnum, krGEfieldWrapT, "wrapT"},
    {0, 0, 0, ""},
};

// --- TransparentTexture2 ---------------------------------------------------------------

constexpr VpFieldInfo kTransparentTexture2Fields[] = {
    {kFieldVrml10, krGEsfString, krGEfieldFilename, "filename"},
    {kFieldVrml10, krGEsfString, krGEfieldMaskFilename, "maskFilename"},
    {kFieldVrml10, krGEsfImage, krGEfieldImage, "image"},
    {kFieldVrml10, krGEsfImage, krGEfieldMaskImage, "maskImage"},
    {kFieldVrml10, krGEsfEnum, krGEfieldWrapS, "wrapS"},
    {kFieldVrml10, krGEsfEnum, krGEfieldWrapT, "wrapT"},
    {0, 0, 0, ""},
};

// --- Texture2Transform / TextureTransform ------------------------------------------------

constexpr VpFieldInfo kTextureTransformFields[] = {
    {kExposedField, krGEsfVec2f, krGEfieldCenter, "center"},
    {kExposedField, krGEsfFloat, krGEfieldRotation, "rotation"},
    {kExposedField, krGEsfVec2f, krGEfieldScale, "scale"},
    {kExposedField, krGEsfVec2f, krGEfieldTranslation, "translation"},
    {kFieldVrml10, krGEsfVec2f, krGEfieldScaleFactor, "scaleFactor"},
    {0, 0, 0, ""},
};

// Maps each Vec2f field id to its member. Rotation and IS are handled by the caller, and any other
// id returns null, which the setter turns into -1.
KrSFVec2f* vectorField(VpTexture2Transform& transform, int fieldId) {
    switch (fieldId) {
    case krGEfieldCenter:
        return &transform.center;
    case krGEfieldScale:
        return &transform.scale;
    case krGEfieldTranslation:
        return &transform.translation;
    case krGEfieldScaleFactor:
        return &transform.scaleFactor;
    default:
        return nullptr;
    }
}

// --- ImageTexture and PixelTexture --------------------------------------------------------

constexpr VpFieldInfo kImageTextureFields[] = {
    {kExposedField, krGEmfString, krGEfieldUrl, "url"},
    {kField, krGEsfBool, krGEfieldRepeatS, "repeatS"},
    {kField, krGEsfBool, krGEfieldRepeatT, "repeatT"},
    {0, 0, 0, ""},
};

constexpr VpFieldInfo kPixelTextureFields[] = {
    {kExposedField, krGEsfImage, krGEfieldImage, "image"},
    {kField, krGEsfBool, krGEfieldRepeatS, "repeatS"},
    {kField, krGEsfBool, krGEfieldRepeatT, "repeatT"},
    {0, 0, 0, ""},
};

// A VRML 2.0 texture node stands only in an Appearance's field; elsewhere it
// is skipped (message 210). A default node value has no place to check.
bool placedIn(const VpNodeList* record, const char* fieldName) {
    // A record whose parent is the default parent is a default node value, so it is accepted
    // without a check.
    if (record->parent == krPFdefaultParent())
        return true;
    // Besides a judged Appearance field, a parent of type Kavo_Appearance also counts as a proper
    // place.
    return krPFjudgeTravNode(record, "Appearance", fieldName) == 1 ||
           (record->parent != nullptr && record->parent->type == krGEKavo_Appearance);
}

int traverseAttributeTexture(VpNodeList* record, const char* fieldName, int slot,
                             const char* functionName) {
    // A VRML 2.0 record gets a MovingWorlds node before it is pushed, which is what attachInForce
    // looks for later. A VRML 1.0 record is only pushed. Any other version returns -1.
    switch (record->version) {
    case krGEversionMovingWorlds:
        // A texture out of place is skipped and 0 is returned, so traversal continues without it.
        if (!placedIn(record, fieldName)) {
            skipRecordSubtree(record);
            return 0;
        }
        if (const int result = krPFcreateKrMwNode(record); result != 0) {
            krPFwarning(functionName, "krPFcreateKrMwNode( ) failed.");
            return result;
        }
        return pushPropertyRecord(slot, record);
    case krGEversionVRML10:
        return pushPropertyRecord(slot, record);
    default:
        return -1;
    }
}

// --- Filling a shape leaf's texture ----------------------------------------------------------

KrRotateTrans2D textureMatrix(const KrSFVec2f& translation, double rotation, const KrSFVec2f& scale,
                              const KrSFVec2f& center) {
    // The vector fields are spread into plain arrays because the transform setters take arrays.
    const double t[2] = {translation.x, translation.y};
    const double c[2] = {center.x, center.y};
    const double s[2] = {scale.x, scale.y};
    KrRotateTrans2D matrix;
    KrRotateTrans2D part;
    krRTIdentity2D(matrix);
    // Each part goes in front of what is built so far: a texture point meets
    // the inverse centre, the scale, the rotation, the centre and the
    // translation, in this order.
    krPFsetRTtranslation2D(t, part);
    krRTMult2D2(part, matrix);
    krPFsetRTcenter2D(c, part);
    krRTMult2D2(part, matrix);
    krPFsetRTrotation2D(rotation, part);
    krRTMult2D2(part, matrix);
    krPFsetRTscaleFactor2D(s, part);
    krRTMult2D2(part, matrix);
    krPFsetRTcenter2D(c, part);
    // The second centre part is inverted, which gives the step that moves the centre to the origin
    // before the scale and rotation.
    krRTInverse2D1(part);
    krRTMult2D2(part, matrix);
    return matrix;
}

int loadImageEntry(KrTexture* texture, const char* url) {
    // The returned entry stays in the texture. A null entry gives -1.
    texture->image = krPFwwwLoadFile(url);
    return texture->image != nullptr ? 0 : -1;
}

// The inline image becomes the texture's own copy; the pixel count was
// checked against the header when the image was read.
int copyInlineImage(KrTexture* texture, const KrSFImage& image) {
    // The old pixels are freed first, so a texture filled again does not keep or leak an earlier
    // buffer. The header values are copied even when no pixels follow.
    krFree(texture->pixels);
    texture->pixels = nullptr;
    texture->imageWidth = image.width;
    texture->imageHeight = image.height;
    texture->imageComponents = image.components;
    // For example, a 2 by 3 image gives a count of 6, so six 32-bit pixels are allocated and
    // copied. A zero count or null pixels leaves the texture with no pixel buffer.
    const int64_t count = int64_t{image.width} * image.height;
    if (count < 1 || image.pixels == nullptr)
        return 0;
    texture->pixels = static_cast<uint32_t*>(krMalloc(sizeof(uint32_t) * std::size_t(count)));
    if (texture->pixels == nullptr) {
        // The header is zeroed so the texture does not report a size it has no pixels for.
        texture->imageWidth = texture->imageHeight = texture->imageComponents = 0;
        krPFwarning("krPFsetKrTexture", "cannot allocate memory for pixels of SFImage.");
        return kNoMemory;
    }
    std::copy_n(image.pixels, count, texture->pixels);
    return 0;
}

// Whether a leaf takes a copy of the texture coordinates in force. The leaves
// of a face or line set take theirs from the set's table instead: copying
// the whole list into every leaf first made a large textured set cost its
// faces times its coordinates.
enum class Coordinates { copied, setByCaller };

int setTransformAndCoordinates(KrTexture* texture, Coordinates coordinates) {
    // The matrix is always set. The coordinates are copied only in the copied case.
    krPFsetuvRTInKrTexture(texture);
    return coordinates == Coordinates::copied ? krPFsetUVInKrTexture(texture) : 0;
}

} // namespace

// --- Texture2 slots ----------------------------------------------------------------------

void* krPFnewTexture2() {
    // All fields start zeroed: no filename, no image, and wrap code 0 for both directions.
    return newRecord("krPFnewTexture2", "VpTexture2", VpTexture2{});
}

// The filename list and the pixel buffer belong to the record and are freed here. The struct
// itself is freed by deleteRecord.
void krPFdelTexture2(void* data) {
    if (auto* texture = static_cast<VpTexture2*>(data); texture != nullptr) {
        krGFclearMFString(&texture->filename);
        krFree(texture->image.pixels);
    }
    deleteRecord<VpTexture2>(data);
}

int krPFsetTexture2(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* texture = recordDataOf<VpTexture2>(record);
    if (texture == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldFilename:
        takeOverList(texture->filename, value);
        return 0;
    case krGEfieldImage:
        // An image with negative header values, or with a non-zero pixel count but no pixels, is
        // refused with -1, and the record keeps its old image.
        if (!imageIsWhole(*static_cast<KrSFImage*>(value))) {
            krPFwarning("krPFsetTexture2", "line %lu: the image does not hold its pixels.",
                        record->line);
            return -1;
        }
        takeOverImage(texture->image, value);
        return 0;
    case krGEfieldWrapS:
        return setWrap(texture->wrapS, value);
    case krGEfieldWrapT:
        return setWrap(texture->wrapT, value);
    default:
        return -1;
    }
}

int krPFsrhTexture2(VpFieldList* field) {
    return krPFsearchFieldInfo(kTexture2Fields, field);
}

int krPFtrvTexture2(VpNodeList* record) {
    assert(record != nullptr);
    // A VRML 1.0 Texture2 stands anywhere in a group. Traversal only makes it the Texture2 in
    // force for the shapes that follow.
    return pushPropertyRecord(krPEelementTexture2, record);
}

const VpFieldInfo* krPFgetFieldInfoTexture2() {
    return kTexture2Fields;
}

// --- TransparentTexture2 slots ----------------------------------------------------------

void* krPFnewTransparentTexture2() {
    return newRecord("krPFnewTransparentTexture2", "VpTransparentTexture2",
                     VpTransparentTexture2{});
}

void krPFdelTransparentTexture2(void* data) {
    if (auto* texture = static_cast<VpTransparentTexture2*>(data); texture != nullptr) {
        // All four buffers are owned by the record, and each was taken over by the setter.
        krFree(texture->filename);
        krFree(texture->maskFilename);
        krFree(texture->image.pixels);
        krFree(texture->maskImage.pixels);
    }
    deleteRecord<VpTransparentTexture2>(data);
}

int krPFsetTransparentTexture2(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* texture = recordDataOf<VpTransparentTexture2>(record);
    if (texture == nullptr)
        return -1;
    // Unlike Texture2, filename is a single string here, and the images are taken over without the
    // imageIsWhole check.
    switch (field->fieldId) {
    case krGEfieldFilename:
        takeOverString(texture->filename, value);
        return 0;
    case krGEfieldMaskFilename:
        takeOverString(texture->maskFilename, value);
        return 0;
    case krGEfieldImage:
        takeOverImage(texture->image, value);
        return 0;
    case krGEfieldMaskImage:
        takeOverImage(texture->maskImage, value);
        return 0;
    case krGEfieldWrapS:
        return setWrap(texture->wrapS, value);
    case krGEfieldWrapT:
        return setWrap(texture->wrapT, value);
    default:
        return -1;
    }
}

int krPFsrhTransparentTexture2(VpFieldList* field) {
    return krPFsearchFieldInfo(kTransparentTexture2Fields, field);
}

int krPFtrvTransparentTexture2(VpNodeList* record) {
    assert(record != nullptr);
    return pushPropertyRecord(krPEelementTransparentTexture2, record);
}

const VpFieldInfo* krPFgetFieldInfoTransparentTexture2() {
    return kTransparentTexture2Fields;
}

// --- Texture2Transform / TextureTransform slots ----------------------------------------------

void* krPFnewTexture2Transform() {
    VpTexture2Transform defaults{};
    // Scale and scaleFactor start at 1, so a transform with no fields set is the identity; zero
    // would collapse every texture coordinate onto the centre.
    defaults.scale = {1, 1};
    defaults.scaleFactor = {1, 1};
    return newRecord("krPFnewTexture2Transform", "VpTexture2Transform", defaults);
}

void krPFdelTexture2Transform(void* data) {
    deleteRecord<VpTexture2Transform>(data);
}

int krPFsetTexture2Transform(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* transform = recordDataOf<VpTexture2Transform>(record);
    if (transform == nullptr)
        return -1;
    // An IS reference is recorded as an interface link instead of a value.
    if (field->fieldId == krGEfieldIS)
        return krPFaddMFIS(&transform->isList, field);
    if (field->fieldId == krGEfieldRotation) {
        // The rotation arrives as a double, in the same unit the matrix builder receives.
        transform->rotation = *static_cast<const double*>(value);
        return 0;
    }
    KrSFVec2f* vector = vectorField(*transform, field->fieldId);
    if (vector == nullptr)
        return -1;
    *vector = *static_cast<const KrSFVec2f*>(value);
    return 0;
}

int krPFsrhTexture2Transform(VpFieldList* field) {
    return krPFsearchFieldInfo(kTextureTransformFields, field);
}

int krPFtrvTexture2Transform(VpNodeList* record) {
    assert(record != nullptr);
    // Both texture transform nodes use the same reader. VRML 2.0 must stand in an Appearance's
    // textureTransform field.
    return traverseAttributeTexture(record, "textureTransform", krPEelementTexture2Transform,
                                    "krPFtrvTexture2Transform");
}

const VpFieldInfo* krPFgetFieldInfoTexture2Transform() {
    return kTextureTransformFields;
}

// --- ImageTexture slots --------------------------------------------------------------------

void* krPFnewImageTexture() {
    VpImageTexture defaults{};
    // repeatS and repeatT start at 1.
    defaults.repeatS = 1;
    defaults.repeatT = 1;
    return newRecord("krPFnewImageTexture", "VpImageTexture", defaults);
}

void krPFdelImageTexture(void* data) {
    if (auto* texture = static_cast<VpImageTexture*>(data); texture != nullptr)
        krGFclearMFString(&texture->url);
    deleteRecord<VpImageTexture>(data);
}

int krPFsetImageTexture(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* texture = recordDataOf<VpImageTexture>(record);
    if (texture == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldIS:
        return krPFaddMFIS(&texture->isList, field);
    case krGEfieldUrl:
        takeOverList(texture->url, value);
        return 0;
    case krGEfieldRepeatS:
        // The boolean arrives as an int32_t, and is stored without conversion.
        texture->repeatS = *static_cast<const int32_t*>(value);
        return 0;
    case krGEfieldRepeatT:
        texture->repeatT = *static_cast<const int32_t*>(value);
        return 0;
    default:
        return -1;
    }
}

int krPFsrhImageTexture(VpFieldList* field) {
    return krPFsearchFieldInfo(kImageTextureFields, field);
}

int krPFtrvImageTexture(VpNodeList* record) {
    assert(record != nullptr);
    // VRML 2.0 ImageTexture is accepted only in an Appearance's texture field.
    return traverseAttributeTexture(record, "texture", krPEelementImageTexture,
                                    "krPFtrvImageTexture");
}

const VpFieldInfo* krPFgetFieldInfoImageTexture() {
    return kImageTextureFields;
}

// --- PixelTexture slots: read, then skipped as unsupported ---------------------------------

void* krPFnewPixelTexture() {
    // Fields are read like those of the other textures, so a file using PixelTexture parses. Only
    // traversal refuses it.
    VpPixelTexture defaults{};
    defaults.repeatS = 1;
    defaults.repeatT = 1;
    return newRecord("krPFnewPixelTexture", "VpPixelTexture", defaults);
}

void krPFdelPixelTexture(void* data) {
    if (auto* texture = static_cast<VpPixelTexture*>(data); texture != nullptr)
        krFree(texture->image.pixels);
    deleteRecord<VpPixelTexture>(data);
}

int krPFsetPixelTexture(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* texture = recordDataOf<VpPixelTexture>(record);
    if (texture == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldIS:
        return krPFaddMFIS(&texture->isList, field);
    case krGEfieldImage:
        // The same whole-image check as Texture2, so a refused image leaves the record's old one
        // in place.
        if (!imageIsWhole(*static_cast<KrSFImage*>(value))) {
            krPFwarning("krPFsetPixelTexture", "line %lu: the image does not hold its pixels.",
                        record->line);
            return -1;
        }
        takeOverImage(texture->image, value);
        return 0;
    case krGEfieldRepeatS:
        texture->repeatS = *static_cast<const int32_t*>(value);
        return 0;
    case krGEfieldRepeatT:
        texture->repeatT = *static_cast<const int32_t*>(value);
        return 0;
    default:
        return -1;
    }
}

int krPFsrhPixelTexture(VpFieldList* field) {
    return krPFsearchFieldInfo(kPixelTextureFields, field);
}

int krPFtrvPixelTexture(VpNodeList* record) {
    assert(record != nullptr);
    // The node is reported as unsupported with its line, and its subtree is skipped. Returning 0
    // lets traversal continue.
    krPFconsoleMessage("krPFtrvPixelTexture", kMsgUnsupportedNodeIgnored, record->line,
                       "PixelTexture");
    skipRecordSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoPixelTexture() {
    return kPixelTextureFields;
}

// --- Shape leaf textures ----------------------------------------------------------------------

void krPFsetuvRTInKrTexture(KrTexture* texture) {
    assert(texture != nullptr);
    // With no transform in force, the texture's matrix and parts are left as they were.
    const VpNodeList* record = recordInForce(krPEelementTexture2Transform);
    if (record == nullptr || record->nodeData == nullptr)
        return;
    const auto& values = *static_cast<const VpTexture2Transform*>(record->nodeData);
    // VRML 1.0 scales by scaleFactor and VRML 2.0 by scale. Only VRML 1.0 also copies the separate
    // parts into the texture.
    const bool vrml1 = record->version == krGEversionVRML10;
    texture->matrix = textureMatrix(values.translation, values.rotation,
                                    vrml1 ? values.scaleFactor : values.scale, values.center);
    if (vrml1) {
        texture->translation = values.translation;
        texture->rotation = values.rotation;
        texture->scaleFactor = values.scaleFactor;
        texture->center = values.center;
    }
}

int krPFchkKrTransparentTexture() {
    // Returns 1 when a TransparentTexture2 record with data is in force, and 0 otherwise.
    return nodeDataInForce<VpTransparentTexture2>(krPEelementTransparentTexture2) != nullptr ? 1
                                                                                             : 0;
}

int krPFsetKrTransparentTexture(KrTexture* texture) {
    assert(texture != nullptr);
    const auto* transparent =
        nodeDataInForce<VpTransparentTexture2>(krPEelementTransparentTexture2);
    if (transparent == nullptr)
        return 0;
    // Load failures only warn and return 0, so the shape is kept without this texture.
    KrUrlHash* image = krPFwwwLoadFile(transparent->filename);
    if (image == nullptr) {
        krPFwarning("krPFsetKrTransparentTexture", "krPFwwwLoadFile( ) failed for filename.");
        return 0;
    }
    texture->image = image;
    KrUrlHash* mask = krPFwwwLoadFile(transparent->maskFilename);
    if (mask == nullptr) {
        krPFwarning("krPFsetKrTransparentTexture", "krPFwwwLoadFile( ) failed for maskFilename.");
        krDeleteUrlHash(image);
        return 0;
    }
    texture->mask = mask;
    // The wrap codes are copied unchanged into the repeat fields.
    texture->repeatS = transparent->wrapS;
    texture->repeatT = transparent->wrapT;
    return 0;
}

namespace {

int setTexture10(KrTexture* texture, Coordinates coordinates) {
    assert(texture != nullptr);
    // The transform and coordinates are set before any image is chosen, so they apply whether a
    // movie or an image follows.
    if (const int result = setTransformAndCoordinates(texture, coordinates); result != 0)
        return result;
    // A movie in force takes the place of any image.
    if (const int result = krPFsetKrTextureMovie(texture); result != -1)
        return result;
    // With no Texture2 in force, a TransparentTexture2 in force may still supply the image.
    const auto* texture2 = nodeDataInForce<VpTexture2>(krPEelementTexture2);
    if (texture2 == nullptr)
        return krPFsetKrTransparentTexture(texture);
    // Failing here would drop the shape itself. The Texture2 comes first, as
    // it does for a shape without a TransparentTexture2; the other is named,
    // so that nothing is left out without a word.
    if (const VpNodeList* transparent = recordInForce(krPEelementTransparentTexture2);
        transparent != nullptr && transparent->nodeData != nullptr)
        krPFwarning("krPFsetKrTexture", "line %lu: Texture2 and TransparentTexture2 Node is "
                    "exist; the shape takes the Texture2, this TransparentTexture2 is not used.",
                    transparent->line);
    texture->repeatS = texture2->wrapS;
    texture->repeatT = texture2->wrapT;
    // A Texture2 has no mask, so any earlier mask is cleared.
    texture->mask = nullptr;
    if (const int result = copyInlineImage(texture, texture2->image); result != 0)
        return result;
    // The inline image wins. The first filename entry is used only when the inline image gave no
    // pixels, and an empty or missing list leaves the empty URL.
    const bool hasPixels = texture->pixels != nullptr;
    const char* url = "";
    if (!hasPixels && texture2->filename.count > 0 && texture2->filename.array[0] != nullptr)
        url = texture2->filename.array[0];
    return loadImageEntry(texture, url);
}

// Same order as setTexture10: transform and coordinates, then a movie texture in force, then the
// ImageTexture.
int setImageTexture20(KrTexture* texture, Coordinates coordinates) {
    assert(texture != nullptr);
    if (const int result = setTransformAndCoordinates(texture, coordinates); result != 0)
        return result;
    if (const int result = krPFsetKrMwMovieTexture(texture); result != -1)
        return result;
    const auto* image = nodeDataInForce<VpImageTexture>(krPEelementImageTexture);
    // With no ImageTexture in force the texture keeps only its transform, and 0 is returned.
    if (image == nullptr)
        return 0;
    texture->repeatS = image->repeatS != 1 ? 1 : 0;
    texture->repeatT = image->repeatT != 1 ? 1 : 0;
    texture->mask = nullptr;
    const char* url = "";
    // Only the first URL entry is tried. Further entries are not used here.
    if (image->url.count > 0 && image->url.array[0] != nullptr)
        url = image->url.array[0];
    return loadImageEntry(texture, url);
}

} // namespace

int krPFsetKrTexture(KrTexture* texture) {
    // The entry point for ordinary shape leaves, which copy the coordinates in force.
    return setTexture10(texture, Coordinates::copied);
}

int krPFsetKrImageTexture(KrTexture* texture) {
    return setImageTexture20(texture, Coordinates::copied);
}

// The entry point for the leaves of a face or line set. It picks the version's path and leaves the
// coordinates to the caller.
int setSetLeafTexture(bool vrml2, KrTexture* texture) {
    return vrml2 ? setImageTexture20(texture, Coordinates::setByCaller)
                 : setTexture10(texture, Coordinates::setByCaller);
}

// PixelTexture is skipped at traversal, so there is nothing to set and 0 is returned.
int krPFsetKrPixelTexture() {
    return 0;
}

// --- Attaching VRML 2.0 texture nodes --------------------------------------------------------

namespace {

int attachInForce(int slot, KrObj* shape, const char* functionName, const char* failure) {
    assert(shape != nullptr);
    // The slot holds the record pushed at traversal.
    VpNodeList* record = static_cast<VpNodeList*>(krPFgetDataInVpElement(slot));
    // A slot with no record, or a record without a MovingWorlds node, attaches nothing and is not
    // an error.
    if (record == nullptr || record->mwNode == nullptr)
        return 0;
    if (const int result = krPFattachKrMwNodeToShape(shape, record->mwNode, record); result != 0) {
        krPFwarning(functionName, "%s", failure);
        return result;
    }
    return 0;
}

} // namespace

// Attaches the ImageTexture in force to a shape.
int krPFattachImageTextureToShape(KrObj* shape) {
    return attachInForce(krPEelementImageTexture, shape, "krPFattachImageTextureToShape",
                         "krGFattachImageTextureToShape( ) failed.");
}

// Attaches the TextureTransform in force to a shape, from the slot shared with Texture2Transform.
int krPFattachTextureTransformToShape(KrObj* shape) {
    return attachInForce(krPEelementTexture2Transform, shape, "krPFattachTextureTransformToShape",
                         "krGFattachTextureTransformToShape( ) failed.");
}

// --- Dispatch rows -----------------------------------------------------------------------------

const VpNodeReader krPFTexture2Reader = {
    krPFnewTexture2, krPFdelTexture2, krPFsetTexture2, krPFsrhTexture2,         krPFtrvTexture2,
    nullptr,         nullptr,         nullptr,         krPFgetFieldInfoTexture2};

// None of the texture readers builds a leaf or has a rest-traversal entry. Their records are read
// later, when shape leaves are filled.
const VpNodeReader krPFTransparentTexture2Reader = {krPFnewTransparentTexture2,
                                                    krPFdelTransparentTexture2,
                                                    krPFsetTransparentTexture2,
                                                    krPFsrhTransparentTexture2,
                                                    krPFtrvTransparentTexture2,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    krPFgetFieldInfoTransparentTexture2};

const VpNodeReader krPFTexture2TransformReader = {krPFnewTexture2Transform,
                                                  krPFdelTexture2Transform,
                                                  krPFsetTexture2Transform,
                                                  krPFsrhTexture2Transform,
                                                  krPFtrvTexture2Transform,
                                                  nullptr,
                                                  nullptr,
                                                  nullptr,
                                                  krPFgetFieldInfoTexture2Transform};

const VpNodeReader krPFImageTextureReader = {krPFnewImageTexture,
                                             krPFdelImageTexture,
                                             krPFsetImageTexture,
                                             krPFsrhImageTexture,
                                             krPFtrvImageTexture,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             krPFgetFieldInfoImageTexture};

// Its traversal entry skips the node, so its record is never pushed or used.
const VpNodeReader krPFPixelTextureReader = {krPFnewPixelTexture,
                                             krPFdelPixelTexture,
                                             krPFsetPixelTexture,
                                             krPFsrhPixelTexture,
                                             krPFtrvPixelTexture,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             krPFgetFieldInfoPixelTexture};
