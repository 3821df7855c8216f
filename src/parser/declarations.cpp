#include "declarations.h"

#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "base/field_types.h"
#include "base/node_types.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_messages.h"
#include "statements.h"
#include "value_readers.h"

namespace {

constexpr int kFieldNotDeclared = -13;

struct DeclaredField {
    int type;
    std::string name;
};

// The fields of the latest "fields" declaration of the file being read.
std::vector<DeclaredField> declaredFields;

template <typename Entry, typename List>
int typeOfFirstNamed(const List* list, const Entry* entries, const char* name) {
    assert(list != nullptr && name != nullptr);
    for (int i = 0; i < list->count; ++i)
        if (entries[i].name != nullptr && std::strcmp(entries[i].name, name) == 0)
            return entries[i].type;
    return 0;
}

} // namespace

int krPFsrhMFEvent(const VpMFEvent* list, const char* name) {
    return typeOfFirstNamed(list, list->events, name);
}

int krPFsrhMFField(const VpMFField* list, const char* name) {
    return typeOfFirstNamed(list, list->fields, name);
}

int krPFreadXF1() {
    krPFclearFields();
    bool expectType = true;
    int type = 0;
    for (;;) {
        const char* text = nullptr;
        unsigned int length = 0;
        unsigned long line = 0;
        int code = krPFyyFread(&text, &length, &line);
        if (code == krPElexEOF || code == krPElexNULL)
            return -1;
        if (code == krPElexCB2)
            return 0;
        if (code != krPElexCHR)
            continue;
        std::string word(text, length);
        if (expectType) {
            type = krGFstr2VRMLFieldType(word.c_str());
            if (type == 0) {
                krPFmessage(__LINE__, __FILE__, 0, 102, line, word.c_str());
                return -1;
            }
        } else {
            declaredFields.push_back({type, std::move(word)});
        }
        expectType = !expectType;
    }
}

void krPFclearFields() {
    declaredFields.clear();
}

int krPFreadFields(VpNodeList* record, VpFieldList* field) {
    assert(field != nullptr && field->name != nullptr);
    if (krPFgetVersionInVpNodeList(record) != krGEversionVRML10 || declaredFields.empty())
        return kFieldNotDeclared;
    for (const DeclaredField& declared : declaredFields) {
        if (declared.name != field->name)
            continue;
        field->type = declared.type;
        field->fieldId = krGEfieldFields;
        return krPFreadFieldValue(record, field);
    }
    return kFieldNotDeclared;
}
