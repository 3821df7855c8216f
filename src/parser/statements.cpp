#include "statements.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "declarations.h"
#include "dispatch.h"
#include "keywords.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_messages.h"
#include "read_state.h"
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

int readStatements(int mode);

struct DepthGuard {
    DepthGuard() { ++readState().depth; }
    ~DepthGuard() { --readState().depth; }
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
    if (krPFgetIndent() <= krPEmaxNodeNesting && readState().depth < krPEmaxNodeNesting)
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

int skipNode(KrParserMessageId messageId, unsigned long line, const char* name) {
    krPFconsoleMessage("readNodesNUL", messageId, line, name);
    return krPFyySkipNode();
}

// The "{" that opens the body of the node named `typeName` must follow its
// name: a reader that passed over whatever stood between would take the
// next node's body for this one's.
bool opensBody(const std::string& typeName) {
    const Token token = readToken(false);
    if (token.code == krPElexOB1)
        return true;
    if (token.code == krPElexEOF)
        krPFerror("krPFreadNode", "line %lu: the file ends after '%s', before the '{' of its body.",
                  token.line, typeName.c_str());
    else if (token.code != krPElexNULL)
        krPFerror("krPFreadNode", "line %lu: '%s' stands after '%s', where the '{' of its body "
                  "belongs.", token.line, token.text.c_str(), typeName.c_str());
    return false;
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
            return skipNode(kMsgUnknownNodeIgnored, line, typeName.c_str());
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
        return skipNode(kMsgUnsupportedNodeIgnored, line, typeName.c_str());
    }
    if (!opensBody(typeName)) {
        krFree(defName);
        krFree(protoName);
        return -1;
    }
    const int result = newRecord(type, kind, defName, protoName, line);
    if (result == 0 && type != 0)
        if (const char* alias = krVRMLType2AliasStr(type); alias != nullptr && typeName == alias)
            krPFgetCurrVpNodeList()->aliasNamed = true;
    return result;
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
        if (result == -1)
            krPFerror("krPFreadNode", "line %lu: the file ends inside the quoted name after DEF.",
                      krPFyyGetLineno());
        return result;
    }
    // The node's type name follows at once; passing over other tokens would
    // give the name to whatever node comes next.
    const Token type = readToken(false);
    if (type.code != krPElexCHR) {
        if (type.code == krPElexEOF)
            krPFerror("krPFreadNode", "line %lu: the file ends after 'DEF %s', before the node "
                      "it names.", type.line, defName);
        else if (type.code != krPElexNULL)
            krPFerror("krPFreadNode", "line %lu: 'DEF %s' is followed by '%s', not by a node.",
                      type.line, defName, type.text.c_str());
        krFree(defName);
        return -1;
    }
    return readNodesNUL(type.text, type.line, krPEnodeDEF, defName);
}

// The name after USE: a quoted string or the text of any other token.
int readNameId(char** name) {
    // A comma here is a name.
    Token token = readToken(false);
    if (token.code == krPElexEOF)
        krPFerror("krPFreadNode", "line %lu: the file ends after USE, before the name it uses.",
                  token.line);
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
                krPFconsoleMessage("readFieldNUL", kMsgUnknownFieldIgnored, field->line,
                                   field->name, typeNameOf(record));
                return 0;
            }
        }
        krPFmessage(__LINE__, __FILE__, 0, kMsgUnknownFieldName, field->line, field->name,
                    typeNameOf(record));
        return kFieldNotDeclared;
    }

    if (form == FieldForm::DeclarationWithoutValue) {
        int declared = 1;
        return krPFsetNode(record, field, &declared);
    }
    readState().listOpenAtEnd = false;
    int result = krPFreadFieldValue(record, field);
    if (result == 0 || result == kKinemationSwitch)
        return result;
    // The line where the value went wrong, which in a long list lies well
    // below the field's name.
    const unsigned long line = std::max(field->line, krPFyyGetLineno());
    // Taken here, so that the field whose node holds this one is not told
    // the same again.
    if (!std::exchange(readState().listOpenAtEnd, false)) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgInvalidFieldValue, line, field->name,
                    typeNameOf(record));
        return result;
    }
    // Nothing in the list was wrong: the file was cut off (a download that
    // stopped), and the node is named as the file names it.
    const char* fileTypeName = record->aliasNamed ? krVRMLType2AliasStr(record->type) : nullptr;
    const std::string explanation = "The file ends inside the list of the '" +
                                    std::string(field->name) + "' field of line " +
                                    std::to_string(field->line) + ", in the '" +
                                    (fileTypeName != nullptr ? fileTypeName : typeNameOf(record)) +
                                    "' node of line " + std::to_string(record->line) + ".";
    krPFmessageExplained(explanation.c_str(), kMsgInvalidFieldValue, line, field->name,
                         typeNameOf(record));
    return result;
}

