/*
 * Reads ROUTE statements into records and later turns each record into a route between two named
 * nodes. krPFreadRoute parses "source.event TO destination.event" into the shared read state,
 * creates the record and then clears that state. krPFnewRoute, listed in krPFROUTEReader, copies
 * the four names out of the read state while the state is still filled. At traversal, krPFtrvRoute
 * looks both DEF names up and asks krPFmatchEventDataType whether the two events carry the same
 * data type. If they do, it adds a copy of the route to the source node.
 */
#include "route_statements.h"

#include <cassert>
#include <string>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "dispatch.h"
#include "host/authoring.h"
#include "lexer.h"
#include "node_list.h"
#include "nodes/node_head.h"
#include "nodes/proto.h"
#include "nodes/routes.h"
#include "nodes/script.h"
#include "parser_messages.h"
#include "read_state.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/names.h"
#include "statements.h"

namespace {

// "node.event" as one word; a quoted node name is followed by ".event".
int readEnd(std::string& node, std::string& event) {
    // Tokens other than a word or a quote are passed over, and the end of input gives -1. For the
    // word "Timer.fraction_changed", the split at the first dot gives node "Timer" and event
    // "fraction_changed". A word without a dot gives an empty event.
    for (;;) {
        const char* text = nullptr;
        unsigned int length = 0;
        const int code = krPFyyFread(&text, &length, nullptr);
        if (code == krPElexEOF || code == krPElexNULL)
            return -1;
        if (code == krPElexDQC) {
            char* quoted = nullptr;
            if (krPFreadSTR(&quoted) != 0) {
                krFree(quoted);
                return -1;
            }
            node = quoted;
            krFree(quoted);
            // After a quoted node name, the next word is taken as ".event" and its first character
            // is dropped, so ".isActive" gives "isActive".
            if (krPFreadCHR(&text, &length, nullptr) != 0)
                return -1;
            const std::string word(text, length);
            event = word.empty() ? std::string() : word.substr(1);
            return 0;
        }
        if (code != krPElexCHR)
            continue;
        const std::string word(text, length);
        const std::size_t dot = word.find('.');
        node = word.substr(0, dot);
        event = dot == std::string::npos ? std::string() : word.substr(dot + 1);
        return 0;
    }
}

char* ownCopy(const std::string& text) {
    // Null when krMalloc fails, so callers must check each copy.
    char* copy = static_cast<char*>(krMalloc(text.size() + 1));
    if (copy != nullptr)
        text.copy(copy, text.size()), copy[text.size()] = '\0';
    return copy;
}

void* krPFnewRoute() {
    auto* route = allocRecord<VpRoute>("krPFnewRoute", "VpRoute");
    if (route == nullptr)
        return nullptr;
    // The names are the ones krPFreadRoute leaves in the read state before it creates the record.
    const RouteText& text = readState().route;
    *route = VpRoute{ownCopy(text.srcNode), ownCopy(text.srcEvent), ownCopy(text.dstNode),
                     ownCopy(text.dstEvent), text.line};
    // If any of the four copies failed, all of them are freed along with the record, so a record
    // never holds only some of its names.
    if (route->srcNode == nullptr || route->srcEvent == nullptr || route->dstNode == nullptr ||
        route->dstEvent == nullptr) {
        krPFwarning("initRoute", "fail to allocate memory.");
        krFree(route->srcNode);
        krFree(route->srcEvent);
        krFree(route->dstNode);
        krFree(route->dstEvent);
        krFree(route);
        return nullptr;
    }
    return route;
}

void krPFdelRoute(void* data) {
    auto* route = static_cast<VpRoute*>(data);
    if (route == nullptr)
        return;
    krFree(route->srcNode);
    krFree(route->srcEvent);
    krFree(route->dstNode);
    krFree(route->dstEvent);
    krFree(route);
}

KrNode* lookUpEnd(const char* name, unsigned long line) {
    // An unknown name is reported with the ROUTE's own line and gives null.
    KrNode* node = krGFlookupNodeName(name);
    if (node == nullptr)
        krPFmessage(__LINE__, __FILE__, 0, kMsgRouteUnknownDefName, line, name);
    return node;
}

int krPFtrvRoute(VpNodeList* record) {
    assert(record != nullptr);
    const auto* data = static_cast<const VpRoute*>(record->nodeData);
    if (data == nullptr)
        return -1;
    KrNode* source = lookUpEnd(data->srcNode, data->line);
    if (source == nullptr)
        return -1;
    KrNode* destination = lookUpEnd(data->dstNode, data->line);
    if (destination == nullptr)
        return -1;
    int srcKind = 0;
    int dstKind = 0;
    // A result of 0 means that either event is unknown or that the two data types differ.
    const int type = krPFmatchEventDataType(source, data->srcEvent, destination, data->dstEvent,
                                            &srcKind, &dstKind);
    if (type == 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgRouteTypeMismatch, data->line);
        return -1;
    }
    KrRoute route{};
    // Event names are passed only for user-defined fields of a Script or PROTO instance. A
    // built-in event is named by its field kind alone.
    int result = krGFinitKrRoute(
        &route, srcKind == krGEfieldUserDefined ? data->srcEvent : nullptr, srcKind, destination,
        dstKind == krGEfieldUserDefined ? data->dstEvent : nullptr, dstKind, type);
    if (result != 0)
        return result;
    // The route is copied into the source's list, so the local route is cleared afterwards
    // whatever the result.
    result = krGFcopyAndAddRoute(&source->routes, &route);
    krAFaddKrNodeToRouteList(source);
    krGFclearKrRoute(&route);
    if (result != 0)
        return result;
    skipRecordSubtree(record);
    return 0;
}

