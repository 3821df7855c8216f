// Stand-ins for parser modules that are not built yet. Each one moves out of
// here when its module lands; keep them small.
#include <string>

#include "bindable_readers.h"
#include "declarations.h"
#include "dispatch.h"
#include "element_stack.h"
#include "info_readers.h"
#include "inline_nodes.h"
#include "lexer.h"
#include "node_list.h"
#include "proto_instances.h"
#include "route_statements.h"
#include "statements.h"
#include "traversal.h"
#include "value_readers.h"
#include "writer_notices.h"

#include "base/field_types.h"
#include "base/memory.h"

// --- Field-value readers ----------------------------------------------------

void krPFclrVpFieldList(VpFieldList* field) {
    *field = VpFieldList{0, krGEfieldEmptyName, 0, nullptr, nullptr, 0};
}

void krPFinitVpFieldList(VpFieldList* field, char* nameBuffer) {
    krPFclrVpFieldList(field);
    field->name = nameBuffer;
    if (nameBuffer != nullptr)
        nameBuffer[0] = '\0';
}

namespace {

// Stand-in reader: consumes one value by its shape (a bracketed list, a
// parenthesised mask, or `width` single tokens) and hands the text of its
// first token to the set slot, unless the value is to be dropped.
int readPlaceholder(VpNodeList* record, VpFieldList* field, int width) {
    std::string first;
    int depth = 0;
    for (int taken = 0; taken < width || depth > 0;) {
        const char* text = nullptr;
        unsigned int length = 0;
        int code = krPFyyFread(&text, &length, nullptr);
        if (code == krPElexEOF || code == krPElexNULL)
            return -1;
        std::string token(text, length);
        if (code == krPElexDQC) {
            char* string = nullptr;
            if (int result = krPFreadSTR(&string); result != 0)
                return result;
            token = string;
            krFree(string);
        }
        if (first.empty())
            first = token;
        if (code == krPElexOB2 || code == krPElexOB3)
            ++depth;
        else if (code == krPElexCB2 || code == krPElexCB3)
            --depth;
        else if (code != krPElexCMA && depth == 0)
            ++taken;
        if (depth == 0 && (code == krPElexCB2 || code == krPElexCB3))
            break;
    }
    if (field->fieldId == krGEfieldFields)
        return 0;
    return krPFsetNode(record, field, first.data());
}

// Reads one node (SFNode mode or MFNode mode) owned by `owner`.
int readOwnedNode(VpNodeList* owner, int mode, VpSFNode* value) {
    VpNodeList* before = krPFgetTailVpNodeList();
    int result = krPFreadNode(mode);
    krPFsetCurrVpNodeList(owner);
    if (result != 0)
        return result;
    VpNodeList* first = before != nullptr ? before->next : krPFgetHeadVpNodeList();
    if (first == nullptr)
        return 0;
    first->parent = owner;
    owner->lastOfSubtree = krPFgetTailVpNodeList();
    value->first = first;
    for (VpNodeList* record = first; record != nullptr; record = record->next)
        ++value->count;
    return 0;
}

int nextTokenIs(int wanted) {
    const char* text = nullptr;
    unsigned int length = 0;
    int code = krPFyyFread(&text, &length, nullptr);
    if (code == wanted)
        return 1;
    if (code == krPElexEOF || code == krPElexNULL)
        return -1;
    krPFyyUnput(text, length);
    return 0;
}

} // namespace

#define KR_PLACEHOLDER_READER(name, width)                                                         \
    int name(VpNodeList* record, VpFieldList* field) {                                             \
        return readPlaceholder(record, field, width);                                              \
    }

KR_PLACEHOLDER_READER(krPFreadSFBool, 1)
KR_PLACEHOLDER_READER(krPFreadMFBool, 1)
KR_PLACEHOLDER_READER(krPFreadSFColor, 3)
KR_PLACEHOLDER_READER(krPFreadMFColor, 3)
KR_PLACEHOLDER_READER(krPFreadSFFloat, 1)
KR_PLACEHOLDER_READER(krPFreadMFFloat, 1)
KR_PLACEHOLDER_READER(krPFreadSFInt32, 1)
KR_PLACEHOLDER_READER(krPFreadMFInt32, 1)
KR_PLACEHOLDER_READER(krPFreadSFRotation, 4)
KR_PLACEHOLDER_READER(krPFreadMFRotation, 4)
KR_PLACEHOLDER_READER(krPFreadSFString, 1)
KR_PLACEHOLDER_READER(krPFreadMFString, 1)
KR_PLACEHOLDER_READER(krPFreadSFTime, 1)
KR_PLACEHOLDER_READER(krPFreadMFTime, 1)
KR_PLACEHOLDER_READER(krPFreadSFVec2f, 2)
KR_PLACEHOLDER_READER(krPFreadMFVec2f, 2)
KR_PLACEHOLDER_READER(krPFreadSFVec3f, 3)
KR_PLACEHOLDER_READER(krPFreadMFVec3f, 3)
KR_PLACEHOLDER_READER(krPFreadSFImage, 3)
KR_PLACEHOLDER_READER(krPFreadSFEnum, 1)
KR_PLACEHOLDER_READER(krPFreadSFMatrix, 16)
KR_PLACEHOLDER_READER(krPFreadSFBitMask, 1)

