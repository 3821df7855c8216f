#include "statements.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "declarations.h"
#include "dispatch.h"
#include "keywords.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_messages.h"
#include "route_statements.h"

namespace {

constexpr int kNameNotFound = -12;
constexpr int kFieldNotDeclared = -13;
constexpr int kKinemationSwitch = -11;

constexpr std::array<VpValueReader, 25> kValueReaders = {
    nullptr,         krPFreadSFBool,     krPFreadMFBool,     krPFreadSFColor,  krPFreadMFColor,
    krPFreadSFFloat, krPFreadMFFloat,    krPFreadSFInt32,    krPFreadMFInt32,  krPFreadSFNode,
    krPFreadMFNode,  krPFreadSFRotation, krPFreadMFRotation, krPFreadSFString, krPFreadMFString,
    krPFreadSFTime,  krPFreadMFTime,     krPFreadSFVec2f,    krPFreadMFVec2f,  krPFreadSFVec3f,
    krPFreadMFVec3f, krPFreadSFImage,    krPFreadSFEnum,     krPFreadSFMatrix, krPFreadSFBitMask,
};

// How deep krPFreadNode has recursed (node-valued fields and PROTO bodies).
int readDepth = 0;

struct DepthGuard {
    DepthGuard() { ++readDepth; }
    ~DepthGuard() { --readDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// One token, copied out of the lexer's buffer.
struct Token {
    int code = krPElexEOF;
    std::string text;
    unsigned long line = 0;
};

// With `commasIgnored` the lexer passes over commas before the token: for
// readers to which a comma token means nothing.
Token readToken(bool commasIgnored) {
    std::string_view text;
    unsigned long line = 0;
    const int code = krPFyyReadToken(&text, &line, commasIgnored);
    return Token{code, std::string(text), line};
}

bool endsInput(int code) {
    return code == krPElexEOF || code == krPElexNULL;
}

// An own krMalloc copy of the text, or null when out of memory.
char* ownCopy(const std::string& text) {
    char* copy = static_cast<char*>(krMalloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

const char* typeNameOf(const VpNodeList* record) {
    if (record->type == 0 && record->protoName != nullptr)
        return record->protoName;
    const char* name = krVRMLType2Str(record->type);
    return name != nullptr ? name : "";
}

// The latest PROTO record named `name`, searching back from `from`.
VpNodeList* findProto(VpNodeList* from, const char* name) {
    for (VpNodeList* record = from; record != nullptr; record = record->prev)
        if (record->kind == krPEnodePROTO && record->protoName != nullptr &&
            std::strcmp(record->protoName, name) == 0)
            return record;
    return nullptr;
}

bool tooDeep(unsigned long line) {
    if (krPFgetIndent() < krPEmaxNodeNesting && readDepth < krPEmaxNodeNesting)
        return false;
    // The file is refused, so this is an error, not a warning.
    krPFerror("krPFreadNode", "line %lu: nodes nested deeper than %d levels.", line,
              krPEmaxNodeNesting);
    return true;
}

// Appends a record after checking the nesting bound; the names are taken
// over in every case.
int newRecord(int type, int kind, char* defName, char* protoName, unsigned long line) {
    int result = -1;
    if (!tooDeep(line))
        result = krPFnewVpNodeList(type, kind, &defName, &protoName, line);
    krFree(defName);
    krFree(protoName);
    return result;
}

int skipNode(int messageId, unsigned long line, const char* name) {
    krPFconsoleMessage("readNodesNUL", messageId, line, name);
    return krPFyySkipNode();
}

// A node statement whose type name was read; takes over defName.
int readNodesNUL(const std::string& typeName, unsigned long line, int kind, char* defName) {
    int type = 0;
    char* protoName = nullptr;
    if (krPFstr2VRMLType(typeName.c_str(), &type) != 0) {
        VpNodeList* proto = nullptr;
        if (krPFgetVersionInVpNodeList(nullptr) == krGEversionMovingWorlds)
            proto = findProto(krPFgetCurrVpNodeList(), typeName.c_str());
        if (proto == nullptr) {
            krFree(defName);
            return skipNode(203, line, typeName.c_str());
        }
        type = 0;
        protoName = ownCopy(typeName);
        if (protoName == nullptr) {
            krFree(defName);
            krPFwarning("readNodesNUL", "line %lu: cannot allocate memory for node name.", line);
            return -5;
        }
    } else if (!krPFchkNode(type)) {
        krFree(defName);
        return skipNode(204, line, typeName.c_str());
    }
    if (krPFreadCHRSelect(krPElexOB1) != 0) {
        krFree(defName);
        krFree(protoName);
        return -1;
    }
    return newRecord(type, kind, defName, protoName, line);
}

// "DEF name" (one token) or 'DEF "' followed by a quoted name, then the node.
int readNodesDEF(const Token& token) {
    char* defName = nullptr;
    if (token.code == krPElexDF1) {
        const char* name = krPFstrSkip(token.text.c_str() + 3);
        defName = ownCopy(name);
        if (defName == nullptr) {
            krPFwarning("readNodesDEF", "cannot allocate memory DEF name.");
            return -5;
        }
    } else if (int result = krPFreadSTR(&defName); result != 0) {
        return result;
    }
    const char* text = nullptr;
    unsigned int length = 0;
    unsigned long line = 0;
    if (krPFreadCHR(&text, &length, &line) != 0) {
        krFree(defName);
        return -1;
    }
    return readNodesNUL(std::string(text, length), line, krPEnodeDEF, defName);
}

// The name after USE: a quoted string or the text of any other token.
int readNameId(char** name) {
    // A comma here is a name.
    Token token = readToken(false);
    if (endsInput(token.code))
        return -1;
    if (token.code == krPElexDQC)
        return krPFreadSTR(name);
    *name = ownCopy(token.text);
    if (*name == nullptr) {
        krPFwarning("readNameId", "line %lu: cannot allocate memory for object name.", token.line);
        return -5;
    }
    return 0;
}

int readUse(unsigned long line) {
    char* name = nullptr;
    if (int result = readNameId(&name); result != 0) {
        krFree(name);
        return result;
    }
    int result = krPFuseVpNodeList(name, line);
    if (result != 0)
        krFree(name);
    return result;
}

// Type and declaration kind of `name` in the interface of the PROTO that a
// PROTO instance names; -12 when absent, -1 when the PROTO has no data.
int findInterfaceEntry(const VpNodeList* instance, const char* name, int* type, int* kind) {
    VpNodeList* proto =
        instance->protoName != nullptr ? findProto(instance->prev, instance->protoName) : nullptr;
    if (proto == nullptr)
        return kNameNotFound;
    const auto* head = static_cast<const VpInterfaceHead*>(proto->nodeData);
    if (head == nullptr)
        return -1;
    struct Lookup {
        int found;
        int kind;
    };
    const Lookup lookups[] = {
        {krPFsrhMFField(&head->fields, name), 2},
        {krPFsrhMFField(&head->exposedFields, name), 1},
        {krPFsrhMFEvent(&head->eventIns, name), 4},
        {krPFsrhMFEvent(&head->eventOuts, name), 3},
    };
    for (const Lookup& lookup : lookups) {
        if (lookup.found != 0) {
            *type = lookup.found;
            *kind = lookup.kind;
            return 0;
        }
    }
    return kNameNotFound;
}

// What follows a field's name and declared type: an IS link, a value, or
// for a declaration without value (events, EXTERNPROTO interfaces) nothing.
enum class FieldForm { Assignment, Declaration, DeclarationWithoutValue };

int readFieldRest(VpNodeList* record, VpFieldList* field, int knownType, FieldForm form) {
    int isFollows = 0;
    if (krPFreadISX(&isFollows) != 0)
        return -1;
    if (isFollows)
        krPFsetRouteBool(1);
    int searched = krPFsrhNode(record, field);
    if (isFollows)
        krPFsetRouteBool(0);
    if (searched != 0 && knownType != 0) {
        searched = 0;
        field->type = knownType;
    }

    if (isFollows) {
        const char* text = nullptr;
        unsigned int length = 0;
        if (krPFreadCHR(&text, &length, nullptr) != 0)
            return -1;
        std::string interfaceName(text, length);
        field->fieldId = krGEfieldIS;
        return krPFsetNode(record, field, interfaceName.data());
    }

    if (searched != 0) {
        if (form == FieldForm::Assignment) {
            int result = krPFreadFields(record, field);
            if (result == 0) {
                krPFconsoleMessage("readFieldNUL", 202, field->line, field->name,
                                   typeNameOf(record));
                return 0;
            }
        }
        krPFmessage(__LINE__, __FILE__, 0, 113, field->line, field->name, typeNameOf(record));
        return kFieldNotDeclared;
    }

    if (form == FieldForm::DeclarationWithoutValue) {
        int declared = 1;
        return krPFsetNode(record, field, &declared);
    }
    int result = krPFreadFieldValue(record, field);
    if (result != 0 && result != kKinemationSwitch)
        krPFmessage(__LINE__, __FILE__, 0, 114, field->line, field->name, typeNameOf(record));
    return result;
}

// A field assignment inside the current node's body.
int readFieldNUL(std::string& name, unsigned long line, VpFieldList* field) {
    VpNodeList* record = krPFgetCurrVpNodeList();
    if (record == nullptr) {
        krPFmessage(__LINE__, __FILE__, 0, 112, line, name.c_str());
        return -1;
    }
    int knownType = 0;
    if (record->type == 0) {
        int kind = 0;
        int result = findInterfaceEntry(record, name.c_str(), &knownType, &kind);
        if (result != 0) {
            krPFconsoleMessage("readFieldNUL", 113, line, name.c_str(), typeNameOf(record));
            return result;
        }
        field->type = knownType;
        field->kind = kind;
    }
    field->name = name.data();
    field->line = line;
    return readFieldRest(record, field, knownType, FieldForm::Assignment);
}

// Reads "type name" of a declaration; the type is 0 when its name is unknown
// to the vocabulary.
int readDeclaredTypeAndName(int* type, std::string& typeName, std::string& name,
                            unsigned long* line) {
    const char* text = nullptr;
    unsigned int length = 0;
    if (krPFreadCHR(&text, &length, line) != 0)
        return -1;
    typeName.assign(text, length);
    *type = krGFstr2VRMLFieldType(typeName.c_str());
    if (krPFreadCHR(&text, &length, line) != 0)
        return -1;
    name.assign(text, length);
    return 0;
}

// Only PROTO, EXTERNPROTO and Script declare an interface; any other node
// would take the declaration for one of its own fields and be handed a value
// that is not one.
bool declaresInterface(const VpNodeList* record, const Token& keyword, unsigned long line) {
    if (record->type == krGEPROTO || record->type == krGEEXTERNPROTO || record->type == krGEScript)
        return true;
    krPFwarning("krPFreadNode", "line %lu: '%s' declares nothing in '%s'.", line,
                keyword.text.c_str(), typeNameOf(record));
    return false;
}

// "field" or "exposedField" declarations of PROTO, EXTERNPROTO and Script.
int readFieldFLD(const Token& keyword, VpFieldList* field) {
    field->kind = keyword.text.starts_with('e') ? 1 : 2;
    int type = 0;
    std::string typeName;
    std::string name;
    unsigned long line = keyword.line;
    if (readDeclaredTypeAndName(&type, typeName, name, &line) != 0)
        return -1;
    if (type == 0)
        krPFwarning("readFieldFLD", "line %lu: Unknwon '%s' field type.", line, typeName.c_str());
    VpNodeList* record = krPFgetCurrVpNodeList();
    if (record == nullptr) {
        krPFmessage(__LINE__, __FILE__, 0, 112, line, name.c_str());
        return -1;
    }
    if (!declaresInterface(record, keyword, line))
        return -1;
    field->type = type;
    field->name = name.data();
    field->line = line;
    // The interface of an EXTERNPROTO declares names and types only: reading
    // a value here would swallow the declarations and statements that follow.
    FieldForm form = record->kind == krPEnodeEXTERNPROTO ? FieldForm::DeclarationWithoutValue
                                                         : FieldForm::Declaration;
    return readFieldRest(record, field, type, form);
}

// "eventIn" or "eventOut" declarations.
int readFieldEVT(const Token& keyword, VpFieldList* field) {
    field->kind = keyword.text == "eventOut" ? 3 : 4;
    VpNodeList* record = krPFgetCurrVpNodeList();
    if (record == nullptr || !declaresInterface(record, keyword, keyword.line))
        return -1;
    int type = 0;
    std::string typeName;
    std::string name;
    unsigned long line = keyword.line;
    if (readDeclaredTypeAndName(&type, typeName, name, &line) != 0)
        return -1;
    if (type == 0) {
        krPFconsoleMessage("readFieldEVT", 115, line, typeName.c_str(), typeNameOf(record));
        return -1;
    }
    field->type = type;
    field->name = name.data();
    field->line = line;
    return readFieldRest(record, field, type, FieldForm::DeclarationWithoutValue);
}

// PROTO or EXTERNPROTO name "[": the interface declarations that follow go
// to the new record.
int readNodesPROorEXT(bool external) {
    const char* text = nullptr;
    unsigned int length = 0;
    unsigned long line = 0;
    if (krPFreadCHR(&text, &length, &line) != 0)
        return -1;
    char* protoName = ownCopy(std::string(text, length));
    if (protoName == nullptr) {
        krPFwarning(external ? "readNodesEXT" : "readNodesPRO",
                    external ? "line %lu: cannot allocate memory for EXTERNPROTO name."
                             : "line %lu: cannot allocate memory for PROTO name.",
                    line);
        return -5;
    }
    if (krPFreadCHRSelect(krPElexOB2) != 0) {
        krFree(protoName);
        return -1;
    }
    if (external)
        return newRecord(krGEEXTERNPROTO, krPEnodeEXTERNPROTO, nullptr, protoName, line);
    return newRecord(krGEPROTO, krPEnodePROTO, nullptr, protoName, line);
}

// The url list after an EXTERNPROTO's interface; the EXTERNPROTO is then
// complete, so the nesting it opened is closed.
int readExternProtoUrl(VpNodeList* record, unsigned long line) {
    char name[] = "url";
    VpFieldList field;
    krPFclrVpFieldList(&field);
    field.fieldId = krGEfieldUrl;
    field.type = krGEmfString;
    field.name = name;
    field.line = line;
    int result = krPFreadFieldValue(record, &field);
    krPFdecIndent();
    krPFsetCurrVpNodeList(record);
    return result;
}

// "{" after a PROTO's interface: its body.
int readBody(unsigned long) {
    VpNodeList* owner = krPFgetCurrVpNodeList();
    if (owner == nullptr)
        return -1;
    krPFdecIndent();
    krPFsetCurrVpNodeList(owner);
    int result = krPFreadNode(krPEreadBody);
    if (result == 0)
        owner->lastOfSubtree = krPFgetTailVpNodeList();
    return result;
}

// An identifier names a node when "{" follows it, else a field.
int readIdentifier(const Token& token, VpFieldList* field) {
    // The token looked at is put straight back: its text is not copied.
    std::string_view followingText;
    const int following = krPFyyReadToken(&followingText, nullptr, false);
    if (following == krPElexEOF) {
        krPFerror("krPFreadNode", "line %lu: the file ends after '%s', which is neither a node "
                  "nor a field.", token.line, token.text.c_str());
        return -1;
    }
    if (endsInput(following))
        return -1;
    krPFyyUnput(followingText.data(), static_cast<unsigned int>(followingText.size()));
    if (following == krPElexOB1)
        return readNodesNUL(token.text, token.line, krPEnodeNULL, nullptr);
    std::string name = token.text;
    return readFieldNUL(name, token.line, field);
}

// The end of the input is good only where no node is open: a file cut off
// inside a node (a truncated download) would otherwise convert silently
// without whatever was lost.
int endOfInput(int mode, int startIndent, unsigned long line) {
    if (mode == krPEreadFile && krPFyyNothingRead()) {
        krPFerror("krPFreadNode", "the file is empty.");
        return -1;
    }
    // A nested reading hands the end on to the file's own reading, which
    // sees whether a node is still open.
    if (mode != krPEreadFile || krPFgetIndent() <= startIndent)
        return 0;
    krPFerror("krPFreadNode", "line %lu: the file ends inside an open node.", line);
    return -1;
}

} // namespace

int krPFreadNode(int mode) {
    DepthGuard depth;
    if (tooDeep(krPFyyGetLineno()))
        return -1;
    const int startIndent = krPFgetIndent();
    if (mode == krPEreadBody)
        krPFincIndent();
    const bool nested = mode != krPEreadFile;

    VpFieldList field;
    krPFclrVpFieldList(&field);
    int result = 0;
    bool done = false;
    while (result == 0 && !done) {
        // Commas between statements mean nothing.
        Token token = readToken(true);
        switch (token.code) {
        case krPElexEOF:
            return endOfInput(mode, startIndent, token.line);
        case krPElexNULL:
            return -1;
        case krPElexCHR:
            result = readIdentifier(token, &field);
            krPFclrVpFieldList(&field);
            break;
        case krPElexOB1:
            result = readBody(token.line);
            // A PROTO declared inside a PROTO body does not end the outer body.
            done = mode == krPEreadSFNode || mode == krPEreadMFNode;
            break;
        case krPElexCB1:
            done = krPFdecIndent() == startIndent && nested;
            break;
        case krPElexCB2: {
            if (nested && krPFgetIndent() == startIndent) {
                krPFyyUnput(token.text.c_str(), static_cast<unsigned int>(token.text.size()));
                done = true;
                break;
            }
            VpNodeList* current = krPFgetCurrVpNodeList();
            if (current != nullptr && current->kind == krPEnodeEXTERNPROTO)
                result = readExternProtoUrl(current, token.line);
            break;
        }
        case krPElexFLD:
            result = readFieldFLD(token, &field);
            krPFclrVpFieldList(&field);
            break;
        case krPElexEVT:
            result = readFieldEVT(token, &field);
            krPFclrVpFieldList(&field);
            break;
        case krPElexUSE:
            result = readUse(token.line);
            done = mode == krPEreadSFNode || mode == krPEreadMFNode;
            break;
        case krPElexPRO:
            result = readNodesPROorEXT(false);
            break;
        case krPElexEXT:
            result = readNodesPROorEXT(true);
            break;
        case krPElexROU:
            result = krPFreadRoute(token.line);
            break;
        case krPElexXF1:
            result = krPFreadXF1();
            break;
        case krPElexDF1:
        case krPElexDF2:
            result = readNodesDEF(token);
            break;
        default:
            break;
        }
    }
    return result;
}

int krPFreadFieldValue(VpNodeList* record, VpFieldList* field) {
    assert(field != nullptr);
    if (field->type <= 0 || field->type >= static_cast<int>(kValueReaders.size()))
        return 0;
    return kValueReaders[field->type](record, field);
}

int krPFreadSTR(char** text) {
    assert(text != nullptr);
    *text = nullptr;
    std::string value;
    int previous = 0;
    for (;;) {
        int c = krPFyyInput();
        if (c < 0)
            return -1;
        if (c == '"' && previous != '\\')
            break;
        value.push_back(static_cast<char>(c));
        previous = c;
    }
    *text = ownCopy(value);
    if (*text == nullptr) {
        krPFwarning("allocSTR", "cannot allocate memory for string.");
        return -5;
    }
    return 0;
}

int krPFreadISX(int* flag) {
    assert(flag != nullptr);
    *flag = 0;
    std::string_view text;
    const int code = krPFyyReadToken(&text, nullptr, false);
    if (endsInput(code))
        return -1;
    if (code == krPElexISX) {
        *flag = 1;
        return 0;
    }
    krPFyyUnput(text.data(), static_cast<unsigned int>(text.size()));
    return 0;
}

int krPFreadCHR(const char** text, unsigned int* length, unsigned long* line) {
    for (;;) {
        int code = krPFyyFread(text, length, line);
        if (endsInput(code))
            return -1;
        if (code == krPElexCHR)
            return 0;
    }
}

int krPFreadCHRSelect(int token) {
    for (;;) {
        int code = krPFyyReadToken(nullptr, nullptr, token != krPElexCMA);
        if (endsInput(code))
            return -1;
        if (code == token)
            return 0;
    }
}