// The first row of the table named `name` that is an exposedField, an
// eventOut or an eventIn; its data type, or 0.
int typeInTable(const VpFieldInfo* table, const std::string& name) {
    if (table == nullptr)
        return 0;
    // The table ends at a row whose type is 0 or whose name is empty. Rows of plain fields never
    // match.
    for (const VpFieldInfo* row = table; row->type != 0 && row->name[0] != '\0'; ++row) {
        const bool event =
            row->kind == kExposedField || row->kind == kEventOut || row->kind == kEventIn;
        if (event && name == row->name)
            return row->type;
    }
    return 0;
}

} // namespace

int krPFreadRoute(unsigned long line) {
    RouteText& text = readState().route;
    // The text is reset first so that names left by an earlier, failed ROUTE never reach this
    // record.
    text = RouteText{};
    text.line = line;
    if (readEnd(text.srcNode, text.srcEvent) != 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgRouteWithoutSource, line);
        return -1;
    }
    // Tokens before TO are passed over; only the end of input makes this fail.
    if (krPFreadCHRSelect(krPElexTOX) != 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgRouteWithoutTo, line);
        return -1;
    }
    if (readEnd(text.dstNode, text.dstEvent) != 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgRouteWithoutDestination, line);
        return -1;
    }
    char* noName = nullptr;
    char* noProto = nullptr;
    // The record gets no DEF or PROTO name, because its names come from the read state.
    const int result =
        krPFnewVpNodeList(krGERouteStatement, krPEnodeROUTE, &noName, &noProto, line);
    // A ROUTE has no body: the record being read goes back to what it was.
    if (result == 0)
        krPFdecIndent();
    text = RouteText{};
    return result;
}

void krPFsetRouteBool(int flag) {
    // readFieldRest sets the flag only while it searches a field that IS follows.
    parserState().routeLookupFlag = flag;
}

int krPFgetRouteBool() {
    return parserState().routeLookupFlag;
}

int krPFsearchEventType(KrNode* node, const char* eventName, int* fieldKind, int* dataType) {
    assert(node != nullptr && eventName != nullptr && fieldKind != nullptr && dataType != nullptr);
    *fieldKind = 0;
    *dataType = 0;
    // A Script or PROTO instance declares its own events. A name missing there still returns 0,
    // leaving kind and type at 0, which krPFmatchEventDataType treats as no match.
    if (node->vrmlType == krGEScript || node->vrmlType == krGEPROTO) {
        KrMwScriptField* entry = nullptr;
        if (node->vrmlType == krGEScript)
            entry =
                krGFlookupScriptFieldOrEventInOut(reinterpret_cast<KrMwScript*>(node), eventName);
        else if (KrProtoField* protoEntry = krGFlookupProtoInstanceFieldOrEventInOut(
                     reinterpret_cast<KrProtoInstance*>(node), eventName))
            entry = &protoEntry->field;
        if (entry != nullptr) {
            *fieldKind = krGEfieldUserDefined;
            *dataType = entry->dataType;
        }
        return 0;
    }
    // The base name is written into a buffer one byte longer than the event name and then cut at
    // its terminator.
    std::string baseName(std::char_traits<char>::length(eventName) + 1, '\0');
    const int kind = krGFfieldName2VRMLFieldKind(node->vrmlType, eventName, baseName.data());
    baseName.resize(std::char_traits<char>::length(baseName.c_str()));
    if (kind == 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgNoEventInTable, eventName);
        return -1;
    }
    const VpFieldInfo* table = krPFgetFieldInfo(node->vrmlType, 0);
    int type = typeInTable(table, eventName);
    // When the table lists the event only under its base name, this second lookup finds it.
    if (type == 0)
        type = typeInTable(table, baseName);
    if (type == 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgNoTypeInTable, eventName);
        return -1;
    }
    *fieldKind = kind;
    *dataType = type;
    return 0;
}

int krPFmatchEventDataType(KrNode* srcNode, const char* srcEvent, KrNode* dstNode,
                           const char* dstEvent, int* srcKind, int* dstKind) {
    assert(srcNode != nullptr && srcEvent != nullptr && dstNode != nullptr && dstEvent != nullptr &&
           srcKind != nullptr && dstKind != nullptr);
    int srcType = 0;
    int dstType = 0;
    // If the first search fails, the second never runs and the destination kind keeps its caller's
    // value.
    if (krPFsearchEventType(srcNode, srcEvent, srcKind, &srcType) != 0 ||
        krPFsearchEventType(dstNode, dstEvent, dstKind, &dstType) != 0)
        return 0;
    return srcType == dstType ? srcType : 0;
}

// Only the create, delete and traversal slots are set, and the other slots stay null.
const VpNodeReader krPFROUTEReader = {krPFnewRoute, krPFdelRoute, nullptr, nullptr, krPFtrvRoute,
                                      nullptr,      nullptr,      nullptr, nullptr};
