/*
 * Copies attribute-node values between the parser's records (Vp types) and the scene library's
 * world nodes (KrMw types) for the ten attribute-node types. A table of per-type operations
 * (kKinds), found by type code, drives every public entry point. krPFcreateKrMwNode runs a fixed
 * pipeline: make and name the node, copy the record's values in, add the node to the world, map it
 * for protos, and only then store it in record->mwNode. The Kr2Vp functions copy a world node's
 * values back into the record, and a USE record always reads and writes its DEF record's data.
 * Most copies build new storage first and replace the old only on success.
 */
#include "attribute_bridge.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/appearance.h"
#include "nodes/geometry_props.h"
#include "nodes/movie_texture.h"
#include "nodes/sound.h"
#include "nodes/texture.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "proto_instances.h"
#include "readers/appearance_readers.h"
#include "readers/audio_clip_reader.h"
#include "readers/coordinate_readers.h"
#include "readers/material_readers.h"
#include "readers/movie_texture_readers.h"
#include "readers/texture_readers.h"
#include "scene/names.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

// Returned for failed allocations, and by krPFnewKrMwNode for a type outside the table.
constexpr int kNoMemory = -5;
constexpr int kAuthoringFromArguments = 33;

// The record whose values a record stands for: a USE record stands for its
// DEF record.
VpNodeList* dataRecordOf(VpNodeList* record) {
    // A USE record whose defRecord is null stands for itself.
    if (record->kind == krPEnodeUSE && record->defRecord != nullptr)
        return record->defRecord;
    return record;
}

// Node data of the record a copy reads or writes; null after the warning
// "%s has no data." under the copy's name.
template <typename Data>
Data* dataOrWarn(VpNodeList* record, const char* copyName, const char* typeName) {
    // Callers return 0 after this warning, so a record without data is not treated as a failure of
    // the copy.
    auto* data = static_cast<Data*>(dataRecordOf(record)->nodeData);
    if (data == nullptr)
        krPFwarning(copyName, "%s has no data.", typeName);
    return data;
}

// --- Material ------------------------------------------------------------------------

// The first value of a list that has one; an empty list leaves the node's value.
template <typename List, typename Value> void takeFirst(const List& list, Value& value) {
    // Only the first element is taken: a diffuseColor list of three colours gives the node its
    // first colour. A count above zero with a null array leaves the value as it was.
    if (list.count > 0 && list.array != nullptr)
        value = list.array[0];
}

// The world node holds single values, while the record holds lists, so each field takes its list's
// first element. The function always returns 0.
int setMaterialVp2Kr(KrNode* node, VpNodeList* record) {
    const auto* data = dataOrWarn<VpMaterial>(record, "setMaterialVp2Kr", "Material");
    if (data == nullptr)
        return 0;
    auto* material = reinterpret_cast<KrMwMaterial*>(node);
    takeFirst(data->ambientIntensity, material->ambientIntensity);
    takeFirst(data->diffuseColor, material->diffuseColor);
    takeFirst(data->emissiveColor, material->emissiveColor);
    takeFirst(data->shininess, material->shininess);
    takeFirst(data->specularColor, material->specularColor);
    takeFirst(data->transparency, material->transparency);
    return 0;
}

// The one-element list is built before the old one is cleared, so a failed init leaves `list` as
// it was and returns the init's code.
int setMaterialKr2VpForMFFloat(KrMFFloat& list, double value, const char* fieldName) {
    KrMFFloat fresh{};
    if (int result = krGFinitMFFloat(&fresh, 1); result != 0) {
        krPFwarning("setMaterialKr2VpForMFFloat", "fail to initial MFFloat for %s.", fieldName);
        return result;
    }
    fresh.array[0] = value;
    krGFclearMFFloat(&list);
    list = fresh;
    return 0;
}

int setMaterialKr2VpForMFColor(KrMFColor& list, const KrSFColor& value, const char* fieldName) {
    KrMFColor fresh{};
    if (int result = krGFinitMFColor(&fresh, 1); result != 0) {
        krPFwarning("setMaterialKr2VpForMFColor", "fail to initial MFColor for %s.", fieldName);
        return result;
    }
    fresh.array[0] = value;
    krGFclearMFColor(&list);
    list = fresh;
    return 0;
}