// A field assignment inside the current node's body.
int readFieldNUL(std::string& name, unsigned long line, VpFieldList* field) {
    VpNodeList* record = krPFgetCurrVpNodeList();
    if (record == nullptr) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgInvalidField, line, name.c_str());
        return -1;
    }
    int knownType = 0;
    if (record->type == 0) {
        int kind = 0;
        int result = findInterfaceEntry(record, name.c_str(), &knownType, &kind);
        if (result != 0) {
            krPFconsoleMessage("readFieldNUL", kMsgUnknownFieldName, line, name.c_str(),
                               typeNameOf(record));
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
        krPFmessage(__LINE__, __FILE__, 0, kMsgInvalidField, line, name.c_str());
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
        krPFconsoleMessage("readFieldEVT", kMsgUnknownFieldTypeInNode, line, typeName.c_str(),
                           typeNameOf(record));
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
    if (mode == krPEreadFile && krPFgetHeadVpNodeList() == nullptr && !krPFyyHeaderSeen()) {
        unsigned long headerLine = 0;
        if (const char* header = krPFyyUnknownHeader(&headerLine))
            krPFerror("krPFreadNode", "line %lu: '%s' is no VRML header this reader knows; a "
                      "VRML 1.0 file begins with the line '#VRML V1.0 ascii'.", headerLine,
                      header);
        else
            krPFerror("krPFreadNode", "line %lu: the file holds neither a VRML header line "
                      "('#VRML V1.0 ascii') nor a node.", line);
        return -1;
    }
    // A nested reading hands the end on to the file's own reading, which
    // sees whether a node is still open.
    if (mode != krPEreadFile || krPFgetIndent() <= startIndent)
        return 0;
    krPFerror("krPFreadNode", "line %lu: the file ends inside an open node.", line);
    return -1;
}

// "{" follows a node's type name, where the node reader takes it; at the
// statement level it may only open the body of the PROTO whose interface
// just closed. Anywhere else it opens nothing the file names, and what
// follows would be read into the wrong node.
bool opensProtoBody(int previousCode) {
    const VpNodeList* current = krPFgetCurrVpNodeList();
    return previousCode == krPElexCB2 && current != nullptr && current->kind == krPEnodePROTO;
}

// "]" at the statement level closes a PROTO or EXTERNPROTO interface; any
// other is left from a list that was never opened.
bool closesInterface() {
    const VpNodeList* current = krPFgetCurrVpNodeList();
    return current != nullptr &&
           (current->kind == krPEnodePROTO || current->kind == krPEnodeEXTERNPROTO);
}

int strayToken(const Token& token, const char* what) {
    krPFerror("krPFreadNode", "line %lu: %s", token.line, what);
    return -1;
}

} // namespace

