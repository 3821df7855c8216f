#include "attribute_bridge.h"

#include <cassert>
#include <vector>

#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/appearance.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "proto_instances.h"
#include "readers/material_readers.h"
#include "scene/names.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

constexpr int kNoMemory = -5;
constexpr int kAuthoringFromArguments = 33;
constexpr int kDefMark = 1;
constexpr int kUseMark = 2;

// The record whose values a record stands for: a USE record stands for its
// DEF record.
VpNodeList* dataRecordOf(VpNodeList* record) {
    if (record->kind == krPEnodeUSE && record->defRecord != nullptr)
        return record->defRecord;
    return record;
}

// Node data of the record a copy reads or writes; null after the warning
// "%s has no data." under the copy's name.
template <typename Data>
Data* dataOrWarn(VpNodeList* record, const char* copyName, const char* typeName) {
    auto* data = static_cast<Data*>(dataRecordOf(record)->nodeData);
    if (data == nullptr)
        krPFwarning(copyName, "%s has no data.", typeName);
    return data;
}

// --- Material ------------------------------------------------------------------------

// The first value of a list that has one; an empty list leaves the node's value.
template <typename List, typename Value> void takeFirst(const List& list, Value& value) {
    if (list.count > 0 && list.array != nullptr)
        value = list.array[0];
}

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

// --- The kinds ----------------------------------------------------------------------------

// The typed scene-library operations of one record kind, seen through its
// node head (the first member of every attribute-node record).
template <typename Record, Record* (*Make)()> KrNode* makeNode(VpNodeList*) {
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

struct AttributeKind {
    int type;
    const char* typeName;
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

const AttributeKind kKinds[] = {
    {krGEMaterial, "Material", makeNode<KrMwMaterial, krGFnewKrMwMaterial>,
     deleteNode<KrMwMaterial, krGFdeleteKrMwMaterial>, "krGFaddMaterialToWorld",
     addNode<KrMwMaterial, krGFaddMaterialToWorld>,
     removeNode<KrMwMaterial, krGFremoveMaterialFromWorld>, "krGFattachMaterialToShape",
     attachNode<KrMwMaterial, krGFattachMaterialToShape>,
     attachNode<KrMwMaterial, krGFdetachMaterialFromShape>, setMaterialVp2Kr, setMaterialKr2Vp},
};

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

const char* typeNameOf(int type) {
    const char* name = krVRMLType2Str(type);
    return name != nullptr ? name : "unknown";
}

int32_t markOf(const VpNodeList* record) {
    if (record->kind == krPEnodeUSE)
        return kUseMark;
    return record->kind == krPEnodeDEF && record->lastUse != nullptr ? kDefMark : 0;
}

// Takes the node away from every object that uses it, so that no object
// keeps pointing to it once it is freed.
void detachFromOwners(const AttributeKind& kind, KrNode* node) {
    auto* head = reinterpret_cast<KrMwAttrNode*>(node);
    std::vector<KrObj*> owners;
    for (tagSNode* cell = head->owners; cell != nullptr; cell = cell->next)
        if (cell->data != nullptr)
            owners.push_back(static_cast<KrObj*>(cell->data));
    for (KrObj* owner : owners)
        kind.detach(owner, node);
}

// Frees a node no list or object may keep: its name, owners and world entry
// go first.
int destroyNode(const AttributeKind& kind, KrNode* node) {
    krGFunregisterNodeName(node);
    detachFromOwners(kind, node);
    if (node->world != nullptr)
        kind.removeFromWorld(node);
    return kind.remove(node);
}

int nameNode(KrNode* node, const VpNodeList* record) {
    const VpNodeList* named =
        record->kind == krPEnodeUSE && record->defRecord != nullptr ? record->defRecord : record;
    char* name = nullptr;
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
    record->mwNode = nullptr;
    KrNode* node = nullptr;
    int result = krPFnewKrMwNode(&node, record);
    if (result != 0 || node == nullptr) {
        krPFwarning("krPFcreateKrMwNode", "krPFnewKrMwNode( ) failed.");
        return result != 0 ? result : -1;
    }
    const AttributeKind& kind = *kindOf(record->type);
    if (result = krPFsetKrMwNodeVp2Kr(node, record); result != 0) {
        krPFwarning("krPFcreateKrMwNode", "krPFsetKrMwNodeVp2Kr( ) failed.");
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
    record->mwNode = node;
    return 0;
}

int krPFnewKrMwNode(KrNode** node, VpNodeList* record) {
    assert(node != nullptr && record != nullptr);
    *node = nullptr;
    const AttributeKind* kind = kindOf(record->type);
    if (kind == nullptr) {
        krPFwarning("newKrMwNode", "'%s' is unsupported yet.", typeNameOf(record->type));
        return kNoMemory;
    }
    KrNode* made = kind->make(dataRecordOf(record));
    if (made == nullptr)
        return kNoMemory;
    made->vrmlVersion = krGEversionMovingWorlds;
    made->carriedWord = markOf(record);
    if (int result = nameNode(made, record); result != 0) {
        kind->remove(made);
        return result;
    }
    krPFsetKrAuthInfoInKrNode(made, kAuthoringFromArguments, record->line, krPFgetKrUrlHash());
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
    return kind != nullptr && kind->toWorld != nullptr ? kind->toWorld(node, record) : 0;
}

int krPFsetKrMwNodeKr2Vp(VpNodeList* record, KrNode* node) {
    assert(node != nullptr && record != nullptr);
    const AttributeKind* kind = kindOf(record->type);
    return kind != nullptr && kind->toParser != nullptr ? kind->toParser(record, node) : 0;
}

int krPFaddKrMwNodeToWorld(KrNode* node, VpNodeList* record) {
    assert(node != nullptr && record != nullptr);
    KrWorld* world = krPFgetKrWorld();
    const AttributeKind* kind = kindOf(record->type);
    if (world == nullptr || kind == nullptr)
        return -1;
    int result = kind->add(world, node);
    if (result != 0)
        krPFwarning("krPFaddKrMwNodeToWorld", "%s( ) failed.", kind->addName);
    return result;
}

int krPFattachKrMwNodeToShape(KrObj* shape, KrNode* node, VpNodeList* record) {
    assert(shape != nullptr && node != nullptr && record != nullptr);
    const AttributeKind* kind = kindOf(record->type);
    if (kind == nullptr || kind->attach == nullptr)
        return 0;
    int result = kind->attach(shape, node);
    if (result != 0)
        krPFwarning("krPFattachKrMwNodeToShape", "%s( ) failed.", kind->attachName);
    return result;
}

int krPFdeleteKrMwNode(KrNode** node, VpNodeList* record) {
    assert(node != nullptr && record != nullptr);
    if (*node == nullptr)
        return 0;
    const AttributeKind* kind = kindOf(record->type);
    if (kind == nullptr)
        return -1;
    int result = destroyNode(*kind, *node);
    *node = nullptr;
    record->mwNode = nullptr;
    return result;
}

VpNodeList* krPFgetVpNodeListForKrMwNode(int type) {
    for (const AttributeSlot& entry : kSlots)
        if (entry.type == type)
            return static_cast<VpNodeList*>(krPFgetDataInVpElement(entry.slot));
    return nullptr;
}
