/*
 * Reads Inline and WWWInline nodes into records and later loads the file each one names.
 * krPFnewWWWInline makes a record with the version's default box size and the current serial
 * number, krPFsetWWWInline fills it, and krPFtrvWWWInline builds the object that carries the URL
 * and box. krPFcreateVpNodeListWWWInline queues a copy of the record that takes the node data
 * over. krPFparserWWWInline then reads each queued file under its own id range and its own
 * DEF-name table. The serial counter and the queue's head and tail are shared through
 * parserState().inlines.
 */
#include "inline_nodes.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "node_list.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "read_state.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "readers/transform_readers.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "traversal.h"

namespace {

// Field table that krPFsrhWWWInline searches. The VRML 1.0 "name" field lands in the same url
// member as "url", so whichever of the two comes last wins.
constexpr VpFieldInfo kInlineFields[] = {
    {kExposedField, krGEmfString, krGEfieldUrl, "url"},
    {kField, krGEsfVec3f, krGEfieldBboxCenter, "bboxCenter"},
    {kField, krGEsfVec3f, krGEfieldBboxSize, "bboxSize"},
    {kFieldVrml10, krGEmfString, krGEfieldName, "name"},
    {0, 0, 0, ""},
};

// A VRML 1.0 WWWInline has no box unless it names one; a VRML 2.0 Inline
// says "none" with a negative size.
KrSFVec3f defaultBoxSize() {
    // The version comes from the node list being read when the record is made; with none current,
    // the VRML 2.0 size of -1 applies.
    const VpNodeList* reading = krPFgetCurrVpNodeList();
    if (reading != nullptr && reading->version == krGEversionVRML10)
        return {0, 0, 0};
    return {-1, -1, -1};
}

// The Inline's object carries its URL and box. The DEF-name table of the
// inline file is made when that file is read (krPFparserWWWInline): nothing
// is named in it before, and the names the main file gives after the Inline
// stay in the main file's table, where its ROUTEs and USEs look them up.
int setKrWWWInline(VpNodeList* record, const VpWWWInline& fields) {
    KrWWWInline link;
    krGFinitKrWWWInline(&link);
    // Only the first URL is used. An empty list or a null first entry leaves the link without a
    // name, and the box is still stored.
    if (fields.url.count >= 1 && fields.url.array != nullptr && fields.url.array[0] != nullptr)
        if (int result = krGFsetNameKrWWWInline(&link, fields.url.array[0], krPFgetKrUrlHash());
            result != 0)
            return result;
    link.bboxSize = fields.bboxSize;
    link.bboxCenter = fields.bboxCenter;
    // The link's name is freed here only when storing it on the extension fails.
    if (int result = krGFsetKrWWWInlineInKrObjExtension(record->obj, &link); result != 0) {
        krGFclearKrWWWInline(&link);
        return result;
    }
    return 0;
}

// The inline file's names go into a table of its own, kept on the Inline's
// extension; the enclosing table is current again after the reading.
int readInlineFile(VpWWWInline& fields, KrObj* object) {
    KrWWWInline* link = nullptr;
    if (int result = krGFgetKrWWWInlineInKrObjExtension(object, &link); result != 0)
        return result;
    // A table already kept on the extension is reused, so reading the same object again adds to
    // that table rather than starting an empty one.
    if (link->nameTable != nullptr) {
        krGFpushNameTable(link->nameTable);
    } else if (int result = krGFpushNodeNameTable(); result != 0) {
        krPFwarning("setKrWWWInline", "krGFpushNodeNameTable( ) failed.");
        return result;
    } else {
        link->nameTable = krGFgetCurrentNodeNameTable();
    }
    // The file is read with the inline's table current. The pop below runs whatever the result, so
    // the main file's table is never left buried.
    const int result = krPFinKrObjVRML(fields.urlEntry, object);
    krGFpopNodeNameTable();
    return result;
}

// Objects of the inline file numbered n take the ids of their own range, so
// that they never meet the main file's (-10000 to -1) or another inline's.
int pushIdCounter(int32_t serial) {
    KrId first = krGetInvalidId();
    KrId last = krGetInvalidId();
    if (serial >= 1) {
        // Example: serial 1 gives -20000 to -10001, and serial 2 gives -30000 to -20001. A serial
        // below 1 passes invalid ids as both bounds.
        first = (serial + 1) * -10000;
        last = first + 9999;
    }
    if (int result = krPushIdCounter(first, last, 0); result != 0) {
        krPFwarning("pushIdCounter", "krPushIdCounter( ) failed.");
        return result;
    }
    // Setting the serial to -1 stops krPFnewWWWInline from counting on, so records made after this
    // load carry -1.
    parserState().inlines.serial = -1;
    return 0;
}

} // namespace

// --- Slots -----------------------------------------------------------------------

void* krPFnewWWWInline() {
    auto* record = allocRecord<VpWWWInline>("krPFnewWWWInline", "VpWWWInline");
    if (record == nullptr)
        return nullptr;
    // The serial is stored before it is incremented. After krPFclrWWWInline the first record gets
    // 1 and the next gets 2.
    int& serial = parserState().inlines.serial;
    *record = VpWWWInline{KrMFString{0, nullptr}, {0, 0, 0}, defaultBoxSize(), serial, nullptr, {}};
    // The serial counter stays below 1 once an inline file was loaded.
    if (serial >= 1)
        ++serial;
    linkIsList(&record->isList);
    return record;
}

void krPFdelWWWInline(void* data) {
    auto* record = static_cast<VpWWWInline*>(data);
    if (record == nullptr)
        return;
    krGFclearMFString(&record->url);
    krPFclearMFIS(&record->isList);
    krFree(record);
}