int krPFreadNode(int mode) {
    if (mode != krPEreadFile)
        return readStatements(mode);
    const unsigned long failuresBefore = krPFfailureReports();
    const int result = readStatements(mode);
    // Every reader that fails says why; should one not, the user still learns
    // where the reading stopped.
    if (result != 0 && result != kKinemationSwitch && krPFfailureReports() == failuresBefore)
        krPFerror("krPFreadNode", "line %lu: the file cannot be read on from here.",
                  krPFyyGetLineno());
    return result;
}

namespace {

int readStatements(int mode) {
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
    int previousCode = krPElexNULL;
    while (result == 0 && !done) {
        // Commas between statements mean nothing.
        Token token = readToken(true);
        const int previous = std::exchange(previousCode, token.code);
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
            if (!opensProtoBody(previous)) {
                result = strayToken(token, "'{' opens no node: no node type name stands "
                                           "before it.");
                break;
            }
            result = readBody(token.line);
            // A PROTO declared inside a PROTO body does not end the outer body.
            done = mode == krPEreadSFNode || mode == krPEreadMFNode;
            break;
        case krPElexCB1:
            // A "}" left over after the last node at the file's top level
            // closes nothing that what follows could be read into.
            if (!nested && krPFgetIndent() <= startIndent) {
                krPFwarning("krPFreadNode", "line %lu: '}' closes no open node; it is ignored.",
                            token.line);
                break;
            }
            done = krPFdecIndent() == startIndent && nested;
            break;
        case krPElexCB2: {
            if (nested && krPFgetIndent() == startIndent) {
                krPFyyUnput(token.text.c_str(), static_cast<unsigned int>(token.text.size()));
                done = true;
                break;
            }
            if (!closesInterface()) {
                result = strayToken(token, "']' closes no open list.");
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
        case krPElexDQC:
            // A quote with no field before it: the string it opens would be
            // read as statements.
            result = strayToken(token, "a quoted string stands where a node or a field "
                                       "belongs.");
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

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t utf8SequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        low = first == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = first == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// The converted world is written as UTF-8, where a NUL would end the text
// and a byte of another character set would make the file unreadable. VRML
// 1.0 files written on old systems hold Latin-1 letters, so such a byte is
// read as the Latin-1 letter it most likely is; a NUL becomes U+FFFD. Either
// is said once per string.
void makeUtf8Text(std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return c != '\0' && static_cast<unsigned char>(c) < 0x80;
    });
    if (plain)
        return;
    std::string made;
    made.reserve(text.size() + text.size() / 2);
    bool latin1 = false;
    bool nul = false;
    const std::string_view bytes(text);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) {
            made += "\xEF\xBF\xBD";
            nul = true;
            ++i;
        } else if (const std::size_t length = utf8SequenceLength(bytes.substr(i))) {
            made.append(bytes.substr(i, length));
            i += length;
        } else {
            made.push_back(static_cast<char>(0xC0 | (c >> 6)));
            made.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            latin1 = true;
            ++i;
        }
    }
    const unsigned long line = krPFyyGetLineno();
    if (nul)
        krPFwarning("krPFreadSTR", "line %lu: a NUL byte inside a quoted string is written as "
                    "U+FFFD.", line);
    if (latin1)
        krPFwarning("krPFreadSTR", "line %lu: a quoted string holds bytes that are no UTF-8; "
                    "they are read as Latin-1 letters.", line);
    text = std::move(made);
}

} // namespace

int krPFreadFieldValue(VpNodeList* record, VpFieldList* field) {
    assert(field != nullptr);
    if (field->type <= 0 || field->type >= static_cast<int>(kValueReaders.size()))
        return 0;
    const unsigned long long before = krPFyyBytesPassed();
    const int result = kValueReaders[field->type](record, field);
    // Node values are records of their own, which count their own bytes.
    const unsigned long long after = krPFyyBytesPassed();
    if (record != nullptr && field->type != krGEsfNode && field->type != krGEmfNode &&
        after > before)
        record->valueBytes += after - before;
    return result;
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
    makeUtf8Text(value);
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