int setMaterialKr2Vp(VpNodeList* record, const KrNode* node) {
    auto* data = dataOrWarn<VpMaterial>(record, "setMaterialKr2Vp", "Material");
    if (data == nullptr)
        return 0;
    const auto* material = reinterpret_cast<const KrMwMaterial*>(node);
    // The braced initializer evaluates left to right, so all six copies run even after one fails;
    // the first nonzero result is returned.
    int results[] = {
        setMaterialKr2VpForMFFloat(data->ambientIntensity, material->ambientIntensity,
                                   "ambientIntensity"),
        setMaterialKr2VpForMFColor(data->diffuseColor, material->diffuseColor, "diffuseColor"),
        setMaterialKr2VpForMFColor(data->emissiveColor, material->emissiveColor, "emissiveColor"),
        setMaterialKr2VpForMFFloat(data->shininess, material->shininess, "shininess"),
        setMaterialKr2VpForMFColor(data->specularColor, material->specularColor, "specularColor"),
        setMaterialKr2VpForMFFloat(data->transparency, material->transparency, "transparency"),
    };
    for (int result : results)
        if (result != 0)
            return result;
    return 0;
}

// --- Lists of points and vectors --------------------------------------------------------

// A copy of the whole list into a fresh array; an empty source gives an empty
// list (a VRML 2.0 Coordinate without points is an empty Coordinate).
template <typename List> int replaceList(List& target, const List& source) {
    // The new array is made before the target's is freed, so kNoMemory leaves the target
    // untouched. Four points allocate 4 * sizeof(Element) bytes, and a count of zero or below
    // gives an empty list after freeing the old one.
    List fresh{};
    if (source.count > 0 && source.array != nullptr) {
        using Element = typename List::Element;
        fresh.array = static_cast<Element*>(krMalloc(sizeof(Element) * std::size_t(source.count)));
        if (fresh.array == nullptr)
            return kNoMemory;
        std::copy_n(source.array, source.count, fresh.array);
        fresh.count = source.count;
    }
    krFree(target.array);
    target = fresh;
    return 0;
}

template <typename List>
int copyListReporting(List& target, const List& source, const char* copyName, const char* failure) {
    // The warning carries the caller's fixed failure text; the code from replaceList is passed on
    // unchanged.
    int result = replaceList(target, source);
    if (result != 0)
        krPFwarning(copyName, "%s", failure);
    return result;
}

int setCoordinateVp2Kr(KrNode* node, VpNodeList* record) {
    const auto* data = dataOrWarn<VpCoordinate3>(record, "setCoordinateVp2Kr", "Coordinate");
    if (data == nullptr)
        return 0;
    // The world node gets its own copy of the points, so the record and the node never share an
    // array.
    return copyListReporting(reinterpret_cast<KrMwCoordinate*>(node)->point, data->point,
                             "setCoordinateVp2Kr", "fail to copy MFVec3f for point.");
}

int setCoordinateKr2Vp(VpNodeList* record, const KrNode* node) {
    auto* data = dataOrWarn<VpCoordinate3>(record, "setCoordinateKr2Vp", "Coordinate");
    if (data == nullptr)
        return 0;
    return copyListReporting(data->point, reinterpret_cast<const KrMwCoordinate*>(node)->point,
                             "setCoordinateKr2Vp", "fail to copy MFVec3f for point.");
}

int setNormalVp2Kr(KrNode* node, VpNodeList* record) {
    const auto* data = dataOrWarn<VpNormal>(record, "setNormalVp2Kr", "Normal");
    if (data == nullptr)
        return 0;
    return copyListReporting(reinterpret_cast<KrMwNormal*>(node)->vector, data->vector,
                             "setNormalVp2Kr", "fail to copy MFVec3f for vector.");
}

int setNormalKr2Vp(VpNodeList* record, const KrNode* node) {
    auto* data = dataOrWarn<VpNormal>(record, "setNormalKr2Vp", "Normal");
    if (data == nullptr)
        return 0;
    return copyListReporting(data->vector, reinterpret_cast<const KrMwNormal*>(node)->vector,
                             "setNormalKr2Vp", "fail to copy MFVec3f for vector.");
}

int setTextureCoordinateVp2Kr(KrNode* node, VpNodeList* record) {
    const auto* data =
        dataOrWarn<VpTextureCoordinate2>(record, "setTextureCoordinateVp2Kr", "TextureCoordinate");
    if (data == nullptr)
        return 0;
    return copyListReporting(reinterpret_cast<KrMwTextureCoordinate*>(node)->point, data->point,
                             "setTextureCoordinateVp2Kr", "fail to copy MFVec2f for point.");
}