int krPFsetWWWInline(VpNodeList* record, VpFieldList* field, void* value) {
    auto* fields = static_cast<VpWWWInline*>(record->nodeData);
    if (fields == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldUrl:
    case krGEfieldName: {
        auto* list = static_cast<KrMFString*>(value);
        krGFclearMFString(&fields->url);
        // The list is moved, not copied. The caller's value is emptied below so that it is not
        // freed twice, and an earlier url list is freed first, so a repeated field replaces rather
        // than appends.
        fields->url = *list;
        *list = KrMFString{0, nullptr};
        return 0;
    }
    case krGEfieldBboxCenter:
        fields->bboxCenter = *static_cast<const KrSFVec3f*>(value);
        return 0;
    case krGEfieldBboxSize:
        fields->bboxSize = *static_cast<const KrSFVec3f*>(value);
        return 0;
    case krGEfieldIS:
        return krPFaddMFIS(&fields->isList, field);
    default:
        return -1;
    }
}

int krPFsrhWWWInline(VpFieldList* field) {
    return krPFsearchFieldInfo(kInlineFields, field);
}

int krPFtrvWWWInline(VpNodeList* record) {
    const auto* fields = static_cast<const VpWWWInline*>(record->nodeData);
    if (fields == nullptr) {
        krPFwarning("krPFtrvWWWInline", "Inline has no data.");
        return -1;
    }
    // The object exists before the link is stored on it. If either later step fails, the object is
    // deleted again, so the record never keeps a half-built object.
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    if (int result = setKrWWWInline(record, *fields); result != 0) {
        krPFdelKrObjForVpNodeList("krPFtrvWWWInline", record);
        return result;
    }
    if (int result = krPFtrvRestMW(record); result != 0) {
        krPFdelKrObjForVpNodeList("krPFtrvWWWInline", record);
        return result;
    }
    skipOwnSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoWWWInline() {
    return kInlineFields;
}

// Reader table of this node type; slots the Inline does not use are null.
const VpNodeReader krPFWWWInlineReader = {
    krPFnewWWWInline, krPFdelWWWInline, krPFsetWWWInline,
    krPFsrhWWWInline, krPFtrvWWWInline, nullptr,
    nullptr,          nullptr,          krPFgetFieldInfoWWWInline};

// --- Queue of inline files -----------------------------------------------------------

void krPFclrWWWInline() {
    parserState().inlines = InlineQueue{};
}

int krPFcreateVpNodeListWWWInline(VpNodeList* record) {
    if (record == nullptr)
        return -1;
    VpNodeList* queued = nullptr;
    if (int result = krPFallocVpNodeList(&queued); result != 0)
        return result;
    // The fresh node is cleared before the copy. If the copy fails, only that node is freed and
    // the record stays as it was.
    krPFclearVpNodeList(queued);
    if (int result = krPFcpyVpNodeList(queued, record); result != 0) {
        krFree(queued);
        return result;
    }
    // The node data moves to the queued copy, so deleting the original record cannot free what the
    // queue still uses.
    queued->nodeData = record->nodeData;
    record->nodeData = nullptr;
    // The copy's links are reset so that it joins the queue alone and does not carry the
    // original's neighbours.
    queued->next = queued->prev = nullptr;
    InlineQueue& queue = parserState().inlines;
    krPFjointVpNodeList(&queue.head, &queue.tail, queued);
    return 0;
}

VpNodeList* krPFgetHeadVpNodeListWWWInline() {
    return parserState().inlines.head;
}

VpNodeList* krPFgetTailVpNodeListWWWInline() {
    return parserState().inlines.tail;
}

void krPFclrVpNodeListWWWInline() {
    InlineQueue& queue = parserState().inlines;
    queue.head = queue.tail = nullptr;
}

void krPFdeleteVpNodeListWWWInline(VpNodeList* tail) {
    if (tail != nullptr)
        krPFdelVpNodeListFromTail(tail);
}

int krPFparserWWWInline(VpNodeList* record) {
    auto* fields = record != nullptr ? static_cast<VpWWWInline*>(record->nodeData) : nullptr;
    const char* localFile = fields != nullptr && fields->urlEntry != nullptr
                                ? krGetLocalFileWithoutLoading(fields->urlEntry)
                                : nullptr;
    // A missing local file only warns and returns 0, so the caller can go on with the next queued
    // record; the record's object is kept.
    if (localFile == nullptr || localFile[0] == '\0') {
        krPFwarning("krPFparserWWWInline", "no local_filename in UrlHash.");
        return 0;
    }
    if (int result = pushIdCounter(fields->serial); result != 0) {
        krPFdelKrObjForVpNodeList("krPFparserWWWInline", record);
        return result;
    }
    // A record without an object gives -1, but the id counter pushed above is still popped first.
    const int result = record->obj != nullptr ? readInlineFile(*fields, record->obj) : -1;
    // The pop comes before the reading's result is checked, so every push is matched on every
    // path.
    if (krPopIdCounter() != 0) {
        krPFwarning("krPFparserWWWInline", "krPopIdCounter( ) failed.");
        krPFdelKrObjForVpNodeList("krPFparserWWWInline", record);
        return -1;
    }
    if (result != 0) {
        krPFwarning("krPFparserWWWInline", "krPFinKrObjVRML( ) failed.");
        krPFdelKrObjForVpNodeList("krPFparserWWWInline", record);
        return result;
    }
    krPFsetBoundingCube(record);
    // Clearing urlEntry means a second call for the same record finds no file and returns 0 with a
    // warning.
    fields->urlEntry = nullptr;
    return 0;
}
