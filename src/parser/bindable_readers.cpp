#include "bindable_readers.h"

#include <initializer_list>

#include "base/memory.h"
#include "base/mf_values.h"
#include "lexer.h"
#include "nodes/bindables.h"
#include "parser_messages.h"
#include "scene/world.h"

namespace {

constexpr int kVrml2File = 1;
constexpr int kVrml1File = 2;

// Raised by the BackgroundTextureType setting of an Info node, lowered for
// each new file.
int backgroundTextureType = 0;

bool isTravelType(const char* text) {
    for (const char* known : {"WALK", "EXAMINE", "FLY"})
        if (krStreq(text, known))
            return true;
    return false;
}

bool hasTravelType(const KrMFString& types) {
    for (int32_t i = 0; i < types.count; ++i)
        if (types.array[i] != nullptr && isTravelType(types.array[i]))
            return true;
    return false;
}

// Appends copies of the texts; -5 when a copy cannot be made.
int addTypes(KrMFString* types, std::initializer_list<const char*> texts,
             const char* functionName) {
    for (const char* text : texts) {
        char* copy = krStrdup(text);
        if (copy == nullptr) {
            krPFwarning(functionName, "cannot allocate memory for type.");
            return -5;
        }
        if (const int result = krGFaddMFString(types, copy); result != 0) {
            krFree(copy);
            return result;
        }
    }
    return 0;
}

// A world whose files named no travel type walks.
int completeNavigationTypes(KrWorld* world) {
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

int fillDefaultNavigationInfo(KrWorld* world, int version) {
    KrNavigationInfo& info = world->navigationInfo;
    krGFclearKrNavigationInfo(&info);
    if (version != kVrml2File && version != kVrml1File)
        return -1;
    info.headlight = version == kVrml2File ? 1 : 0;
    info.speed = 1.0;
    info.visibilityLimit = 0.0;
    if (const int result = krGFinitMFFloat(&info.avatarSize, 3); result != 0)
        return result;
    info.avatarSize.array[0] = 0.25;
    info.avatarSize.array[1] = 1.6;
    info.avatarSize.array[2] = 0.75;
    if (version == kVrml2File)
        return addTypes(&info.type, {"WALK"}, "krPFsetDefaultNavigationInfo");
    return addTypes(&info.type, {"WALK", "EXAMINE", "FLY"}, "krPFsetDefaultNavigationInfo");
}

} // namespace

void krPFsetBoolBackgroundTextureType(int flag) {
    backgroundTextureType = flag;
}

int krPFgetBoolBackgroundTextureType() {
    return backgroundTextureType;
}

int krPFsetDefaultBackground(KrWorld* world) {
    backgroundTextureType = 0;
    if (world == nullptr)
        return -1;
    const int version = krPFgetVRMLVersionType();
    krGFclearKrBackground(&world->background);
    if (version == kVrml1File)
        return 0;
    if (version != kVrml2File)
        return -1;
    if (krGFinitMFColor(&world->background.skyColor, 1) != 0) {
        krPFwarning("krPFsetDefaultBackground", "cannot allocate memory for skyColor.");
        return -1;
    }
    world->background.skyColor.array[0] = {0.0, 0.0, 0.0};
    return 0;
}

int krPFsetDefaultNavigationInfo(KrWorld* world) {
    if (world == nullptr)
        return -1;
    if (world->navigationInfo.traversedCount > 0)
        return completeNavigationTypes(world);
    return fillDefaultNavigationInfo(world, krPFgetVRMLVersionType());
}
