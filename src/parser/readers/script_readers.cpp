/*
 * Reads the VRML Script node for both language versions into a VpScript record and turns it into
 * scene data. For VRML 1.0, krPFtrvScript only pushes the record onto the element stack;
 * krPFsetKrScript later takes each Script in force, has the host evaluate its procedure and
 * attaches it to a scene object as a KrScript extension. For the MovingWorlds version, trvScriptMW
 * builds a KrMwScript from the url, the flags and the interface that krPFsetScript collected, adds
 * it to the world and records it for PROTO mapping. sceneValueOf converts interface values into
 * the form the scene library takes.
 */
#include "readers/script_readers.h"

#include <cassert>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "dispatch.h"
#include "nodes/script.h"
#include "parser_entry.h"
#include "proto_instances.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "readers/shape_reader.h"
#include "scene/names.h"
#include "value_readers.h"
#include "element_stack.h"
#include "host/hooks.h"
#include "keywords.h"
#include "node_list.h"
#include "parser_messages.h"
#include "scene/event_codes.h"
#include "scene/extension.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

// Returns null after a warning when krMalloc fails, which krPFaddKrScriptInKrObjExtension reports
// as -5. The assignment gives the fresh block a null procedure and the inline type before anything
// else touches it.
KrScript* newKrScript() {
    auto* script = static_cast<KrScript*>(krMalloc(sizeof(KrScript)));
    if (script == nullptr) {
        krPFwarning("newKrScript", "cannot allocate memory for KrScript.");
        return nullptr;
    }
    *script = KrScript{nullptr, krScriptInline};
    return script;
}

// The KrScript gets its own krStrdup copy of the procedure, so the parser's VpScript keeps its
// text. On -5 the type stays as newKrScript set it, and the caller frees the shell.
int initKrScript(KrScript* script, const char* procedure, int scriptType) {
    script->procedure = krStrdup(procedure);
    if (script->procedure == nullptr) {
        krPFwarning("initKrScript", "cannot allocate memory for procedure of KrScript.");
        return -5;
    }
    script->scriptType = scriptType;
    return 0;
}

// Converts, evaluates and attaches one Script; the caller pops it on 0.
int applyScript(KrObj* object, const VpScript& script) {
    // The keyword text is converted first; a failure returns before the host sees the procedure,
    // and the Script stays on the stack.
    int type = 0;
    if (int result = krPFstr2ScriptType(script.scriptType, &type); result != 0)
        return result;
    int evaluated = 0;
    // A nonzero result from the host's evaluation stops the Script before it is attached, so an
    // object never carries a script the host rejected.
    if (int result = krScriptEvalStr(krPFgetKrWorld(), type, script.procedure, &evaluated);
        result != 0) {
        krPFwarning("krPFsetKrScript", "krScriptEvalStr( ) failed.");
        return result;
    }
    return krPFaddKrScriptInKrObjExtension(object, script.procedure, type);
}

} // namespace

int krPFsetKrScript(VpNodeList* record) {
    // Without a world or an object there is nowhere to attach, so -1 comes before the stack is
    // read and every Script stays in force.
    if (krPFgetKrWorld() == nullptr || record->obj == nullptr)
        return -1;
    // nodeDataInForce yields the top Script's data until none is in force. A Script is popped only
    // after it is attached, so any failure returns with it still on the stack.
    while (const auto* script = nodeDataInForce<VpScript>(krPEelementScript)) {
        // A null or empty procedure ends the whole loop with 0, not just this entry, so this
        // Script and those beneath it remain in force.
        if (script->procedure == nullptr || script->procedure[0] == '\0') {
            krPFwarning("krPFsetKrScript", "procedure is ignored for non-strings.");
            return 0;
        }
        if (int result = applyScript(record->obj, *script); result != 0)
            return result;
        krPFpopVpElement(krPEelementScript);
    }
    return 0;
}

// Ownership passes to the object only when registration succeeds. Each earlier failure frees what
// was built: the shell alone when initKrScript fails, and the procedure copy plus the shell when
// registration fails.
int krPFaddKrScriptInKrObjExtension(KrObj* object, const char* procedure, int scriptType) {
    assert(object != nullptr && procedure != nullptr);
    KrScript* script = newKrScript();
    if (script == nullptr)
        return -5;
    if (int result = initKrScript(script, procedure, scriptType); result != 0) {
        krFree(script);
        return result;
    }
    if (int result = krRegisterObjExtension(object, krScriptNode, script); result != 0) {
        krFree(script->procedure);
        krFree(script);
        krWarning("%s:krRegisterObjExtension( ) failed.", "krPFaddKrScriptInKrObjExtension");
        return result;
    }
    return 0;
}