int krPFreadSFNode(VpNodeList* record, VpFieldList* field) {
    VpSFNode value{0, nullptr, 0};
    int isNull = nextTokenIs(krPElexNUL);
    if (isNull < 0)
        return -1;
    if (!isNull)
        if (int result = readOwnedNode(record, krPEreadSFNode, &value); result != 0)
            return result;
    return field->fieldId == krGEfieldFields ? 0 : krPFsetNode(record, field, &value);
}

// Hands each element to the set slot as a list of one.
int krPFreadMFNode(VpNodeList* record, VpFieldList* field) {
    int bracketed = nextTokenIs(krPElexOB2);
    if (bracketed < 0)
        return -1;
    for (;;) {
        if (bracketed) {
            int closed = nextTokenIs(krPElexCB2);
            if (closed != 0)
                return closed < 0 ? -1 : 0;
        }
        VpSFNode element{0, nullptr, 0};
        if (int result = readOwnedNode(record, krPEreadMFNode, &element); result != 0)
            return result;
        if (element.count > 0 && field->fieldId != krGEfieldFields) {
            VpMFNode list{1, &element};
            if (int result = krPFsetNode(record, field, &list); result != 0)
                return result;
        }
        if (!bracketed)
            return 0;
    }
}

// --- Interface records and IS links -----------------------------------------

void krPFinitMFIS(VpMFIS* list) {
    *list = VpMFIS{0, nullptr};
}

void krPFclearMFIS(VpMFIS* list) {
    *list = VpMFIS{0, nullptr};
}

int krPFaddMFIS(VpMFIS*, VpFieldList*) {
    return 0;
}

// --- ROUTE statements: reads "a.b TO c.d" and makes no record ----------------

namespace {
int routeLookupFlag = 0;
}

int krPFreadRoute(unsigned long) {
    const char* text = nullptr;
    unsigned int length = 0;
    if (krPFreadCHR(&text, &length, nullptr) != 0 || krPFreadCHRSelect(krPElexTOX) != 0)
        return -1;
    return krPFreadCHR(&text, &length, nullptr);
}

void krPFsetRouteBool(int flag) {
    routeLookupFlag = flag;
}

int krPFgetRouteBool() {
    return routeLookupFlag;
}

// --- What the writer is told (use list, main folder, Live3D) ----------------

void krPFdumpInitUseList() {}

int krPFdumpAddUseList(const char*, int) {
    return 0;
}

int krPF1to2dumpSetMainDir() {
    return 0;
}

void krPF1to2dumpSetLive3D(int) {}

// --- VRML 1.0 element stack: counts levels, holds nothing ---------------------

namespace {
int elementLevels = 0;
}

int krPFaddStackVpElement(int) {
    ++elementLevels;
    return 0;
}

int krPFpopStackVpElement() {
    if (elementLevels > 0)
        --elementLevels;
    return 0;
}

// --- Traversal: the rule for a type without trv slot for every record ---------

namespace {
KrWorld* parserWorld = nullptr;
KrWorld* mainWorld = nullptr;
} // namespace

int krPFtrvNode(VpNodeList* record) {
    const VpNodeReader* row = krPFnodeReader(record->type);
    if (record->kind != krPEnodeUSE && row != nullptr && row->traverse != nullptr)
        return row->traverse(record);
    record->nextAfterSubtree = record->next;
    return 0;
}

void krPFsetKrWorld(KrWorld* world) {
    parserWorld = world;
}

KrWorld* krPFgetKrWorld() {
    return parserWorld;
}

void krPFsetMainKrWorld(KrWorld* world) {
    mainWorld = world;
}

KrWorld* krPFgetMainKrWorld() {
    return mainWorld;
}

void krPFclrKrWorld() {
    parserWorld = nullptr;
}

int krPFsetKrAuthInfoInKrNode(KrNode*, int, unsigned long, KrUrlHash*) {
    return 0;
}

// --- Inline nodes: nothing is ever queued --------------------------------------

void krPFclrWWWInline() {}

VpNodeList* krPFgetHeadVpNodeListWWWInline() {
    return nullptr;
}

VpNodeList* krPFgetTailVpNodeListWWWInline() {
    return nullptr;
}

void krPFclrVpNodeListWWWInline() {}

void krPFdeleteVpNodeListWWWInline(VpNodeList* tail) {
    krPFdelVpNodeListFromTail(tail);
}

int krPFparserWWWInline(VpNodeList*) {
    return 0;
}

// --- Info nodes: the Kinemation switch is never thrown ------------------------

void krPFclrKinInfo() {}

char* krPFgetKinFile() {
    return nullptr;
}

// --- Background and NavigationInfo defaults -----------------------------------

int krPFsetDefaultBackground(KrWorld*) {
    return 0;
}

int krPFsetDefaultNavigationInfo(KrWorld*) {
    return 0;
}

// --- PROTO instances: no instance is ever traversed ---------------------------

int krPFaddMappingForProto(KrNode*, VpNodeList*) {
    return 0;
}