int setTextureCoordinateKr2Vp(VpNodeList* record, const KrNode* node) {
    auto* data =
        dataOrWarn<VpTextureCoordinate2>(record, "setTextureCoordinateKr2Vp", "TextureCoordinate");
    if (data == nullptr)
        return 0;
    return copyListReporting(data->point,
                             reinterpret_cast<const KrMwTextureCoordinate*>(node)->point,
                             "setTextureCoordinateKr2Vp", "fail to copy MFVec2f for point.");
}

// A Color takes its colours when it is made; a record without data gives an
// empty list, never none.
KrNode* makeColor(VpNodeList* dataRecord) {
    // This gets the data record, so a USE node is made from its DEF's colours.
    const auto* data = static_cast<const VpColor*>(dataRecord->nodeData);
    const KrMFColor empty{};
    KrMwColor* color = krGFnewKrMwColor(data != nullptr ? &data->color : &empty);
    return color != nullptr ? &color->head.head : nullptr;
}

// --- TextureTransform ----------------------------------------------------------------------

int setTextureTransformVp2Kr(KrNode* node, VpNodeList* record) {
    const auto* data =
        dataOrWarn<VpTexture2Transform>(record, "setTextureTransformVp2Kr", "TextureTransform");
    if (data == nullptr)
        return 0;
    auto* transform = reinterpret_cast<KrMwTextureTransform*>(node);
    // The four fields are assigned whole, by value.
    transform->center = data->center;
    transform->rotation = data->rotation;
    transform->scale = data->scale;
    transform->translation = data->translation;
    return 0;
}

int setTextureTransformKr2Vp(VpNodeList* record, const KrNode* node) {
    auto* data =
        dataOrWarn<VpTexture2Transform>(record, "setTextureTransformKr2Vp", "TextureTransform");
    if (data == nullptr)
        return 0;
    const auto* transform = reinterpret_cast<const KrMwTextureTransform*>(node);
    data->center = transform->center;
    data->rotation = transform->rotation;
    data->scale = transform->scale;
    data->translation = transform->translation;
    return 0;
}

// --- ImageTexture ----------------------------------------------------------------------------

// Each url becomes the URL-cache entry it names, resolved against the file
// being read; the node keeps its old list when one cannot be had.
int setUrlVp2Kr(KrMFUrlHash& target, const KrMFString& urls) {
    // Each url is loaded through krPFwwwLoadFile into a new list, and a null string is loaded as
    // "". On the first load failure (-1) or add failure (kNoMemory), the new list is cleared and
    // the target keeps its old entries.
    KrMFUrlHash fresh{};
    if (int result = krGFinitMFUrlHash(&fresh, 0); result != 0) {
        krPFwarning("setUrlVp2Kr", "fail to initial MFUrlHash.");
        return result;
    }
    for (int32_t i = 0; i < urls.count; ++i) {
        const char* url = urls.array[i] != nullptr ? urls.array[i] : "";
        KrUrlHash* entry = krPFwwwLoadFile(url);
        if (entry == nullptr) {
            krPFwarning("setUrlVp2Kr", "fail to load '%s' file.", url);
            krGFclearMFUrlHash(&fresh);
            return -1;
        }
        if (krGFaddMFUrlHash(&fresh, entry) != 0) {
            krPFwarning("setUrlVp2Kr", "cannot allocate memory for url.");
            krGFclearMFUrlHash(&fresh);
            return kNoMemory;
        }
    }
    krGFclearMFUrlHash(&target);
    target = fresh;
    return 0;
}

int setUrlKr2Vp(KrMFString& target, const KrMFUrlHash& entries) {
    KrMFString fresh{};
    if (int result = krGFinitMFString(&fresh, 0); result != 0) {
        krPFwarning("setUrlKr2Vp", "fail to initial MFString for url.");
        return result;
    }
    for (int32_t i = 0; i < entries.count; ++i) {
        // A null entry, or one without a url, becomes "", so the result has one string per entry.
        const char* url = entries.entries[i] != nullptr ? krGetUrl(entries.entries[i]) : nullptr;
        char* copy = krStrdup(url != nullptr ? url : "");
        // Whether the duplicate or the add failed, the duplicate is freed and the whole new list
        // is dropped, leaving the target as it was.
        if (copy == nullptr || krGFaddMFString(&fresh, copy) != 0) {
            krFree(copy);
            krPFwarning("setUrlKr2Vp", "cannot allocate memory for url.");
            krGFclearMFString(&fresh);
            return kNoMemory;
        }
    }
    krGFclearMFString(&target);
    target = fresh;
    return 0;
}