// --- VRML 2.0 Script nodes --------------------------------------------------------------

namespace {

// Passed with the record's line and the url hash to krPFsetKrAuthInfoInKrNode for the MovingWorlds
// node.
constexpr int kAuthoringFromArguments = 33;

// krPFsrhScript searches this table and krPFgetFieldInfoScript hands it out. procedure and
// scriptType carry kind 0 as VRML 1.0 fields, and the empty last row ends the table.
constexpr VpFieldInfo kScriptFields[] = {
    {kExposedField, krGEmfString, krGEfieldUrl, "url"},
    {kField, krGEsfBool, krGEfieldDirectOutput, "directOutput"},
    {kField, krGEsfBool, krGEfieldMustEvaluate, "mustEvaluate"},
    {0, krGEsfString, krGEfieldProcedure, "procedure"},
    {0, krGEsfString, krGEfieldScriptType, "scriptType"},
    {0, 0, 0, ""},
};

void* krPFnewScript() {
    VpScript defaults{};
    return newRecord("krPFnewScript", "VpScript", defaults);
}

// Frees every part the record owns before the record itself: the five IS lists, the event and
// field declarations, the url strings and both texts. A null record is ignored.
void krPFdelScript(void* data) {
    auto* script = static_cast<VpScript*>(data);
    if (script == nullptr)
        return;
    for (VpMFIS* list : {&script->eventInIS, &script->eventOutIS, &script->fieldIS,
                         &script->exposedFieldIS, &script->isList})
        krPFclearMFIS(list);
    krPFclearMFEvent(&script->eventIns);
    krPFclearMFEvent(&script->eventOuts);
    krPFclearMFField(&script->fields);
    krPFclearMFField(&script->exposedFields);
    krGFclearMFString(&script->url);
    krFree(script->procedure);
    krFree(script->scriptType);
    krFree(script);
}

// Files a MovingWorlds interface declaration under the list of its kind; any other kind gives -1.
int declare(VpScript* script, VpFieldList* field) {
    switch (field->kind) {
    case kExposedField:
        return krPFaddMFField(&script->exposedFields, field);
    case kField:
        return krPFaddMFField(&script->fields, field);
    case kEventOut:
        return krPFaddMFEvent(&script->eventOuts, field);
    case kEventIn:
        return krPFaddMFEvent(&script->eventIns, field);
    default:
        return -1;
    }
}

// The record takes over the new text and frees the old one, so a field given twice keeps its last
// value without a leak. The value must come from the allocator that krFree matches.
void replaceText(char*& text, void* value) {
    krFree(text);
    text = static_cast<char*>(value);
}

// Stores one parsed field into the record. For texts and the url list the record keeps the
// reader's value, while booleans are read from it as int32_t; a value whose type differs from its
// field's gives -1.
int krPFsetScript(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* script = static_cast<VpScript*>(record->nodeData);
    if (script == nullptr)
        return -1;
    if (field->fieldId == krGEfieldIS) {
        // An IS link goes into isList, which holds all links, and then into the list of its kind.
        // The kind is checked first, so an unknown kind adds nothing.
        VpMFIS* kindList = krPFisListOfKind(script, field->kind);
        if (kindList == nullptr)
            return -1;
        if (int result = krPFaddMFIS(&script->isList, field); result != 0)
            return result;
        return krPFaddMFIS(kindList, field);
    }
    // A declaration is an interface entry whatever its name, even one that
    // names a field of the node's own table.
    if (field->kind >= kExposedField && field->kind <= kEventIn)
        return record->version == krGEversionMovingWorlds ? declare(script, field) : -1;
    switch (field->fieldId) {
    case krGEfieldProcedure:
        if (field->type != krGEsfString)
            return -1;
        replaceText(script->procedure, value);
        return 0;
    case krGEfieldScriptType:
        if (field->type != krGEsfString)
            return -1;
        replaceText(script->scriptType, value);
        return 0;
    // Both flags share one type check and one assignment, which picks its target by field id.
    case krGEfieldDirectOutput:
    case krGEfieldMustEvaluate:
        if (field->type != krGEsfBool)
            return -1;
        (field->fieldId == krGEfieldDirectOutput ? script->directOutput : script->mustEvaluate) =
            *static_cast<int32_t*>(value);
        return 0;
    case krGEfieldUrl:
        if (field->type != krGEmfString)
            return -1;
        // The old list is cleared first; the record then holds the list's contents, which
        // krPFdelScript clears in turn.
        krGFclearMFString(&script->url);
        script->url = *static_cast<KrMFString*>(value);
        return 0;
    default:
        return -1;
    }
}

const VpFieldInfo* krPFgetFieldInfoScript() {
    return kScriptFields;
}

int krPFsrhScript(VpFieldList* field) {
    return krPFsearchFieldInfo(kScriptFields, field);
}

// Only space, tab, carriage return and line feed count; they are skipped before a url's scheme.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The script type a url names: 2 for a ".class" file. A Script without url
// runs nothing this system knows of, so it is an inline script; -1 for a
// url of another kind, after its message.
int getScriptTypeFromUrl(const char* url, unsigned long line) {
    if (url == nullptr) {
        krPFwarning("getScriptTypeFromUrl", "line %lu: url field does not exists in Script node.",
                    line);
        return krScriptInline;
    }
    // An empty first url string is treated like no url and gives the inline type after its own
    // warning.
    if (url[0] == '\0') {
        krPFwarning("getScriptTypeFromUrl", "line %lu: url field is empty in Script node.", line);
        return krScriptInline;
    }
    // Only the last dot counts, and strncmp compares just five characters, so "A.class" and
    // "A.classes" both give Java bytecode. Any other extension draws kMsgNoJavaFile and goes on to
    // the scheme check; for "javascript:a.b()" the dot before b draws that message, then the
    // scheme is reported.
    if (const char* dot = std::strrchr(url, '.')) {
        if (std::strncmp(dot + 1, "class", 5) == 0)
            return krScriptJavaBytecode;
        krPFmessage(__LINE__, __FILE__, 0, kMsgNoJavaFile, line);
    }
    const char* text = url;
    while (isBlank(*text))
        ++text;
    const char* colon = std::strchr(text, ':');
    // A url with neither a class file nor a colon, such as "doit", gets -1 after a warning.
    if (colon == nullptr) {
        krPFwarning("getScriptTypeFromUrl", "line %lu: url field is empty in Script node.", line);
        return -1;
    }
    // The scheme runs from the first non-blank character to the first colon, so "  javascript:f()"
    // gives "javascript". Every scheme that reaches here is reported as unsupported.
    const std::string scheme(text, colon);
    krPFmessage(__LINE__, __FILE__, 0, kMsgUnsupportedUrlScheme, line, scheme.c_str());
    return -1;
}

// Unregisters and deletes a Script that cannot join the world.
int dropScript(KrMwScript* node, int result) {
    krGFunregisterNodeName(&node->head);
    krGFdeleteKrMwScript(node);
    return result;
}

// Fields go in first, the exposed ones before the rest, with values converted by sceneValueOf;
// eventIns follow, then eventOuts. The first failure stops and leaves earlier entries on the node
// for the caller to drop, and each holder lives only until its krGFaddScriptField call returns.
int declareInterface(KrMwScript* node, VpScript& script) {
    for (const VpMFField* list : {&script.exposedFields, &script.fields}) {
        for (int i = 0; i < list->count; ++i) {
            const VpSFField& entry = list->fields[i];
            SceneValueHolder holder;
            void* value = sceneValueOf(entry.type, entry.value, holder);
            if (int result = krGFaddScriptField(node, entry.name, entry.type, value); result != 0)
                return result;
        }
    }
    for (int i = 0; i < script.eventIns.count; ++i) {
        const VpSFEvent& entry = script.eventIns.events[i];
        if (int result = krGFaddScriptEventIn(node, entry.name, entry.type); result != 0)
            return result;
    }
    for (int i = 0; i < script.eventOuts.count; ++i) {
        const VpSFEvent& entry = script.eventOuts.events[i];
        if (int result = krGFaddScriptEventOut(node, entry.name, entry.type); result != 0)
            return result;
    }
    return 0;
}

int trvScriptMW(VpNodeList* record) {
    KrWorld* world = krPFgetKrWorld();
    if (world == nullptr)
        return -1;
    // A USE with a DEF record builds a new scene node from the DEF's data; a USE without one is
    // read as its own record.
    const bool isUse = record->kind == krPEnodeUSE && record->defRecord != nullptr;
    const VpNodeList* source = isUse ? record->defRecord : record;
    auto* script = static_cast<VpScript*>(source->nodeData);
    if (script == nullptr)
        return -1;
    // The mark records sharing: kUseMark for a USE, kDefMark for a DEF that a later USE refers to,
    // kUnshared otherwise.
    const int mark = isUse ? kUseMark : (record->lastUse != nullptr ? kDefMark : kUnshared);
    // Only the first url entry is used. An empty list gives null, which getScriptTypeFromUrl turns
    // into the inline type.
    const char* url = script->url.count > 0 ? script->url.array[0] : nullptr;
    const int type = getScriptTypeFromUrl(url, record->line);
    if (type < 0)
        return -1;
    KrMwScript* node = krGFnewKrMwScript(url, type, script->mustEvaluate, script->directOutput);
    if (node == nullptr)
        return -5;
    // A url is loaded into urlEntry at once; a Script without a url loads nothing.
    if (url != nullptr)
        node->urlEntry = krPFwwwLoadFile(url);
    krPFsetKrAuthInfoInKrNode(&node->head, kAuthoringFromArguments, record->line,
                              krPFgetKrUrlHash());
    node->head.carriedWord = mark;
    // The DEF name comes from the source, so a USE copy carries the name of the node it repeats,
    // kept in comment[1].
    if (source->defName != nullptr) {
        node->head.comment[1] = krStrdup(source->defName);
        if (node->head.comment[1] == nullptr) {
            krPFwarning("trvScriptMW", "cannot allocate memory for DEF name.");
            return dropScript(node, -5);
        }
    }
    // A -1 from name registration is let through and building goes on. Any other failure deletes
    // the node without unregistering it.
    if (int result = krGFregisterNodeName(&node->head); result != 0 && result != -1) {
        krGFdeleteKrMwScript(node);
        return result;
    }
    if (int result = declareInterface(node, *script); result != 0)
        return dropScript(node, result);
    if (int result = krGFaddScript(world, node); result != 0)
        return dropScript(node, result);
    // mwNode is set only after the world has accepted the node, so it never points at a deleted
    // one. A mapping failure after this returns its error, but the node stays in the world and on
    // the record.
    record->mwNode = &node->head;
    if (int result = krPFaddMappingForProto(&node->head, record); result != 0) {
        krPFwarning("trvScriptMW", "krPFaddMappingForProto( ) failed.");
        return result;
    }
    return 0;
}

// Dispatches by version; any version other than MovingWorlds and VRML 1.0 gets -1.
int krPFtrvScript(VpNodeList* record) {
    assert(record != nullptr);
    if (record->version == krGEversionMovingWorlds) {
        int result = trvScriptMW(record);
        // The subtree is skipped only on success, once the MovingWorlds Script has been fully
        // built.
        if (result == 0)
            skipRecordSubtree(record);
        return result;
    }
    if (record->version == krGEversionVRML10) {
        // A VRML 1.0 Script builds nothing yet: it joins the element stack, where krPFsetKrScript
        // finds it, and traversal resumes at the next record.
        int result = krPFaddVpElement(krPEelementScript, record);
        if (result == 0)
            record->nextAfterSubtree = record->next;
        return result;
    }
    return -1;
}

} // namespace

