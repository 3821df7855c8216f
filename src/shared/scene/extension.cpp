/*
 * Keeps a per-object list of extension cells, each pairing an id with a data pointer, and
 * registration refuses a second cell with the same id. The kKinds table, indexed by id, says how a
 * kind's data is released when its cell is deleted and how it is copied when an object is
 * duplicated. Copiers allocate a record through startCopy and hand it over with finishCopy, which
 * releases it again when registration is refused. The object-value kind holds a further list of
 * named, typed values. Their text forms are written into one shared buffer, and deleted values
 * stay linked with a null name so that later creations can reuse them.
 */
#include "scene/extension.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/links.h"
#include "scene/object.h"

namespace {

// --- Releasing records ----------------------------------------------------------

void releaseScript(void* data) {
    // The procedure text belongs to the record, so it is freed before the record itself.
    auto* script = static_cast<KrScript*>(data);
    krFree(script->procedure);
    krFree(script);
}

void releaseLOD(void* data) {
    auto* lod = static_cast<KrLOD*>(data);
    krGFclearMFFloat(&lod->range);
    krFree(lod);
}

void releaseFaceSet(void* data) {
    auto* faceSet = static_cast<KrExtIndexedFaceSet*>(data);
    krGFclearMFVec3f(&faceSet->vertices);
    krFree(faceSet);
}

void releaseObjValues(void* data) {
    krDelObjValueList(static_cast<KrObjValue*>(data));
}

void releaseInline(void* data) {
    krGFdeleteKrWWWInline(static_cast<KrWWWInline*>(data));
}

void releaseAnchor(void* data) {
    krGFdeleteKrWWWAnchor(static_cast<KrWWWAnchor*>(data));
}

// Records without blocks of their own; pointers inside them are borrowed.
void releasePlainRecord(void* data) {
    krFree(data);
}

// The proxy names the Collision object as its parent without being one of
// its children, so no walk over children reaches it: the record is its only
// owner. Cutting the parent link first lets the delete find no child cell to
// take out.
void releaseProxy(KrObj* proxy) {
    if (!proxy) {
        return;
    }
    proxy->parent = nullptr;
    if (krDeleteKrObj(proxy) != 0) {
        krWarning("deleteExtCollisionNode: krDeleteKrObj( ) failed.");
    }
}

void releaseCollision(void* data) {
    auto* collision = static_cast<KrExtCollision*>(data);
    releaseProxy(collision->proxy);
    krFree(collision);
}

using ReleaseFunction = void (*)(void* data);
using CopyFunction = int (*)(KrObj* dst, const KrObjExtension* cell);

// How each id is released and copied. A null release leaves the data alone:
// the record belongs to someone else. A null copier means the kind is
// handled by name in copyOne.
struct ExtensionKind {
    const char* name;
    ReleaseFunction release;
    CopyFunction copy;
};

// kindOf indexes this table directly by id, so each row must sit at its id's position.
const ExtensionKind kKinds[] = {
    /* 0 */ {"krKinemationBody", nullptr, nullptr},
    /* 1 */ {"krKinemationSegment", nullptr, nullptr},
    /* 2 */ {"krKinemationPosition", nullptr, nullptr},
    /* 3 */ {"krRenderBoundingBox", nullptr, nullptr},
    /* 4 */ {"krSwitchWhichChild", releasePlainRecord, allocAndCopyKrObjExtensionForWhichChild},
    /* 5 */ {"krAuthInfoId", releasePlainRecord, allocAndCopyKrObjExtensionForKrAuthInfo},
    /* 6 */ {"krScriptNode", releaseScript, allocAndCopyKrObjExtensionForScript},
    /* 7 */ {"krObjectValue", releaseObjValues, allocAndCopyKrObjExtensionForObjVal},
    /* 8 */ {"krLODNode", releaseLOD, allocAndCopyKrObjExtensionForLOD},
    /* 9 */ {"Inline", releaseInline, allocAndCopyKrObjExtensionForInline},
    /* 10 */ {"Anchor", releaseAnchor, allocAndCopyKrObjExtensionForAnchor},
    /* 11 */ {"unused", nullptr, nullptr},
    /* 12 */ {"IndexedFaceSet", releaseFaceSet, allocAndCopyKrObjExtensionForIndexedFaceSet},
    /* 13 */ {"krGEextBillboard", releasePlainRecord, allocAndCopyKrObjExtensionForBillboard},
    /* 14 */ {"Collision", releaseCollision, allocAndCopyKrObjExtensionForCollision},
    /* 15 */ {"Transform", releasePlainRecord, allocAndCopyKrObjExtensionForTransform},
    /* 16 */ {"SpinGroup", releasePlainRecord, allocAndCopyKrObjExtensionForSpinGroup},
};

const ExtensionKind* kindOf(int id) {
    // Negative and past-the-end ids have no kind; callers take that as nothing to release and
    // nothing to copy.
    if (id < 0 || id >= static_cast<int>(std::size(kKinds))) {
        return nullptr;
    }
    return &kKinds[id];
}

void releaseData(KrObjExtensionID id, void* data) {
    const ExtensionKind* kind = kindOf(id);
    // Null data, an unknown id, or a kind without a release function all leave the data alone.
    if (kind && kind->release && data) {
        kind->release(data);
    }
}

// --- Copying records --------------------------------------------------------------

// Checks the cell's id and allocates the copy's record; -1 / -5 with the
// copier's warning when either fails.
template <typename Record>
int startCopy(const KrObjExtension* cell, KrObjExtensionID id, const char* copier,
              const char* kindName, Record** copy) {
    if (cell->id != id) {
        krWarning("%s : not %s.", copier, kindName);
        return -1;
    }
    *copy = static_cast<Record*>(krMalloc(sizeof(Record)));
    if (!*copy) {
        krWarning("%s : cannot allocate memory.", copier);
        return -5;
    }
    return 0;
}

// Hands the copy to dst; a refused registration releases it again.
int finishCopy(KrObj* dst, KrObjExtensionID id, void* copy, const char* copier) {
    // Registration gives -1 when dst already holds this id, so copying onto an object that has the
    // kind releases the new copy through its kind's release function.
    const int result = krRegisterObjExtension(dst, id, copy);
    if (result != 0) {
        krWarning("%s: krRegisterObjExtension failed.", copier);
        releaseData(id, copy);
    }
    return result;
}

// Records whose fields are all values or borrowed pointers.
template <typename Record>
int copyPlainRecord(KrObj* dst, const KrObjExtension* cell, KrObjExtensionID id, const char* copier,
                    const char* kindName) {
    // A member-wise copy: any pointer in the record still points at the source's data, and the
    // plain release function frees only the record.
    Record* copy = nullptr;
    if (const int result = startCopy(cell, id, copier, kindName, &copy); result != 0) {
        return result;
    }
    *copy = *static_cast<const Record*>(cell->data);
    return finishCopy(dst, id, copy, copier);
}

char* copyText(const char* text) {
    return text ? krStrdup(text) : nullptr;
}

// --- Object values --------------------------------------------------------------

// Process-wide, as every caller expects: the text of the last value asked
// for, whichever object holds it, kept until the next call.
std::string valueText;

bool matches(const KrObjValue* cell, int type, const char* name) {
    // Deleted cells have a null name and never match. The first-character test rejects most names
    // before strcmp. Name and type must both agree, so one name can hold values of different
    // types.
    return cell->name && cell->name[0] == name[0] && cell->type == type &&
           std::strcmp(cell->name, name) == 0;
}

KrObjValue* findValue(KrObjValue* list, int type, const char* name) {
    for (KrObjValue* cell = list; cell; cell = cell->next) {
        if (matches(cell, type, name)) {
            return cell;
        }
    }
    return nullptr;
}

KrObjValue* valuesOf(KrObj* obj) {
    return static_cast<KrObjValue*>(krGetObjExtension(obj, krObjectValue));
}

const char* formatValue(const KrObjValue* cell) {
    // Every call overwrites valueText, so a pointer returned by an earlier call now reads the new
    // text. A cell without a value block gives an empty text.
    valueText.clear();
    if (!cell->value) {
        return valueText.c_str();
    }
    char number[64];
    switch (cell->type) {
    // Long and Int share the same 32-bit block layout.
    case krObjValueLong:
    case krObjValueInt:
        std::snprintf(number, sizeof number, "%d", *static_cast<const int32_t*>(cell->value));
        valueText = number;
        break;
    case krObjValueDouble:
        // %f always prints six decimals: 2.5 becomes 2.500000.
        std::snprintf(number, sizeof number, "%f", *static_cast<const double*>(cell->value));
        valueText = number;
        break;
    // Any other type, strings included, is read as a NUL-terminated text.
    default:
        valueText = static_cast<const char*>(cell->value);
        break;
    }
    return valueText.c_str();
}

// The leading integer of text as atol reads it (blanks, a sign, digits; no
// digits is 0), but refused when it does not fit 32 bits instead of wrapping.
std::optional<int32_t> leadingInt32(const char* text) {
    errno = 0;
    char* end = nullptr;
    // strtoll reads into 64 bits, so a value past 32 bits is seen rather than wrapped: " -12x"
    // gives -12, "3000000000" is refused by the limit test, and longer digit runs set ERANGE.
    const long long value = std::strtoll(text, &end, 10);
    if (errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

template <typename Value> void* newBlock(Value value) {
    // Null when allocation fails; callers treat a null block as failure.
    auto* block = static_cast<Value*>(krMalloc(sizeof(Value)));
    if (block) {
        *block = value;
    }
    return block;
}

void* copyValueBlock(const KrObjValue* cell) {
    // Duplicates the block in the layout its type implies; a cell without a value gives null.
    if (!cell->value) {
        return nullptr;
    }
    switch (cell->type) {
    case krObjValueLong:
    case krObjValueInt:
        return newBlock(*static_cast<const int32_t*>(cell->value));
    case krObjValueDouble:
        return newBlock(*static_cast<const double*>(cell->value));
    default:
        return krStrdup(static_cast<const char*>(cell->value));
    }
}

} // namespace

// --- Extensions -------------------------------------------------------------------

int krRegisterObjExtension(KrObj* obj, KrObjExtensionID id, void* data) {
    if (!obj) {
        return -1;
    }
    // Walks to the tail so the new cell goes last, keeping registration order, and refuses an id
    // already present with -1.
    KrObjExtension** slot = &obj->extensions;
    for (; *slot; slot = &(*slot)->next) {
        if ((*slot)->id == id) {
            return -1;
        }
    }
    auto* cell = static_cast<KrObjExtension*>(krMalloc(sizeof(KrObjExtension)));
    if (!cell) {
        krWarning("newObjExtension: cannot allocate memory.");
        return -5;
    }
    cell->id = id;
    cell->data = data;
    *slot = cell;
    return 0;
}

void* krGetObjExtension(KrObj* obj, KrObjExtensionID id) {
    if (!obj) {
        return nullptr;
    }
    // Null both for an object lacking the id and for a cell whose data is null.
    for (const KrObjExtension* cell = obj->extensions; cell; cell = cell->next) {
        if (cell->id == id) {
            return cell->data;
        }
    }
    return nullptr;
}

int krDeleteObjExtension(KrObj* obj, KrObjExtensionID id) {
    if (!obj) {
        return -1;
    }
    // The cell is unlinked before its data is released; an id not on the list gives -1.
    for (KrObjExtension** slot = &obj->extensions; *slot; slot = &(*slot)->next) {
        KrObjExtension* cell = *slot;
        if (cell->id == id) {
            *slot = cell->next;
            releaseData(cell->id, cell->data);
            krFree(cell);
            return 0;
        }
    }
    return -1;
}

int krDeleteObjExtensionAndNode(KrObj* obj) {
    if (!obj) {
        return -1;
    }
    // Takes the head off before releasing it, one cell at a time, until the list is empty. obj
    // itself is not freed here.
    while (KrObjExtension* cell = obj->extensions) {
        obj->extensions = cell->next;
        releaseData(cell->id, cell->data);
        krFree(cell);
    }
    return 0;
}

int krAllocAndCopyKrObjExtensions(KrObj* dst, KrObj* src) {
    // Source cells are copied in list order. A failure only warns and the call still returns 0, so
    // dst may end up with fewer extensions than src.
    for (const KrObjExtension* cell = src->extensions; cell; cell = cell->next) {
        const ExtensionKind* kind = kindOf(cell->id);
        if (kind && kind->copy) {
            kind->copy(dst, cell); // a failed copier skips its extension only
            continue;
        }
        // The kinematics ids have no release function, so both objects share src's data and
        // neither frees it.
        if (cell->id >= krKinemationBody && cell->id <= krKinemationPosition) {
            krWarning("allocAndCopyKrObjExtensions: simply copying %s. OK?", kind->name);
            krRegisterObjExtension(dst, cell->id, cell->data);
            continue;
        }
        if (cell->id == krRenderBoundingBox) {
            continue; // the viewer makes its own box for the copy
        }
        // Reached by id 11 and by any id outside the table.
        krWarning("allocAndCopyKrObjExtensions: undefined extension type found.");
    }
    return 0;
}

int allocAndCopyKrObjExtensionForWhichChild(KrObj* dst, const KrObjExtension* cell) {
    const char* copier = "allocAndCopyKrObjExtensionForWhichChild";
    int32_t* copy = nullptr;
    if (const int result = startCopy(cell, krSwitchWhichChild, copier, "Switch", &copy);
        result != 0) {
        return result;
    }
    *copy = *static_cast<const int32_t*>(cell->data);
    return finishCopy(dst, krSwitchWhichChild, copy, copier);
}

int allocAndCopyKrObjExtensionForKrAuthInfo(KrObj* dst, const KrObjExtension* cell) {
    return copyPlainRecord<KrAuthInfo>(dst, cell, krAuthInfoId,
                                       "allocAndCopyKrObjExtensionForKrAuthInfo", "KrAuthInfo");
}

int allocAndCopyKrObjExtensionForScript(KrObj* dst, const KrObjExtension* cell) {
    const char* copier = "allocAndCopyKrObjExtensionForScript";
    KrScript* copy = nullptr;
    if (const int result = startCopy(cell, krScriptNode, copier, "Script", &copy); result != 0) {
        return result;
    }
    // copyText keeps a null procedure null, so only a source that has text can fail here. The
    // record is freed directly because it owns nothing else yet.
    const auto* source = static_cast<const KrScript*>(cell->data);
    copy->scriptType = source->scriptType;
    copy->procedure = copyText(source->procedure);
    if (source->procedure && !copy->procedure) {
        krWarning("%s : cannot allocate memory.", copier);
        krFree(copy);
        return -5;
    }
    return finishCopy(dst, krScriptNode, copy, copier);
}

int allocAndCopyKrObjExtensionForObjVal(KrObj* dst, const KrObjExtension* cell) {
    const char* copier = "allocAndCopyKrObjExtensionForObjVal";
    // The id is checked by hand because no single record is allocated up front.
    if (cell->id != krObjectValue) {
        krWarning("%s : not ObjValue.", copier);
        return -1;
    }
    KrObjValue* copy = nullptr;
    for (const KrObjValue* value = static_cast<const KrObjValue*>(cell->data); value;
         value = value->next) {
        if (!value->name) {
            continue; // a deleted cell has nothing to carry over
        }
        // copy never holds a deleted cell, so krNewObjValue always returns a fresh, unlinked cell
        // here. krAppendObjValue then links it at the tail, keeping the source order.
        KrObjValue* made = krNewObjValue(copy, value->type, value->name, value->writable);
        if (!made) {
            krWarning("%s : cannot allocate memory.", copier);
            krDelObjValueList(copy);
            return -5;
        }
        made->value = copyValueBlock(value);
        copy = krAppendObjValue(copy, made);
    }
    // A source with no live values registers nothing and still gives 0.
    if (!copy) {
        return 0;
    }
    return finishCopy(dst, krObjectValue, copy, copier);
}

int allocAndCopyKrObjExtensionForLOD(KrObj* dst, const KrObjExtension* cell) {
    const char* copier = "allocAndCopyKrObjExtensionForLOD";
    KrLOD* copy = nullptr;
    if (const int result = startCopy(cell, krLODNode, copier, "LOD", &copy); result != 0) {
        return result;
    }
    const auto* source = static_cast<const KrLOD*>(cell->data);
    copy->center = source->center;
    // center is copied by value. The range array goes through krGFcopyMFFloat only when it has
    // entries.
    if (source->range.count > 0 && krGFcopyMFFloat(&copy->range, &source->range) != 0) {
        krWarning("%s : cannot allocate memory.", copier);
        krFree(copy);
        return -5;
    }
    return finishCopy(dst, krLODNode, copy, copier);
}

int allocAndCopyKrObjExtensionForIndexedFaceSet(KrObj* dst, const KrObjExtension* cell) {
    const char* copier = "allocAndCopyKrObjExtensionForIndexedFaceSet";
    KrExtIndexedFaceSet* copy = nullptr;
    if (const int result = startCopy(cell, krIndexedFaceSetNode, copier, "IndexedFaceSet", &copy);
        result != 0) {
        return result;
    }
    const auto* source = static_cast<const KrExtIndexedFaceSet*>(cell->data);
    *copy = *source;
    // The member-wise copy also took the source's vertex array pointer. That pointer is cleared,
    // and krGFcopyMFVec3f fills the field only when the source has vertices.
    copy->vertices = {};
    if (source->vertices.count > 0 && krGFcopyMFVec3f(&copy->vertices, &source->vertices) != 0) {
        krWarning("%s : cannot allocate memory.", copier);
        krFree(copy);
        return -5;
    }
    return finishCopy(dst, krIndexedFaceSetNode, copy, copier);
}

int allocAndCopyKrObjExtensionForBillboard(KrObj* dst, const KrObjExtension* cell) {
    return copyPlainRecord<KrExtBillboard>(dst, cell, krGEextBillboard,
                                           "allocAndCopyKrObjExtensionForBillboard", "Billboard");
}

// The copy owns a copy of the proxy's whole tree, so the two Collision
// objects can be released in any order.
int allocAndCopyKrObjExtensionForCollision(KrObj* dst, const KrObjExtension* cell) {
    const char* copier = "allocAndCopyKrObjExtensionForCollision";
    KrExtCollision* copy = nullptr;
    if (const int result = startCopy(cell, krGEextCollision, copier, "Collision", &copy);
        result != 0) {
        return result;
    }
    const auto* source = static_cast<const KrExtCollision*>(cell->data);
    *copy = *source;
    if (source->proxy) {
        copy->proxy = krGFnewCopyKrObjWithChildrenAndLeaves(source->proxy);
        if (!copy->proxy) {
            krWarning("%s : cannot allocate memory.", copier);
            krFree(copy);
            return -5;
        }
        // The copied proxy names dst as its parent without being one of dst's children: the same
        // one-way link that releaseProxy cuts.
        copy->proxy->parent = dst;
    }
    return finishCopy(dst, krGEextCollision, copy, copier);
}

int allocAndCopyKrObjExtensionForTransform(KrObj* dst, const KrObjExtension* cell) {
    return copyPlainRecord<KrExtTransform>(dst, cell, krGEextTransform,
                                           "allocAndCopyKrObjExtensionForTransform", "Transform");
}

int allocAndCopyKrObjExtensionForSpinGroup(KrObj* dst, const KrObjExtension* cell) {
    return copyPlainRecord<KrSpinGroup>(dst, cell, krSpinGroupNode,
                                        "allocAndCopyKrObjExtensionForSpinGroup", "SpinGroup");
}

int allocAndCopyKrObjExtensionForInline(KrObj* dst, const KrObjExtension* cell) {
    // The entry and the name table are shared with the source by design.
    return copyPlainRecord<KrWWWInline>(dst, cell, krWWWInlineNode,
                                        "allocAndCopyKrObjExtensionForInline", "Inline");
}

int allocAndCopyKrObjExtensionForAnchor(KrObj* dst, const KrObjExtension* cell) {
    const char* copier = "allocAndCopyKrObjExtensionForAnchor";
    if (cell->id != krWWWAnchorNode) {
        krWarning("%s : not Anchor.", copier);
        return -1;
    }
    auto* copy = static_cast<KrWWWAnchor*>(krMalloc(sizeof(KrWWWAnchor)));
    if (!copy) {
        krWarning("%s: cannot allocate memory for KrWWWAnchor.", copier);
        return -5;
    }
    const auto* source = static_cast<const KrWWWAnchor*>(cell->data);
    // name keeps pointing at the source's data, while description and map get copies through
    // copyText.
    copy->name = source->name;
    copy->bboxSize = source->bboxSize;
    copy->bboxCenter = source->bboxCenter;
    copy->description = copyText(source->description);
    copy->map = copyText(source->map);
    // Short-circuits, so the parameter array is copied only after both texts succeeded, and only
    // when it has entries. On any failure the partial copy goes to krGFdeleteKrWWWAnchor.
    const bool textsCopied = (copy->description || !source->description) &&
                             (copy->map || !source->map) &&
                             (source->parameter.count <= 0 ||
                              krGFcopyMFString(&copy->parameter, &source->parameter) == 0);
    if (!textsCopied) {
        krWarning("%s: cannot allocate memory for KrWWWAnchor.", copier);
        krGFdeleteKrWWWAnchor(copy);
        return -5;
    }
    return finishCopy(dst, krWWWAnchorNode, copy, copier);
}

void deleteExtCollisionNode(KrExtCollision* record) {
    if (!record) {
        return;
    }
    // Releases the proxy tree together with the record.
    releaseCollision(record);
}

// --- Object values ------------------------------------------------------------------

KrObjValue* krNewObjValue(KrObjValue* list, int type, const char* name, int writable) {
    // The name is duplicated first, so a null name or a failed duplicate returns null and leaves
    // the list unchanged.
    if (!name) {
        return nullptr;
    }
    char* ownName = krStrdup(name);
    if (!ownName) {
        return nullptr;
    }
    KrObjValue* cell = nullptr;
    // The walk stops at the last cell, so only a deleted cell that has a successor is reused, and
    // its old block is freed. Otherwise a fresh cell is returned unlinked, for the caller to add
    // with krAppendObjValue. In both cases the caller sets value.
    for (KrObjValue* candidate = list; candidate && candidate->next; candidate = candidate->next) {
        if (!candidate->name) {
            cell = candidate; // reused in place: it stays linked
            krFree(cell->value);
            cell->value = nullptr;
            break;
        }
    }
    if (!cell) {
        cell = static_cast<KrObjValue*>(krMalloc(sizeof(KrObjValue)));
        if (!cell) {
            krFree(ownName);
            return nullptr;
        }
    }
    cell->name = ownName;
    cell->type = type;
    cell->writable = writable;
    return cell;
}

KrObjValue* krAppendObjValue(KrObjValue* list, KrObjValue* cell) {
    // Returns the head. A null list makes cell the head. A cell already on the list, such as a
    // reused one, stays where it is; linking it again at the tail would loop the list.
    if (!list) {
        return cell;
    }
    KrObjValue* last = list;
    for (;; last = last->next) {
        if (last == cell) {
            return list;
        }
        if (!last->next) {
            break;
        }
    }
    last->next = cell;
    return list;
}

void* krObjValueStr2Ptr(int type, const char* text) {
    // Returns a fresh block laid out for type, or null. Null also covers refusals: an integer past
    // 32 bits, a text longer than kKrObjValueStringMax, or an unknown type. Callers report every
    // null as an allocation failure. A null text reads as empty, giving 0, 0.0, or an empty copy.
    switch (type) {
    case krObjValueLong:
    case krObjValueInt: {
        const std::optional<int32_t> value = leadingInt32(text ? text : "");
        return value ? newBlock(*value) : nullptr;
    }
    case krObjValueDouble:
        return newBlock(text ? std::strtod(text, nullptr) : 0.0);
    case krObjValueString: {
        const std::string_view view = text ? text : "";
        if (view.size() > kKrObjValueStringMax) {
            krError("_krObjValueStr2Ptr: string variable length too long.");
            return nullptr;
        }
        return krStrdup(text ? text : "");
    }
    default:
        return nullptr;
    }
}

const char* krNewObjValueFromObj(KrObj* obj, int type, const char* name, const char* text,
                                 int writable) {
    // Refuses a null text, and refuses an existing value with the same name and type.
    if (!obj || !name || !text) {
        return nullptr;
    }
    KrObjValue* list = valuesOf(obj);
    if (findValue(list, type, name)) {
        krError("krNewObjValue:[%s] already exists.", name);
        return nullptr;
    }
    KrObjValue* cell = krNewObjValue(list, type, name, writable);
    if (!cell) {
        return nullptr;
    }
    // An object's first value registers the cell itself as the head of its list.
    if (!list) {
        if (krRegisterObjExtension(obj, krObjectValue, cell) != 0) {
            krError("krNewValue:[%s] fail.", "krRegisterObjExtension");
            krDelObjValueList(cell);
            return nullptr;
        }
        list = cell;
    }
    cell->value = krObjValueStr2Ptr(type, text);
    // Even on failure the cell ends up linked by krAppendObjValue, so the object's list keeps
    // owning it.
    if (!cell->value) {
        krSetDelObjValue(obj, type, name);
        krError("%s:[%s] can't alloc.", "krNewValue", name);
        krAppendObjValue(list, cell);
        return nullptr;
    }
    // A reused cell is already linked, and a newly registered head is the list itself.
    // krAppendObjValue leaves both in place and appends only a fresh cell.
    krAppendObjValue(list, cell);
    return formatValue(cell);
}

const char* krGetObjValue(KrObj* obj, int type, const char* name) {
    if (!obj || !name) {
        return nullptr;
    }
    KrObjValue* list = valuesOf(obj);
    // Reports an error only when the object has no values at all; a missing name returns null
    // without a report.
    if (!list) {
        krError("can't find variable[%s].", name);
        return nullptr;
    }
    const KrObjValue* cell = findValue(list, type, name);
    return cell ? formatValue(cell) : nullptr;
}

const char* krSetObjValue(KrObj* obj, int type, const char* name, const char* text) {
    if (!obj || !name) {
        return nullptr;
    }
    // The new block is built before the lookup and freed again when the value is missing or
    // read-only, so the old value is replaced only on success.
    void* value = krObjValueStr2Ptr(type, text);
    if (!value) {
        krError("%s:[%s] can't alloc.", "krSetObjValue", name);
        return nullptr;
    }
    // The block goes before the report: a host may have the error end the
    // process, or unwind past this frame.
    KrObjValue* cell = findValue(valuesOf(obj), type, name);
    if (!cell) {
        krFree(value);
        krError("can't find variable[%s].", name);
        return nullptr;
    }
    if (!cell->writable) {
        krFree(value);
        krError("_krSetObjValue:[%s] permision denied.", name);
        return nullptr;
    }
    krFree(cell->value);
    cell->value = value;
    return formatValue(cell);
}

int krSetDelObjValue(KrObj* obj, int type, const char* name) {
    // The cell stays linked with null name and value and the deleted type, so it no longer matches
    // any lookup and krNewObjValue can reuse it.
    KrObjValue* cell = obj && name ? findValue(valuesOf(obj), type, name) : nullptr;
    if (!cell) {
        krError("can't find variable[%s].", name ? name : "");
        return -1;
    }
    krFree(cell->value);
    krFree(cell->name);
    cell->value = nullptr;
    cell->name = nullptr;
    cell->type = krObjValueDeleted;
    return 0;
}

void krDelObjValueList(KrObjValue* list) {
    // Frees every cell, deleted ones included, with its name and value block.
    while (list) {
        KrObjValue* next = list->next;
        krFree(list->value);
        krFree(list->name);
        krFree(list);
        list = next;
    }
}

int krDelObjValueListFormObj(KrObj* obj) {
    // Gives 0 both when the object has no values and after a successful delete, which releases the
    // list through releaseObjValues.
    if (!valuesOf(obj)) {
        return 0;
    }
    return krDeleteObjExtension(obj, krObjectValue);
}

// --- Debug dump -----------------------------------------------------------------------

void appendExtensionDump(std::string& text, const KrObj* obj) {
    char line[128];
    for (const KrObjExtension* cell = obj->extensions; cell; cell = cell->next) {
        switch (cell->id) {
        case krKinemationBody:
        case krKinemationSegment:
        case krKinemationPosition:
        case krRenderBoundingBox:
        case krAuthInfoId:
        case krScriptNode:
            // These kinds print only their data pointer.
            std::snprintf(line, sizeof line, "  %s = %p\n", kindOf(cell->id)->name, cell->data);
            text += line;
            break;
        case krSwitchWhichChild:
            std::snprintf(line, sizeof line, "  krSwitchWhichChild = %d\n",
                          cell->data ? *static_cast<const int32_t*>(cell->data) : 0);
            text += line;
            break;
        case krObjectValue:
            text += "  krObjectValue:\n";
            for (const KrObjValue* value = static_cast<const KrObjValue*>(cell->data); value;
                 value = value->next) {
                // Only string values are printed. Each formatValue call overwrites the shared
                // valueText that earlier queries returned.
                if (value->type != krObjValueString) {
                    text += "    unsupported value type!!!\n";
                    continue;
                }
                text += std::string("    ") + value->name + " : " + formatValue(value) + "\n";
            }
            break;
        case krLODNode:
        case krGEextBillboard:
            // The data word itself, as a number: only its identity matters here.
            std::snprintf(line, sizeof line, "  %s = %d\n", kindOf(cell->id)->name,
                          static_cast<int>(reinterpret_cast<std::uintptr_t>(cell->data)));
            text += line;
            break;
        default:
            text += "  undefined extension type!!!\n";
            break;
        }
    }
}

// --- Authoring record -----------------------------------------------------------

int krSetKrAuthInfoInKrObjExtension(KrObj* obj, unsigned long line, KrUrlHash* entry) {
    static constexpr const char* kName = "krSetKrAuthInfoInKrObjExtension";
    // Registration refuses a second authoring record on the same object, and this one is then
    // freed.
    if (!obj || !entry) {
        krError("%s: Invalid argument.", kName);
        return -1;
    }
    auto* info = static_cast<KrAuthInfo*>(krMalloc(sizeof(KrAuthInfo)));
    if (!info) {
        krError("%s: cannot allocate memory for KrAuthInfo.", kName);
        return -5;
    }
    // The line number is stored in the pointer-sized source field; the getter casts it back.
    info->source = reinterpret_cast<void*>(static_cast<std::uintptr_t>(line));
    info->urlHash = entry;
    if (const int result = krRegisterObjExtension(obj, krAuthInfoId, info); result != 0) {
        krFree(info);
        krError("%s: krRegisterObjExtension() failed.", kName);
        return result;
    }
    return 0;
}

int krGetKrAuthInfoInKrObjExtension(KrObj* obj, unsigned long* line, KrUrlHash** entry) {
    if (!obj || !line || !entry) {
        krError("%s: Invalid argument.", "krGetKrAuthInfoInKrObjExtension");
        return -1;
    }
    const auto* info = static_cast<const KrAuthInfo*>(krGetObjExtension(obj, krAuthInfoId));
    // Without a record both outputs are zeroed and -1 is returned, the same code as a bad
    // argument.
    if (!info) {
        *line = 0;
        *entry = nullptr;
        return -1;
    }
    *line = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(info->source));
    *entry = info->urlHash;
    return 0;
}