int setImageTextureVp2Kr(KrNode* node, VpNodeList* record) {
    const auto* data = dataOrWarn<VpImageTexture>(record, "setImageTextureVp2Kr", "ImageTexture");
    if (data == nullptr)
        return 0;
    auto* texture = reinterpret_cast<KrMwImageTexture*>(node);
    // The url list below is read against this entry.
    texture->declaringEntry = krPFgetKrUrlHash();
    texture->repeatS = data->repeatS;
    texture->repeatT = data->repeatT;
    // The repeat fields are already set when the url copy runs, so a url failure returns its code
    // with those fields changed.
    return setUrlVp2Kr(texture->url, data->url);
}

int setImageTextureKr2Vp(VpNodeList* record, const KrNode* node) {
    auto* data = dataOrWarn<VpImageTexture>(record, "setImageTextureKr2Vp", "ImageTexture");
    if (data == nullptr)
        return 0;
    const auto* texture = reinterpret_cast<const KrMwImageTexture*>(node);
    data->repeatS = texture->repeatS;
    data->repeatT = texture->repeatT;
    return setUrlKr2Vp(data->url, texture->url);
}

// --- AudioClip and MovieTexture ----------------------------------------------------------------

int setAudioClipVp2Kr(KrNode* node, VpNodeList* record) {
    const auto* data = dataOrWarn<VpAudioClip>(record, "setAudioClipVp2Kr", "AudioClip");
    if (data == nullptr)
        return 0;
    auto* clip = reinterpret_cast<KrMwAudioClip*>(node);
    char* description = nullptr;
    // The description is duplicated before the old one is freed, so a failed duplicate returns
    // kNoMemory with the clip unchanged. A null description in the record gives a null description
    // on the clip.
    if (data->description != nullptr && (description = krStrdup(data->description)) == nullptr) {
        krPFwarning("setAudioClipVp2Kr", "cannot allocate memory for description.");
        return kNoMemory;
    }
    krFree(clip->description);
    clip->description = description;
    clip->loop = data->loop;
    // The record's pitch is narrowed to float for the world node.
    clip->pitch = static_cast<float>(data->pitch);
    clip->startTime = data->startTime;
    clip->stopTime = data->stopTime;
    // As with ImageTexture, a url failure leaves the scalar fields already copied.
    return setUrlVp2Kr(clip->url, data->url);
}

int setAudioClipKr2Vp(VpNodeList* record, const KrNode* node) {
    auto* data = dataOrWarn<VpAudioClip>(record, "setAudioClipKr2Vp", "AudioClip");
    if (data == nullptr)
        return 0;
    const auto* clip = reinterpret_cast<const KrMwAudioClip*>(node);
    char* description = nullptr;
    // Copies the same way in reverse: the old record description is freed only once the new one
    // exists.
    if (clip->description != nullptr && (description = krStrdup(clip->description)) == nullptr) {
        krPFwarning("setAudioClipKr2Vp", "cannot allocate memory for description.");
        return kNoMemory;
    }
    krFree(data->description);
    data->description = description;
    data->loop = clip->loop;
    data->pitch = clip->pitch;
    data->startTime = clip->startTime;
    data->stopTime = clip->stopTime;
    return setUrlKr2Vp(data->url, clip->url);
}

int setMovieTextureVp2Kr(KrNode* node, VpNodeList* record) {
    const auto* data = dataOrWarn<VpMovieTexture>(record, "setMovieTextureVp2Kr", "MovieTexture");
    if (data == nullptr)
        return 0;
    auto* movie = reinterpret_cast<KrMwMovieTexture*>(node);
    movie->declaringEntry = krPFgetKrUrlHash();
    movie->loop = data->loop;
    movie->speed = data->speed;
    movie->startTime = data->startTime;
    movie->stopTime = data->stopTime;
    movie->repeatS = data->repeatS;
    movie->repeatT = data->repeatT;
    // The speed and time fields are copied before the url list, whose result is the function's
    // result.
    return setUrlVp2Kr(movie->url, data->url);
}

int setMovieTextureKr2Vp(VpNodeList* record, const KrNode* node) {
    auto* data = dataOrWarn<VpMovieTexture>(record, "setMovieTextureKr2Vp", "MovieTexture");
    if (data == nullptr)
        return 0;
    const auto* movie = reinterpret_cast<const KrMwMovieTexture*>(node);
    data->loop = movie->loop;
    data->speed = movie->speed;
    data->startTime = movie->startTime;
    data->stopTime = movie->stopTime;
    data->repeatS = movie->repeatS;
    data->repeatT = movie->repeatT;
    return setUrlKr2Vp(data->url, movie->url);
}