void* sceneValueOf(int type, void* parserValue, SceneValueHolder& holder) {
    // For SFNode, the first node of the list is taken, a USE is followed to its DEF, and a Shape
    // is replaced by the first record of its geometry. The result is that record's object head
    // when it has an object, else its mwNode. For a USE of a DEF Shape whose geometry is a Sphere,
    // the value is the Sphere record's object or scene node, and an empty list leaves holder.node
    // null.
    switch (type) {
    case krGEsfNode: {
        const auto* value = static_cast<const VpSFNode*>(parserValue);
        const VpNodeList* first = value != nullptr && value->count > 0 ? value->first : nullptr;
        if (first != nullptr && first->kind == krPEnodeUSE && first->defRecord != nullptr)
            first = first->defRecord;
        if (first != nullptr && first->type == krGEShape && first->nodeData != nullptr)
            first = static_cast<const VpShape*>(first->nodeData)->geometry.first;
        if (first != nullptr)
            holder.node = first->obj != nullptr ? static_cast<void*>(&first->obj->head)
                                                : static_cast<void*>(first->mwNode);
        return holder.node;
    }
    case krGEmfNode:
        // An MFNode value is always passed as the holder's empty list, whatever the parser read.
        return &holder.emptyNodes;
    case krGEsfEnum:
        if (parserValue == nullptr)
            return nullptr;
        // The enum keyword is registered as a global word, and the address of the holder's pointer
        // is passed; a failed registration gives null.
        holder.enumWord = krGFregisterGlobalWord(static_cast<const char*>(parserValue));
        return holder.enumWord != nullptr ? &holder.enumWord : nullptr;
    default:
        // Types from SFBool to SFMatrix pass the parser's own value through; anything outside that
        // range gives null.
        return type >= krGEsfBool && type <= krGEsfMatrix ? parserValue : nullptr;
    }
}

// The three slots after the traversal stay null, since a Script builds no leaf object.
const VpNodeReader krPFScriptReader = {krPFnewScript, krPFdelScript, krPFsetScript,
                                       krPFsrhScript, krPFtrvScript, nullptr,
                                       nullptr,       nullptr,       krPFgetFieldInfoScript};
