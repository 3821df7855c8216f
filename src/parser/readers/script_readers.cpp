#include "readers/script_readers.h"

#include <cassert>

#include "base/diagnostics.h"
#include "base/memory.h"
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

KrScript* newKrScript() {
    auto* script = static_cast<KrScript*>(krMalloc(sizeof(KrScript)));
    if (script == nullptr) {
        krPFwarning("newKrScript", "cannot allocate memory for KrScript.");
        return nullptr;
    }
    *script = KrScript{nullptr, krScriptInline};
    return script;
}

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
    int type = 0;
    if (int result = krPFstr2ScriptType(script.scriptType, &type); result != 0)
        return result;
    int evaluated = 0;
    if (int result = krScriptEvalStr(krPFgetKrWorld(), type, script.procedure, &evaluated);
        result != 0) {
        krPFwarning("krPFsetKrScript", "krScriptEvalStr( ) failed.");
        return result;
    }
    return krPFaddKrScriptInKrObjExtension(object, script.procedure, type);
}

} // namespace

int krPFsetKrScript(VpNodeList* record) {
    if (krPFgetKrWorld() == nullptr || record->obj == nullptr)
        return -1;
    while (const auto* script = nodeDataInForce<VpScript>(krPEelementScript)) {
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