// --- Appearance --------------------------------------------------------------------------------

KrNode* worldNodeOf(const VpSFNode& field) {
    // Gives null for an empty field, and for a record that has no world node yet.
    return field.first != nullptr ? field.first->mwNode : nullptr;
}

int setAppearanceVp2Kr(KrNode* node, VpNodeList* record) {
    const auto* data = dataOrWarn<VpAppearance>(record, "setAppearanceVp2Kr", "Appearance");
    if (data == nullptr)
        return 0;
    auto* appearance = reinterpret_cast<KrMwAppearance*>(node);
    // Material and textureTransform are always overwritten, with null when the field is empty.
    appearance->material = reinterpret_cast<KrMwMaterial*>(worldNodeOf(data->material));
    appearance->textureTransform =
        reinterpret_cast<KrMwTextureTransform*>(worldNodeOf(data->textureTransform));
    // The record's type code says which texture place the node takes; the
    // Appearance node has no place for a PixelTexture.
    KrNode* texture = worldNodeOf(data->texture);
    // A texture record of type krGEMovieTexture sets only movieTexture. An empty field (type 0),
    // or any other type, leaves both texture places as they were.
    int textureType = data->texture.first != nullptr ? data->texture.first->type : 0;
    if (textureType == krGEImageTexture)
        appearance->imageTexture = reinterpret_cast<KrMwImageTexture*>(texture);
    else if (textureType == krGEMovieTexture)
        appearance->movieTexture = reinterpret_cast<KrMwMovieTexture*>(texture);
    return 0;
}

// An empty field or a missing world node copies nothing and counts as success. Otherwise the copy
// goes through the kind table for the field's record type.
int copyBackInto(const VpSFNode& field, KrNode* node) {
    if (field.first == nullptr || node == nullptr)
        return 0;
    return krPFsetKrMwNodeKr2Vp(field.first, node);
}

int setAppearanceKr2Vp(VpNodeList* record, const KrNode* node) {
    auto* data = dataOrWarn<VpAppearance>(record, "setAppearanceKr2Vp", "Appearance");
    if (data == nullptr)
        return 0;
    const auto* appearance = reinterpret_cast<const KrMwAppearance*>(node);
    // The image texture wins when both places are set. When neither is, the cast gives null and
    // copyBackInto skips the field.
    KrNode* texture = appearance->imageTexture != nullptr
                          ? &appearance->imageTexture->head.head
                          : reinterpret_cast<KrNode*>(appearance->movieTexture);
    // All three copies run; the first nonzero result is returned.
    int results[] = {
        copyBackInto(data->material, reinterpret_cast<KrNode*>(appearance->material)),
        copyBackInto(data->texture, texture),
        copyBackInto(data->textureTransform,
                     reinterpret_cast<KrNode*>(appearance->textureTransform)),
    };
    for (int result : results)
        if (result != 0)
            return result;
    return 0;
}

// --- The kinds ----------------------------------------------------------------------------

// The typed scene-library operations of one record kind, seen through its
// node head (the first member of every attribute-node record).
template <typename Record, Record* (*Make)()> KrNode* makeNode(VpNodeList*) {
    // The record argument is ignored, because only Color takes values at creation. The KrNode is
    // the record's head.head.
    Record* record = Make();
    return record != nullptr ? &record->head.head : nullptr;
}
template <typename Record, int (*Delete)(Record*)> int deleteNode(KrNode* node) {
    return Delete(reinterpret_cast<Record*>(node));
}
template <typename Record, int (*Add)(KrWorld*, Record*)>
int addNode(KrWorld* world, KrNode* node) {
    return Add(world, reinterpret_cast<Record*>(node));
}
template <typename Record, int (*Remove)(Record*)> int removeNode(KrNode* node) {
    return Remove(reinterpret_cast<Record*>(node));
}
template <typename Record, int (*Attach)(KrObj*, Record*)>
int attachNode(KrObj* shape, KrNode* node) {
    return Attach(shape, reinterpret_cast<Record*>(node));
}

