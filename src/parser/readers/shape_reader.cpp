#include "shape_reader.h"

#include <utility>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "proto_instances.h"
#include "readers/reader_rows.h"
#include "scene/names.h"
#include "traversal.h"

namespace {

constexpr const char* kTraverseName = "krPFtrvShape";
constexpr int kAuthoringFromArguments = 33;

constexpr VpFieldInfo kShapeFields[] = {
    {1, krGEsfNode, krGEfieldAppearance, "appearance"},
    {1, krGEsfNode, krGEfieldGeometry, "geometry"},
    {0, 0, 0, ""},
};

VpShape* dataOf(VpNodeList* record) {
    return static_cast<VpShape*>(record->nodeData);
}

void takeCell(VpSFNode* cell, const VpSFNode* value) {
    krPFclearSFNode(cell);
    *cell = *value;
}

// Only a parent that holds an object at the time takes the geometry's object
// as a child. Otherwise (the top level, or the proxy of a Collision) the
// object stays on the Shape's record, where the enclosing walk takes it.
bool parentTakesGeometry(const VpNodeList* record) {
    const VpNodeList* parent = record->parent;
    return parent != nullptr && parent != krPFdefaultParent() && parent->obj != nullptr;
}

bool isEmpty(const VpSFNode& cell) {
    return cell.count < 1 || cell.first == nullptr;
}

// A Shape that names no appearance still puts one in force, so its geometry
// gets the defaults. Without an Appearance reader there is nothing to put in
// force and the geometry keeps the defaults of its leaves.
int makeDefaultAppearance(VpNodeList* record, VpShape* shape) {
    if (!isEmpty(shape->appearance) || krPFchkNode(krGEAppearance) == 0)
        return 0;
    if (int result = krPFcreateSFNode(&shape->appearance, krGEAppearance, krGEversionMovingWorlds);
        result != 0)
        return result;
    shape->appearance.first->parent = record;
    return 0;
}

// The record's word holds the parent's object only for the call, so the
// geometry's object joins the parent's children; the parent's object is
// never the Shape's to delete.
int traverseGeometry(VpNodeList* record, VpShape* shape) {
    if (isEmpty(shape->geometry))
        return 0;
    if (!parentTakesGeometry(record)) {
        int result = krPFtrvStackingSFNodeMW(record, &shape->geometry);
        if (result != 0)
            krPFdelKrObjForVpNodeList(kTraverseName, record);
        return result;
    }
    record->obj = record->parent->obj;
    int result = krPFtrvStackingSFNodeMW(record, &shape->geometry);
    record->obj = nullptr;
    return result;
}

KrObj* geometryObject(VpNodeList* record, VpShape* shape) {
    if (!parentTakesGeometry(record))
        return record->obj;
    return isEmpty(shape->geometry) ? nullptr : shape->geometry.first->obj;
}

// A node that fails on its way into the world leaves no trace there: no name
// pointing at it and no place in the world's list.
void discardNode(KrMwShape* node, bool named, bool inWorld) {
    KrNode* head = &node->head.head;
    if (named)
        krGFunregisterNodeName(head);
    if (inWorld)
        krGFremoveShapeFromWorld(node);
    krGFdeleteKrMwShape(node);
}

// Named, registered and in the world; on failure the node is gone.
int placeNode(VpNodeList* record, KrMwShape* node) {
    KrNode* head = &node->head.head;
    krPFsetKrAuthInfoInKrNode(head, kAuthoringFromArguments, record->line, krPFgetKrUrlHash());
    if (int result = krPFstrdupDEF(&head->comment[1], record->defName); result != 0) {
        krPFwarning(kTraverseName, "cannot allocate memory for DEF name.");
        discardNode(node, false, false);
        return result;
    }
    int registered = krGFregisterNodeName(head);
    if (registered != 0 && registered != -1) {
        krPFwarning(kTraverseName, "krGFregisterNodeName( ) failed.");
        discardNode(node, false, false);
        return registered;
    }
    if (int result = krGFaddShapeToWorld(krPFgetKrWorld(), node); result != 0) {
        krPFwarning(kTraverseName, "krGFaddShapeToWorld( ) failed.");
        discardNode(node, registered == 0, false);
        return result;
    }
    return 0;
}

} // namespace

void* krPFnewShape() {
    auto* shape = static_cast<VpShape*>(krMalloc(sizeof(VpShape)));
    if (shape == nullptr) {
        krPFwarning("krPFnewShape", "cannot allocate memory for %s.", "VpShape");
        return nullptr;
    }
    krPFinitSFNode(&shape->appearance);
    krPFinitSFNode(&shape->geometry);
    krPFinitMFIS(&shape->isList);
    VpNodeList* reading = krPFgetCurrVpNodeList();
    if (reading != nullptr && reading->nodeData == nullptr)
        reading->isList = &shape->isList;
    return shape;
}

void krPFdelShape(void* data) {
    auto* shape = static_cast<VpShape*>(data);
    if (shape == nullptr)
        return;
    krPFclearMFIS(&shape->isList);
    krPFclearSFNode(&shape->appearance);
    krPFclearSFNode(&shape->geometry);
    krFree(shape);
}

int krPFsetShape(VpNodeList* record, VpFieldList* field, void* value) {
    VpShape* shape = dataOf(record);
    switch (field->fieldId) {
    case krGEfieldAppearance:
        takeCell(&shape->appearance, static_cast<const VpSFNode*>(value));
        return 0;
    case krGEfieldGeometry:
        takeCell(&shape->geometry, static_cast<const VpSFNode*>(value));
        return 0;
    case krGEfieldIS:
        return krPFaddMFIS(&shape->isList, field);
    default:
        return -1;
    }
}

int krPFsrhShape(VpFieldList* field) {
    return krPFsearchFieldInfo(kShapeFields, field);
}

int krPFtrvShape(VpNodeList* record) {
    VpShape* shape = dataOf(record);
    ScopedLevel level;
    if (int result = level.open(); result != 0)
        return result;
    if (int result = makeDefaultAppearance(record, shape); result != 0)
        return result;
    if (int result = krPFtrvStackingSFNodeMW(record, &shape->appearance); result != 0)
        return result;
    if (int result = traverseGeometry(record, shape); result != 0)
        return result;

    KrMwShape* node = krGFnewKrMwShape();
    if (node == nullptr)
        return -1;
    if (int result = placeNode(record, node); result != 0)
        return result;

    KrObj* object = geometryObject(record, shape);
    if (object == nullptr) {
        krPFverboseWarning(kTraverseName,
                           "Warning: Line %lu: 'geometry' field is not specified in Shape node.",
                           record->line);
        level.close();
        return 0;
    }
    // From here on the node belongs to the world, whatever fails.
    if (int result = krGFattachShapeToOwner(object, node); result != 0) {
        krPFwarning(kTraverseName, "krGFattachShapeToOwner() failed.");
        return result;
    }
    if (int result = krPFaddMappingForProto(&node->head.head, record); result != 0) {
        krPFwarning(kTraverseName, "krPFaddMappingForProto( ) failed.");
        return result;
    }
    if (int result = level.close(); result != 0)
        return result;
    record->mwNode = &node->head.head;
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoShape() {
    return kShapeFields;
}

const VpNodeReader krPFShapeReader = {krPFnewShape, krPFdelShape, krPFsetShape,
                                      krPFsrhShape, krPFtrvShape, nullptr,
                                      nullptr,      nullptr,      krPFgetFieldInfoShape};
