/*
 * Reads the Background, NavigationInfo and Fog nodes into parser records and, at traversal, moves
 * their values into the parser world or builds a Fog leaf. For each node a field table gives names
 * and types to the search slot, and a store table tells the set slot which record member receives
 * each parsed value. The reader row at the end collects these slots. The new slot makes a record
 * with defaults, set fills it field by field, and trv runs at traversal: Background replaces the
 * world's whole background, the first NavigationInfo takes over the world's settings and later
 * ones only append travel types, and Fog passes its record to traverseLeafObject. The
 * world-default functions fall back on version defaults; they share
 * parserState().backgroundTextureType and navigationInfo.traversedCount with the traversal slots.
 */
#include "bindable_readers.h"

#include <cassert>
#include <initializer_list>
#include <utility>

#include "base/field_types.h"
#include "base/matrix_reduce.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "element_stack.h"
#include "host/url_cache.h"
#include "keywords.h"
#include "lexer.h"
#include "node_list.h"
#include "nodes/bindables.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "proto_instances.h"
#include "read_state.h"
#include "readers/field_store.h"
#include "readers/leaf_objects.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "scene/world.h"
#include "traversal.h"
#include "writer_notices.h"

namespace {

// Exact match against the three names only, so "NONE" or an unknown string does not count as a
// travel type.
bool isTravelType(const char* text) {
    for (const char* known : {"WALK", "EXAMINE", "FLY"})
        if (krStreq(text, known))
            return true;
    return false;
}

// Null entries are skipped, so a list holding only nulls or "NONE" reports no travel type.
bool hasTravelType(const KrMFString& types) {
    for (int32_t i = 0; i < types.count; ++i)
        if (types.array[i] != nullptr && isTravelType(types.array[i]))
            return true;
    return false;
}

// Appends copies of the texts; -5 when a copy cannot be made.
int addTypes(KrMFString* types, std::initializer_list<const char*> texts,
             const char* functionName) {
    // Stops at the first failure. Copies added before it stay in the list for the caller's release
    // to free.
    for (const char* text : texts) {
        char* copy = krStrdup(text);
        if (copy == nullptr) {
            krPFwarning(functionName, "cannot allocate memory for type.");
            return -5;
        }
        // A copy the list refuses is freed here, since no list holds it.
        if (const int result = krGFaddMFString(types, copy); result != 0) {
            krFree(copy);
            return result;
        }
    }
    return 0;
}

// A world whose files named no travel type walks.
int completeNavigationTypes(KrWorld* world) {
    // Used once a NavigationInfo has been read. Example: types {"NONE"} get "WALK" appended and
    // gravity set to 1, while {"FLY"} stays as it is and keeps the gravity that judgeGravity
    // chose.
    KrNavigationInfo& info = world->navigationInfo;
    if (hasTravelType(info.type))
        return 0;
    char* walk = krStrdup("WALK");
    if (walk == nullptr) {
        krPFwarning("krPFsetDefaultNavigationInfo", "krStrdup( ) failed.");
        return -1;
    }
    if (const int result = krGFaddMFString(&info.type, walk); result != 0) {
        krFree(walk);
        krPFwarning("krPFsetDefaultNavigationInfo", "krGFaddMFString( ) failed.");
        return result;
    }
    world->gravity = 1;
    return 0;
}

// Clearing first means an unknown version returns -1 with the info left empty. Moving Worlds gets
// headlight 1 and types {"WALK"}; VRML 1.0 gets headlight 0 and {"WALK","EXAMINE","FLY"}. Both get
// speed 1, visibilityLimit 0 and avatarSize 0.25, 1.6, 0.75, and gravity is not touched here.
int fillDefaultNavigationInfo(KrWorld* world, int version) {
    KrNavigationInfo& info = world->navigationInfo;
    krGFclearKrNavigationInfo(&info);
    if (version != krGEversionMovingWorlds && version != krGEversionVRML10)
        return -1;
    info.headlight = version == krGEversionMovingWorlds ? 1 : 0;
    info.speed = 1.0;
    info.visibilityLimit = 0.0;
    if (const int result = krGFinitMFFloat(&info.avatarSize, 3); result != 0)
        return result;
    info.avatarSize.array[0] = 0.25;
    info.avatarSize.array[1] = 1.6;
    info.avatarSize.array[2] = 0.75;
    if (version == krGEversionMovingWorlds)
        return addTypes(&info.type, {"WALK"}, "krPFsetDefaultNavigationInfo");
    return addTypes(&info.type, {"WALK", "EXAMINE", "FLY"}, "krPFsetDefaultNavigationInfo");
}

// Same code that addTypes returns when a copy fails. The authoring value is passed unchanged as
// the second argument of krPFsetKrAuthInfoInKrNode for Background and NavigationInfo heads.
constexpr int kNoMemory = -5;
constexpr int kAuthoringFromArguments = 33;

// --- Field tables -----------------------------------------------------------------------

constexpr VpFieldInfo kBackgroundFields[] = {
    {kExposedField, krGEmfFloat, krGEfieldGroundAngle, "groundAngle"},
    {kExposedField, krGEmfColor, krGEfieldGroundColor, "groundColor"},
    {kExposedField, krGEmfString, krGEfieldBackUrl, "backUrl"},
    {kExposedField, krGEmfString, krGEfieldBottomUrl, "bottomUrl"},
    {kExposedField, krGEmfString, krGEfieldFrontUrl, "frontUrl"},
    {kExposedField, krGEmfString, krGEfieldLeftUrl, "leftUrl"},
    {kExposedField, krGEmfString, krGEfieldRightUrl, "rightUrl"},
    {kExposedField, krGEmfString, krGEfieldTopUrl, "topUrl"},
    {kExposedField, krGEmfFloat, krGEfieldSkyAngle, "skyAngle"},
    {kExposedField, krGEmfColor, krGEfieldSkyColor, "skyColor"},
    {kEventIn, krGEsfBool, krGEfieldSet_bind, "set_bind"},
    {kEventOut, krGEsfBool, krGEfieldIsBound, "isBound"},
    {0, 0, 0, ""},
};
// Each row pairs a field id with the record member the set slot writes. set_bind, isBound and IS
// all go to isList, so events and interface entries are kept in that list, not as values. The
// field table ends in an all-empty row; this table has no such end and carries an IS row the field
// table lacks.
constexpr FieldStore kBackgroundStores[] = {
    KR_FIELD_STORE(VpBackground, krGEfieldGroundAngle, Floats, groundAngle),
    KR_FIELD_STORE(VpBackground, krGEfieldGroundColor, Colors, groundColor),
    KR_FIELD_STORE(VpBackground, krGEfieldBackUrl, Texts, backUrl),
    KR_FIELD_STORE(VpBackground, krGEfieldBottomUrl, Texts, bottomUrl),
    KR_FIELD_STORE(VpBackground, krGEfieldFrontUrl, Texts, frontUrl),
    KR_FIELD_STORE(VpBackground, krGEfieldLeftUrl, Texts, leftUrl),
    KR_FIELD_STORE(VpBackground, krGEfieldRightUrl, Texts, rightUrl),
    KR_FIELD_STORE(VpBackground, krGEfieldTopUrl, Texts, topUrl),
    KR_FIELD_STORE(VpBackground, krGEfieldSkyAngle, Floats, skyAngle),
    KR_FIELD_STORE(VpBackground, krGEfieldSkyColor, Colors, skyColor),
    KR_FIELD_STORE(VpBackground, krGEfieldSet_bind, EventValue, isList),
    KR_FIELD_STORE(VpBackground, krGEfieldIsBound, EventValue, isList),
    KR_FIELD_STORE(VpBackground, krGEfieldIS, Interface, isList),
};

// headlight is an SFBool here but is stored as an Int32 in the record.
constexpr VpFieldInfo kNavigationInfoFields[] = {
    {kExposedField, krGEmfFloat, krGEfieldAvatarSize, "avatarSize"},
    {kExposedField, krGEsfBool, krGEfieldHeadlight, "headlight"},
    {kExposedField, krGEsfFloat, krGEfieldSpeed, "speed"},
    {kExposedField, krGEmfString, krGEfieldType, "type"},
    {kExposedField, krGEsfFloat, krGEfieldVisibilityLimit, "visibilityLimit"},
    {kEventIn, krGEsfBool, krGEfieldSet_bind, "set_bind"},
    {kEventOut, krGEsfBool, krGEfieldIsBound, "isBound"},
    {0, 0, 0, ""},
};
// speed and visibilityLimit are single floats; avatarSize and type are lists.
constexpr FieldStore kNavigationInfoStores[] = {
    KR_FIELD_STORE(VpNavigationInfo, krGEfieldAvatarSize, Floats, avatarSize),
    KR_FIELD_STORE(VpNavigationInfo, krGEfieldHeadlight, Int32, headlight),
    KR_FIELD_STORE(VpNavigationInfo, krGEfieldSpeed, Float, speed),
    KR_FIELD_STORE(VpNavigationInfo, krGEfieldType, Texts, type),
    KR_FIELD_STORE(VpNavigationInfo, krGEfieldVisibilityLimit, Float, visibilityLimit),
    KR_FIELD_STORE(VpNavigationInfo, krGEfieldSet_bind, EventValue, isList),
    KR_FIELD_STORE(VpNavigationInfo, krGEfieldIsBound, EventValue, isList),
    KR_FIELD_STORE(VpNavigationInfo, krGEfieldIS, Interface, isList),
};

// fogType is a single string, stored as one Text rather than a list.
constexpr VpFieldInfo kFogFields[] = {
    {kExposedField, krGEsfColor, krGEfieldColor, "color"},
    {kExposedField, krGEsfString, krGEfieldFogType, "fogType"},
    {kExposedField, krGEsfFloat, krGEfieldVisibilityRange, "visibilityRange"},
    {kEventIn, krGEsfBool, krGEfieldSet_bind, "set_bind"},
    {kEventOut, krGEsfBool, krGEfieldIsBound, "isBound"},
    {0, 0, 0, ""},
};
// Same event and IS routing to isList as the other two store tables.
constexpr FieldStore kFogStores[] = {
    KR_FIELD_STORE(VpFog, krGEfieldColor, Color, color),
    KR_FIELD_STORE(VpFog, krGEfieldFogType, Text, fogType),
    KR_FIELD_STORE(VpFog, krGEfieldVisibilityRange, Float, visibilityRange),
    KR_FIELD_STORE(VpFog, krGEfieldSet_bind, EventValue, isList),
    KR_FIELD_STORE(VpFog, krGEfieldIsBound, EventValue, isList),
    KR_FIELD_STORE(VpFog, krGEfieldIS, Interface, isList),
};

// --- Records ----------------------------------------------------------------------------

// A list moved into the world leaves the record's empty, so the record's
// release frees nothing the world holds.
template <typename List> void moveList(List& target, List& source) {
    // The target's old contents are overwritten without being freed. takeFirstNavigationInfo
    // clears avatarSize and type before moving into them, and krPFtrvBackground clears and
    // re-initialises the background before fillBackground moves into it.
    target = std::exchange(source, List{});
}

// After a traversal the colour and angle lists are already empty because they were moved. The six
// URL lists were only read by loadUrls, so their strings are still freed here.
void releaseBackground(VpBackground* background) {
    krGFclearMFFloat(&background->groundAngle);
    krGFclearMFColor(&background->groundColor);
    for (KrMFString* urls : {&background->backUrl, &background->bottomUrl, &background->frontUrl,
                             &background->leftUrl, &background->rightUrl, &background->topUrl})
        krGFclearMFString(urls);
    krGFclearMFFloat(&background->skyAngle);
    krGFclearMFColor(&background->skyColor);
}

// type may hold null slots left by addTravelTypes; the record's release is left to free what
// remains.
void releaseNavigationInfo(VpNavigationInfo* info) {
    krGFclearMFFloat(&info->avatarSize);
    krGFclearMFString(&info->type);
}

// --- Background -------------------------------------------------------------------------

// Each URL becomes the URL-cache entry it names, resolved against the file
// being read; -1 for one that cannot be loaded.
int loadUrls(KrMFUrlHash& target, const KrMFString& urls) {
    // A null URL is loaded as the empty string. Loading stops at the first failure, and entries
    // added before it stay in the target.
    for (int32_t i = 0; i < urls.count; ++i) {
        KrUrlHash* entry = krPFwwwLoadFile(urls.array[i] != nullptr ? urls.array[i] : "");
        if (entry == nullptr)
            return -1;
        if (const int result = krGFaddMFUrlHash(&target, entry); result != 0)
            return result;
    }
    return 0;
}

// The DEF name goes to the head and into the current name table; a name
// already there (-1) is no failure.
int nameHead(KrNode& head, const VpNodeList* record, const char* functionName) {
    // The head's earlier comment[1] is freed before the new name replaces it. On a registration
    // failure the new name stays on the head.
    char* name = nullptr;
    if (const int result = krPFstrdupDEF(&name, record->defName); result != 0) {
        krPFwarning(functionName, "cannot allocate memory for DEF name.");
        return result;
    }
    krFree(head.comment[1]);
    head.comment[1] = name;
    const int registered = krGFregisterNodeName(&head);
    if (registered != 0 && registered != -1) {
        krPFwarning(functionName, "krGFregisterNodeName( ) failed.");
        return registered;
    }
    return 0;
}

// Only adds a warning naming the calling traversal to a failure of krPFaddMappingForProto.
int mapForProto(KrNode& head, VpNodeList* record, const char* functionName) {
    if (const int result = krPFaddMappingForProto(&head, record); result != 0) {
        krPFwarning(functionName, "krPFaddMappingForProto( ) failed.");
        return result;
    }
    return 0;
}

// How the world transform in force at a VRML 1.0 record turns a Background
// there (see BackgroundNotice); a VRML 2.0 file keeps its transforms in the
// objects, not on the stack.
void noteBackgroundTurn(const VpNodeList* record) {
    // Identity defaults: a zero turn about the z axis and unit scale. These are what get reported
    // when there is no VRML 1.0 world transform.
    KrSFRotation rotation{0, 0, 1, 0};
    KrSFVec3f scale{1, 1, 1};
    KrSFRotation orientation{0, 0, 1, 0};
    const auto* world = static_cast<const KrRotateTrans*>(
        record->version == krGEversionVRML10 ? krPFgetDataInVpElement(krPEelementWorldRT)
                                             : nullptr);
    if (world != nullptr) {
        // When the inspection gives 1 or the scale orientation cannot be fitted, only the rotation
        // is taken: the reduced scale is dropped and the reported scale stays 1, 1, 1.
        if (krGFInspectRTMatrix(world->m, orientation) == 1 ||
            fitScaleOrientation(world->m, orientation) != 0) {
            KrSFVec3f ignored;
            krGFRedRotateScale(world->m, rotation, ignored);
        } else {
            krGFRedRotateScaleScaleOrientation(world->m, orientation, rotation, scale);
        }
    }
    // Reported in every case, including the identity values for VRML 2.0 records.
    krPF1to2dumpSetBackgroundTurn(rotation, scale, orientation);
}

// Colours and angles are moved, but each URL list is resolved into URL-cache entries in the order
// right, left, top, bottom, back, front. A failed load returns before the head is named, so the
// world background is left partly filled. declaringEntry and the authoring info both use the same
// krPFgetKrUrlHash entry.
int fillBackground(KrWorld* world, VpNodeList* record, VpBackground& values) {
    KrBackground& background = world->background;
    moveList(background.groundColor, values.groundColor);
    moveList(background.groundAngle, values.groundAngle);
    moveList(background.skyColor, values.skyColor);
    moveList(background.skyAngle, values.skyAngle);
    const std::pair<KrMFUrlHash*, const KrMFString*> urls[] = {
        {&background.rightUrl, &values.rightUrl}, {&background.leftUrl, &values.leftUrl},
        {&background.topUrl, &values.topUrl},     {&background.bottomUrl, &values.bottomUrl},
        {&background.backUrl, &values.backUrl},   {&background.frontUrl, &values.frontUrl},
    };
    for (const auto& [target, source] : urls)
        if (const int result = loadUrls(*target, *source); result != 0)
            return result;
    KrNode& head = background.head.head;
    if (const int result = nameHead(head, record, "krPFtrvBackground"); result != 0)
        return result;
    head.world = world;
    background.declaringEntry = krPFgetKrUrlHash();
    krPFsetKrAuthInfoInKrNode(&head, kAuthoringFromArguments, record->line, krPFgetKrUrlHash());
    return mapForProto(head, record, "krPFtrvBackground");
}

// --- NavigationInfo -----------------------------------------------------------------------

// The first travel type among the strings decides whether the user walks.
void judgeGravity(KrWorld* world, const VpNodeList* record, const KrMFString& types, int32_t from) {
    for (int32_t i = from; i < types.count; ++i) {
        const char* type = types.array[i] != nullptr ? types.array[i] : "";
        if (krStreq(type, "WALK")) {
            world->gravity = 1;
            return;
        }
        if (krStreq(type, "EXAMINE") || krStreq(type, "FLY") || krStreq(type, "NONE")) {
            world->gravity = 0;
            return;
        }
        krPFwarning("krPFtrvNavigationInfo",
                    "line %lu: Invalid '%s' type field in NavigationInfo node.", record->line,
                    type);
    }
}

// Speed, avatarSize, headlight and visibilityLimit are written before naming. A failure in naming
// or proto mapping therefore leaves them in place but keeps the world's old type list.
int takeFirstNavigationInfo(KrWorld* world, VpNodeList* record, VpNavigationInfo& values) {
    KrNavigationInfo& info = world->navigationInfo;
    info.speed = values.speed;
    krGFclearMFFloat(&info.avatarSize);
    moveList(info.avatarSize, values.avatarSize);
    info.headlight = values.headlight;
    info.visibilityLimit = values.visibilityLimit;
    if (const int result = nameHead(info.head, record, "krPFtrvNavigationInfo"); result != 0)
        return result;
    krPFsetKrAuthInfoInKrNode(&info.head, kAuthoringFromArguments, record->line,
                              krPFgetKrUrlHash());
    if (const int result = mapForProto(info.head, record, "krPFtrvNavigationInfo"); result != 0)
        return result;
    krGFclearMFString(&info.type);
    moveList(info.type, values.type);
    // Provisional: judgeGravity, called next by krPFtrvNavigationInfo, sets the final value from
    // the first recognised type.
    world->gravity = 1;
    return 0;
}

// A later NavigationInfo adds its travel types and nothing else.
int addTravelTypes(KrWorld* world, VpNavigationInfo& values) {
    KrMFString& types = world->navigationInfo.type;
    for (int32_t i = 0; i < values.type.count; ++i) {
        char* type = std::exchange(values.type.array[i], nullptr);
        if (type == nullptr)
            continue;
        if (const int result = krGFaddMFString(&types, type); result != 0) {
            krFree(type);
            krPFwarning("krPFtrvNavigationInfo", "krGFaddMFString( ) failed.");
            return result;
        }
    }
    krGFclearMFString(&values.type);
    return 0;
}

} // namespace