// Both name fields are used only in failure warnings. A null attach or toWorld means the type has
// no such step.
struct AttributeKind {
    int type;
    // Makes the empty world node; the record is the one whose values it is
    // made with (only a Color takes values at creation).
    KrNode* (*make)(VpNodeList* dataRecord);
    int (*remove)(KrNode* node);
    const char* addName;
    int (*add)(KrWorld* world, KrNode* node);
    int (*removeFromWorld)(KrNode* node);
    const char* attachName;
    int (*attach)(KrObj* shape, KrNode* node);
    int (*detach)(KrObj* shape, KrNode* node);
    int (*toWorld)(KrNode* node, VpNodeList* record);
    int (*toParser)(VpNodeList* record, const KrNode* node);
};

// One row per attribute-node type. An AudioClip is never attached to a shape:
// a Sound takes it as its source.
#define KR_ATTRIBUTE_KIND(Type, Record, Name, Make, Vp2Kr, Kr2Vp)                                  \
    {                                                                                              \
        Type, Make, deleteNode<Record, krGFdelete##Record>, "krGFadd" #Name "ToWorld",             \
            addNode<Record, krGFadd##Name##ToWorld>,                                               \
            removeNode<Record, krGFremove##Name##FromWorld>, "krGFattach" #Name "ToShape",         \
            attachNode<Record, krGFattach##Name##ToShape>,                                         \
            attachNode<Record, krGFdetach##Name##FromShape>, Vp2Kr, Kr2Vp                          \
    }

// The AudioClip row differs from the macro: its add and remove functions are named differently, it
// has no attach or detach, and attachName is "". The Color row has no copy functions, so a Color's
// values come only from makeColor.
const AttributeKind kKinds[] = {
    KR_ATTRIBUTE_KIND(krGEAppearance, KrMwAppearance, Appearance,
                      (makeNode<KrMwAppearance, krGFnewKrMwAppearance>), setAppearanceVp2Kr,
                      setAppearanceKr2Vp),
    {krGEAudioClip, makeNode<KrMwAudioClip, krGFnewKrMwAudioClip>,
     deleteNode<KrMwAudioClip, krGFdeleteKrMwAudioClip>, "krGFaddKrMwAudioClip",
     addNode<KrMwAudioClip, krGFaddKrMwAudioClip>,
     removeNode<KrMwAudioClip, krGFremoveKrMwAudioClip>, "", nullptr, nullptr, setAudioClipVp2Kr,
     setAudioClipKr2Vp},
    KR_ATTRIBUTE_KIND(krGEMovieTexture, KrMwMovieTexture, MovieTexture,
                      (makeNode<KrMwMovieTexture, krGFnewKrMwMovieTexture>), setMovieTextureVp2Kr,
                      setMovieTextureKr2Vp),
    KR_ATTRIBUTE_KIND(krGEColor, KrMwColor, Color, makeColor, nullptr, nullptr),
    KR_ATTRIBUTE_KIND(krGECoordinate, KrMwCoordinate, Coordinate,
                      (makeNode<KrMwCoordinate, krGFnewKrMwCoordinate>), setCoordinateVp2Kr,
                      setCoordinateKr2Vp),
    KR_ATTRIBUTE_KIND(krGEImageTexture, KrMwImageTexture, ImageTexture,
                      (makeNode<KrMwImageTexture, krGFnewKrMwImageTexture>), setImageTextureVp2Kr,
                      setImageTextureKr2Vp),
    KR_ATTRIBUTE_KIND(krGEMaterial, KrMwMaterial, Material,
                      (makeNode<KrMwMaterial, krGFnewKrMwMaterial>), setMaterialVp2Kr,
                      setMaterialKr2Vp),
    KR_ATTRIBUTE_KIND(krGENormal, KrMwNormal, Normal, (makeNode<KrMwNormal, krGFnewKrMwNormal>),
                      setNormalVp2Kr, setNormalKr2Vp),
    KR_ATTRIBUTE_KIND(krGETextureTransform, KrMwTextureTransform, TextureTransform,
                      (makeNode<KrMwTextureTransform, krGFnewKrMwTextureTransform>),
                      setTextureTransformVp2Kr, setTextureTransformKr2Vp),
    KR_ATTRIBUTE_KIND(krGETextureCoordinate, KrMwTextureCoordinate, TextureCoordinate,
                      (makeNode<KrMwTextureCoordinate, krGFnewKrMwTextureCoordinate>),
                      setTextureCoordinateVp2Kr, setTextureCoordinateKr2Vp),
};

#undef KR_ATTRIBUTE_KIND

