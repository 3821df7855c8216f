/*
 * Builds the scene object of a light or camera record in one fixed sequence: leaves, object, type
 * code, version-specific attachments, placement, adding the leaves, then the rest step. A failure
 * at the object step frees the leaves already made. A failure at the rest step deletes the object.
 */
#include "readers/leaf_objects.h"

#include "base/rotate_trans.h"
#include "dispatch.h"
#include "node_list.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "traversal.h"

int traverseLeafObject(const char* functionName, VpNodeList* record, ObjectMaking way,
                       int objectType, const char* appearanceCaller) {
    if (krPFnewKrLeaf(record) != 0)
        krPFwarning(functionName, "krPFnewKrLeaf( ) failed.");
    // Runs even when no leaf could be made, so the record can still get an object.
    if (int result = krPFnewKrObj(record); result != 0) {
        if (record->leaves != nullptr)
            krDeleteAllLeaf(record->leaves);
        record->leaves = nullptr;
        return result;
    }
    // Set after the object exists, replacing whatever VRML type code krPFnewKrObj gave it.
    if (objectType != 0)
        record->obj->head.vrmlType = objectType;
    if (way == ObjectMaking::Vrml10)
        applyExtensionsInForce(record, functionName);
    else
        applyKavoAppearanceInForce(record, appearanceCaller != nullptr ? appearanceCaller
                                                                       : functionName);
    // Placement and leaves come before the rest step, so that step sees a placed object that holds
    // its leaves.
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    const int rest = way == ObjectMaking::Vrml10 ? krPFtrvRest10(record) : krPFtrvRestMW(record);
    if (rest != 0) {
        krPFdelKrObjForVpNodeList(functionName, record);
        return rest;
    }
    krPFsetBoundingCube(record);
    // The walk goes on after the last record of the subtree, or after the record itself when it
    // has no subtree.
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
    return 0;
}

// A record without an object, as left by a failed krPFnewKrObj, is left alone. Both transforms are
// read before either is written back.
void placeLeafObject(const VpNodeList* record, const KrRotateTrans& placement) {
    KrObj* object = record->obj;
    if (object == nullptr)
        return;
    KrRotateTrans world = krGFgetWorldRT(object);
    KrRotateTrans local = krGFgetLocalRT(object);
    krRTMult2(placement, world);
    krRTMult2(placement, local);
    krGFsetWorldRT(object, world);
    krGFsetLocalRT(object, local);
}