// --- Background slots ---------------------------------------------------------------------

void* krPFnewBackground() {
    // A new Background has one black sky colour and every other list empty.
    auto* background =
        static_cast<VpBackground*>(newRecord("krPFnewBackground", "VpBackground", VpBackground{}));
    if (background == nullptr)
        return nullptr;
    if (krGFinitMFColor(&background->skyColor, 1) != 0) {
        krPFwarning("krPFnewBackground", "cannot allocate memory for %s.", "VpBackground");
        deleteRecord<VpBackground>(background);
        return nullptr;
    }
    background->skyColor.array[0] = {0.0, 0.0, 0.0};
    return background;
}

// Frees the record's lists before the record itself.
void krPFdelBackground(void* data) {
    if (auto* background = static_cast<VpBackground*>(data); background != nullptr)
        releaseBackground(background);
    deleteRecord<VpBackground>(data);
}

// The asserts check their arguments only in builds without NDEBUG.
int krPFsetBackground(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    return storeFieldByTable(kBackgroundStores, record, field, value);
}

int krPFsrhBackground(VpFieldList* field) {
    return krPFsearchFieldInfo(kBackgroundFields, field);
}

// Each Background replaces the whole world background. textureType survives the replacement only
// when the flag set by krPFsetBoolBackgroundTextureType is 1; with 0 it keeps whatever
// krGFinitKrBackground gives. On any failure the record's mwNode stays unset.
int krPFtrvBackground(VpNodeList* record) {
    assert(record != nullptr);
    KrWorld* world = krPFgetKrWorld();
    auto* values = recordDataOf<VpBackground>(record);
    if (world == nullptr || values == nullptr)
        return -1;
    const int32_t textureType = world->background.textureType;
    if (const int result = krGFclearKrBackground(&world->background); result != 0)
        return result;
    if (const int result = krGFinitKrBackground(&world->background); result != 0)
        return result;
    if (parserState().backgroundTextureType == 1)
        world->background.textureType = textureType;
    if (const int result = fillBackground(world, record, *values); result != 0)
        return result;
    noteBackgroundTurn(record);
    // The record points at the head embedded in the world's background, not at a node of its own.
    record->mwNode = &world->background.head.head;
    skipRecordSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoBackground() {
    return kBackgroundFields;
}

// --- NavigationInfo slots -----------------------------------------------------------------

void* krPFnewNavigationInfo() {
    // Headlight 1 and speed 1; avatarSize and type are filled after allocation because they are
    // lists.
    VpNavigationInfo defaults{};
    defaults.headlight = 1;
    defaults.speed = 1.0;
    auto* info = static_cast<VpNavigationInfo*>(
        newRecord("krPFnewNavigationInfo", "VpNavigationInfo", defaults));
    if (info == nullptr)
        return nullptr;
    // Each step runs only if the one before succeeded. One release call then frees whatever part
    // was built.
    bool filled = krGFinitMFFloat(&info->avatarSize, 3) == 0;
    if (filled) {
        info->avatarSize.array[0] = 0.25;
        info->avatarSize.array[1] = 1.6;
        info->avatarSize.array[2] = 0.75;
        filled = addTypes(&info->type, {"WALK"}, "initNavigationInfo") == 0;
    }
    if (!filled) {
        releaseNavigationInfo(info);
        deleteRecord<VpNavigationInfo>(info);
        return nullptr;
    }
    return info;
}

void krPFdelNavigationInfo(void* data) {
    if (auto* info = static_cast<VpNavigationInfo*>(data); info != nullptr)
        releaseNavigationInfo(info);
    deleteRecord<VpNavigationInfo>(data);
}

int krPFsetNavigationInfo(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    return storeFieldByTable(kNavigationInfoStores, record, field, value);
}

int krPFsrhNavigationInfo(VpFieldList* field) {
    return krPFsearchFieldInfo(kNavigationInfoFields, field);
}

// firstAdded is the world's type count before this record, and 0 for the first record. Example:
// the first record left {"WALK"}; a second with {"FLY"} appends at index 1, judgeGravity starts at
// 1 and sets gravity 0.
int krPFtrvNavigationInfo(VpNodeList* record) {
    assert(record != nullptr);
    KrWorld* world = krPFgetKrWorld();
    auto* values = recordDataOf<VpNavigationInfo>(record);
    if (world == nullptr || values == nullptr)
        return -1;
    KrNavigationInfo& info = world->navigationInfo;
    const int32_t firstAdded = info.traversedCount > 0 ? info.type.count : 0;
    const int result = info.traversedCount > 0 ? addTravelTypes(world, *values)
                                               : takeFirstNavigationInfo(world, record, *values);
    if (result != 0)
        return result;
    judgeGravity(world, record, info.type, firstAdded);
    ++info.traversedCount;
    // Every NavigationInfo record points at the one shared world head, even when it only added
    // types.
    record->mwNode = &info.head;
    skipRecordSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoNavigationInfo() {
    return kNavigationInfoFields;
}

// --- Fog slots ------------------------------------------------------------------------------

void* krPFnewFog() {
    // White colour and fogType "LINEAR"; visibilityRange stays 0 from value-initialisation.
    VpFog defaults{};
    defaults.color = {1.0, 1.0, 1.0};
    auto* fog = static_cast<VpFog*>(newRecord("krPFnewFog", "VpFog", defaults));
    if (fog == nullptr)
        return nullptr;
    fog->fogType = krStrdup("LINEAR");
    if (fog->fogType == nullptr) {
        krPFwarning("initFog", "cannot allocate memory for fogType.");
        deleteRecord<VpFog>(fog);
        return nullptr;
    }
    return fog;
}

void krPFdelFog(void* data) {
    if (auto* fog = static_cast<VpFog*>(data); fog != nullptr)
        krFree(fog->fogType);
    deleteRecord<VpFog>(data);
}

int krPFsetFog(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    return storeFieldByTable(kFogStores, record, field, value);
}

int krPFsrhFog(VpFieldList* field) {
    return krPFsearchFieldInfo(kFogFields, field);
}

// Unlike the other two nodes, Fog builds an object through the shared leaf traversal and does not
// write world fields.
int krPFtrvFog(VpNodeList* record) {
    assert(record != nullptr);
    return traverseLeafObject("krPFtrvFog", record, ObjectMaking::Vrml2);
}

// The fogType is copied, not taken over: a USE of the Fog builds its leaf
// again from the same record.
int krPFnewLeafFog(VpNodeList* record) {
    // On a failed copy the new KrFog is deleted before returning. A null fogType leaves the leaf's
    // fogType as krGFnewKrFog made it. The leaf replaces whatever record->leaves held.
    assert(record != nullptr);
    const auto* values = recordDataOf<VpFog>(record);
    if (values == nullptr)
        return -1;
    KrFog* fog = krGFnewKrFog();
    if (fog == nullptr) {
        krPFwarning("krPFnewLeafFog", "cannot allocate memory for KrFog.");
        return kNoMemory;
    }
    if (values->fogType != nullptr) {
        fog->fogType = krStrdup(values->fogType);
        if (fog->fogType == nullptr) {
            krGFdeleteKrFog(fog);
            krPFwarning("krPFnewLeafFog", "cannot allocate memory for KrFog.");
            return kNoMemory;
        }
    }
    fog->color = values->color;
    fog->visibilityRange = values->visibilityRange;
    record->leaves = &fog->head;
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoFog() {
    return kFogFields;
}

// --- World defaults -----------------------------------------------------------------------

void krPFsetBoolBackgroundTextureType(int flag) {
    parserState().backgroundTextureType = flag;
}

int krPFgetBoolBackgroundTextureType() {
    return parserState().backgroundTextureType;
}

// The flag and the background notice are reset even when there is no world. VRML 1.0 leaves a
// cleared background with no sky colour, Moving Worlds gets one black sky colour, and any other
// version gives -1. The result of the clear is not checked.
int krPFsetDefaultBackground(KrWorld* world) {
    parserState().backgroundTextureType = 0;
    krPF1to2dumpClearBackgroundNotice();
    if (world == nullptr)
        return -1;
    const int version = krPFgetVRMLVersionType();
    krGFclearKrBackground(&world->background);
    if (version == krGEversionVRML10)
        return 0;
    if (version != krGEversionMovingWorlds)
        return -1;
    if (krGFinitMFColor(&world->background.skyColor, 1) != 0) {
        krPFwarning("krPFsetDefaultBackground", "cannot allocate memory for skyColor.");
        return -1;
    }
    world->background.skyColor.array[0] = {0.0, 0.0, 0.0};
    return 0;
}

// Once any NavigationInfo has been traversed, its settings stay and only a missing travel type is
// added; otherwise the version defaults fill the info.
int krPFsetDefaultNavigationInfo(KrWorld* world) {
    if (world == nullptr)
        return -1;
    if (world->navigationInfo.traversedCount > 0)
        return completeNavigationTypes(world);
    return fillDefaultNavigationInfo(world, krPFgetVRMLVersionType());
}

// --- Dispatch rows ------------------------------------------------------------------------

const VpNodeReader krPFBackgroundReader = {
    krPFnewBackground, krPFdelBackground, krPFsetBackground,
    krPFsrhBackground, krPFtrvBackground, nullptr,
    nullptr,           nullptr,           krPFgetFieldInfoBackground};

// Slots run in the same order as in the Background row: new, del, set, srh and trv, three more,
// and the field-info getter last.
const VpNodeReader krPFNavigationInfoReader = {krPFnewNavigationInfo,
                                               krPFdelNavigationInfo,
                                               krPFsetNavigationInfo,
                                               krPFsrhNavigationInfo,
                                               krPFtrvNavigationInfo,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               krPFgetFieldInfoNavigationInfo};

// Fog is the only row whose sixth slot is set, to krPFnewLeafFog, which builds the leaf that the
// other rows do not have.
const VpNodeReader krPFFogReader = {krPFnewFog, krPFdelFog, krPFsetFog,
                                    krPFsrhFog, krPFtrvFog, krPFnewLeafFog,
                                    nullptr,    nullptr,    krPFgetFieldInfoFog};