// Searches the table in order and gives null for a type not in it.
const AttributeKind* kindOf(int type) {
    for (const AttributeKind& kind : kKinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

// Element slots of the ten attribute-node types.
struct AttributeSlot {
    int type;
    int slot;
};

// Lets krPFgetVpNodeListForKrMwNode find the element-stack slot where records of each type are
// kept.
constexpr AttributeSlot kSlots[] = {
    {krGEAppearance, krPEelementAppearance},
    {krGEAudioClip, krPEelementAudioClip},
    {krGEColor, krPEelementColor},
    {krGECoordinate, krPEelementCoordinate3},
    {krGEImageTexture, krPEelementImageTexture},
    {krGEMaterial, krPEelementMaterial},
    {krGEMovieTexture, krPEelementMovieTexture},
    {krGENormal, krPEelementNormal},
    {krGETextureTransform, krPEelementTexture2Transform},
    {krGETextureCoordinate, krPEelementTextureCoordinate2},
};

// Used only for warning text; "unknown" when the type has no name.
const char* typeNameOf(int type) {
    const char* name = krVRMLType2Str(type);
    return name != nullptr ? name : "unknown";
}

// A USE gives kUseMark, and a DEF that has been used (lastUse set) gives kDefMark. Everything
// else, including a DEF that no USE refers to, gives kUnshared.
int32_t markOf(const VpNodeList* record) {
    if (record->kind == krPEnodeUSE)
        return kUseMark;
    return record->kind == krPEnodeDEF && record->lastUse != nullptr ? kDefMark : kUnshared;
}

// Takes the node away from every object that uses it, so that no object
// keeps pointing to it once it is freed.
void detachFromOwners(const AttributeKind& kind, KrNode* node) {
    auto* head = reinterpret_cast<KrMwAttrNode*>(node);
    // The owners are gathered first and detached afterwards, so the walk over head->owners
    // finishes before any detach call runs.
    std::vector<KrObj*> owners;
    for (tagSNode* cell = head->owners; cell != nullptr; cell = cell->next)
        if (cell->data != nullptr)
            owners.push_back(static_cast<KrObj*>(cell->data));
    for (KrObj* owner : owners)
        if (kind.detach != nullptr)
            kind.detach(owner, node);
}

// Frees a node no list or object may keep: its name, owners and world entry
// go first.
int destroyNode(const AttributeKind& kind, KrNode* node) {
    // The node is also taken out of the world when it is in one. Only the delete's result is
    // returned; the earlier steps report nothing.
    krGFunregisterNodeName(node);
    detachFromOwners(kind, node);
    if (node->world != nullptr)
        kind.removeFromWorld(node);
    return kind.remove(node);
}

int nameNode(KrNode* node, const VpNodeList* record) {
    // A USE takes its DEF record's name, so both world nodes carry the same DEF name.
    const VpNodeList* named =
        record->kind == krPEnodeUSE && record->defRecord != nullptr ? record->defRecord : record;
    char* name = nullptr;
    // On failure the node's old comment[1] is kept. On success the old string is freed and
    // replaced.
    if (krPFstrdupDEF(&name, named->defName) != 0) {
        krPFwarning("krPFnewKrMwNode", "cannot allocate memory for DEF name.");
        return kNoMemory;
    }
    krFree(node->comment[1]);
    node->comment[1] = name;
    return 0;
}

} // namespace

int krPFcreateKrMwNode(VpNodeList* record) {
    assert(record != nullptr);
    // Cleared first, so that any failure below leaves the record without a node.
    record->mwNode = nullptr;
    KrNode* node = nullptr;
    int result = krPFnewKrMwNode(&node, record);
    if (result != 0 || node == nullptr) {
        krPFwarning("krPFcreateKrMwNode", "krPFnewKrMwNode( ) failed.");
        return result != 0 ? result : -1;
    }
    // The pointer is not null here, because krPFnewKrMwNode succeeds only for types in the table.
    const AttributeKind& kind = *kindOf(record->type);
    if (result = krPFsetKrMwNodeVp2Kr(node, record); result != 0) {
        krPFwarning("krPFcreateKrMwNode", "krPFsetKrMwNodeVp2Kr( ) failed.");
        // Failures before the mapping step free the node completely, including its name
        // registration and its world entry.
        destroyNode(kind, node);
        return result;
    }
    if (result = krPFaddKrMwNodeToWorld(node, record); result != 0) {
        destroyNode(kind, node);
        return result;
    }
    // The node stays in the world, but the record does not hold it.
    if (result = krPFaddMappingForProto(node, record); result != 0) {
        krPFwarning("krPFcreateKrMwNode", "krPFaddMappingForProto( ) failed.");
        return result;
    }
    // The record holds the node only after every step has succeeded.
    record->mwNode = node;
    return 0;
}

int krPFnewKrMwNode(KrNode** node, VpNodeList* record) {
    assert(node != nullptr && record != nullptr);
    *node = nullptr;
    const AttributeKind* kind = kindOf(record->type);
    if (kind == nullptr) {
        krPFwarning("newKrMwNode", "'%s' is unsupported yet.", typeNameOf(record->type));
        // An unsupported type is reported with the same code as a failed allocation.
        return kNoMemory;
    }
    // The data record is passed, so a USE of a Color is made with its DEF's colours.
    KrNode* made = kind->make(dataRecordOf(record));
    if (made == nullptr)
        return kNoMemory;
    // Every node made here is marked as Moving Worlds and carries its record's sharing mark.
    made->vrmlVersion = krGEversionMovingWorlds;
    made->carriedWord = markOf(record);
    if (int result = nameNode(made, record); result != 0) {
        // The node is not yet registered or in a world, so deleting it directly is enough.
        kind->remove(made);
        return result;
    }
    krPFsetKrAuthInfoInKrNode(made, kAuthoringFromArguments, record->line, krPFgetKrUrlHash());
    // A result of -1 from the registration is accepted like 0; any other nonzero result deletes
    // the node.
    if (int result = krGFregisterNodeName(made); result != 0 && result != -1) {
        krPFwarning("krPFnewKrMwNode", "krGFregisterNodeName( ) failed.");
        kind->remove(made);
        return result;
    }
    *node = made;
    return 0;
}

int krPFsetKrMwNodeVp2Kr(KrNode* node, VpNodeList* record) {
    assert(node != nullptr && record != nullptr);
    const AttributeKind* kind = kindOf(record->type);
    // Gives 0 without copying for Color and for types outside the table.
    return kind != nullptr && kind->toWorld != nullptr ? kind->toWorld(node, record) : 0;
}

int krPFsetKrMwNodeKr2Vp(VpNodeList* record, KrNode* node) {
    assert(node != nullptr && record != nullptr);
    const AttributeKind* kind = kindOf(record->type);
    // Used recursively by copyBackInto for the records an Appearance refers to.
    return kind != nullptr && kind->toParser != nullptr ? kind->toParser(record, node) : 0;
}

int krPFaddKrMwNodeToWorld(KrNode* node, VpNodeList* record) {
    assert(node != nullptr && record != nullptr);
    KrWorld* world = krPFgetKrWorld();
    const AttributeKind* kind = kindOf(record->type);
    if (world == nullptr || kind == nullptr)
        return -1;
    // The add's result is returned as is, and a failure is warned under the add function's name.
    int result = kind->add(world, node);
    if (result != 0)
        krPFwarning("krPFaddKrMwNodeToWorld", "%s( ) failed.", kind->addName);
    return result;
}

int krPFattachKrMwNodeToShape(KrObj* shape, KrNode* node, VpNodeList* record) {
    assert(shape != nullptr && node != nullptr && record != nullptr);
    const AttributeKind* kind = kindOf(record->type);
    // An AudioClip, or a type outside the table, returns 0 without being attached; a Sound takes
    // the clip instead.
    if (kind == nullptr || kind->attach == nullptr)
        return 0;
    int result = kind->attach(shape, node);
    if (result != 0)
        krPFwarning("krPFattachKrMwNodeToShape", "%s( ) failed.", kind->attachName);
    return result;
}

int krPFdeleteKrMwNode(KrNode** node, VpNodeList* record) {
    assert(node != nullptr && record != nullptr);
    // A null node counts as already deleted.
    if (*node == nullptr)
        return 0;
    const AttributeKind* kind = kindOf(record->type);
    if (kind == nullptr)
        return -1;
    // The caller's pointer and record->mwNode are cleared even when the delete fails.
    int result = destroyNode(*kind, *node);
    *node = nullptr;
    record->mwNode = nullptr;
    return result;
}

VpNodeList* krPFgetVpNodeListForKrMwNode(int type) {
    // Returns the data in the element slot for the type, or null for any type outside the ten.
    for (const AttributeSlot& entry : kSlots)
        if (entry.type == type)
            return static_cast<VpNodeList*>(krPFgetDataInVpElement(entry.slot));
    return nullptr;
}
