#include "material_writer.h"

#include <cmath>

#include "base/memory.h"
#include "base/node_types.h"
#include "field_printing.h"
#include "field_width.h"
#include "nodes/shape_material.h"
#include "output.h"

namespace {

// Set while the input held a SpinGroup: the viewers such files were made for
// ignored the ambient term and lit emissive-only materials through diffuse.
constexpr int kSpinGroupBit = 1;

constexpr KrSFColor kAmbientDefault{0.2, 0.2, 0.2};
constexpr KrSFColor kDiffuseDefault{0.8, 0.8, 0.8};
constexpr KrSFColor kBlack{0, 0, 0};
constexpr double kShininessDefault = 0.2;
constexpr double kTransparencyDefault = 0;

// A field is at its default when it holds exactly the one default value.
bool isDefault(const KrMFColor& list, KrSFColor value) {
    const KrMFColor defaultList{1, &value};
    return krPF1to2dumpIsMFColor(&list, &defaultList) != 0;
}

bool isDefault(const KrMFFloat& list, double value) {
    const KrMFFloat defaultList{1, &value};
    return krPF1to2dumpIsMFFloat(&list, &defaultList) != 0;
}

// Which lists leave their default, and which of those have a first value to
// write: a list emptied in the input is not at its default, yet writes
// nothing.
struct MaterialState {
    bool ambientAtDefault, diffuseAtDefault, specularAtDefault, emissiveAtDefault,
        shininessAtDefault, transparencyAtDefault;
    bool ambient, diffuse, specular, emissive, shininess, transparency;
};

template <typename List> bool hasValue(const List& list) {
    return list.count > 0 && list.array != nullptr;
}

MaterialState materialState(const KrMaterial& material) {
    MaterialState state{};
    state.ambientAtDefault = isDefault(material.ambientColor, kAmbientDefault);
    state.diffuseAtDefault = isDefault(material.diffuseColor, kDiffuseDefault);
    state.specularAtDefault = isDefault(material.specularColor, kBlack);
    state.emissiveAtDefault = isDefault(material.emissiveColor, kBlack);
    state.shininessAtDefault = isDefault(material.shininess, kShininessDefault);
    state.transparencyAtDefault = isDefault(material.transparency, kTransparencyDefault);
    state.ambient = !state.ambientAtDefault && hasValue(material.ambientColor);
    state.diffuse = !state.diffuseAtDefault && hasValue(material.diffuseColor);
    state.specular = !state.specularAtDefault && hasValue(material.specularColor);
    state.emissive = !state.emissiveAtDefault && hasValue(material.emissiveColor);
    state.shininess = !state.shininessAtDefault && hasValue(material.shininess);
    state.transparency = !state.transparencyAtDefault && hasValue(material.transparency);
    return state;
}

bool hasDefName(const KrMaterial& material) {
    return material.defName != nullptr && material.defName[0] != '\0';
}

// The name is written once per leaf: dropping it here is what makes a later
// writing of the same leaf anonymous.
void dropDefName(KrMaterial& material) {
    krFree(material.defName);
    material.defName = nullptr;
}

void markWritten(UseListEntry* entry) {
    if (entry != nullptr)
        entry->written = 1;
}

// The mean of the ambient colour. Huge components can sum beyond the
// largest double, which has no text; the field's range, 0 to 1, says where
// such a sum belongs.
double ambientIntensity(const KrSFColor& ambient) {
    const double mean = (ambient.r + ambient.g + ambient.b) / 3.0;
    if (std::isfinite(mean))
        return mean;
    const double clamped = mean > 0 ? 1.0 : 0.0;
    krPFdumpWarning("The ambientIntensity of a Material is not a finite number: it is written as "
                    "%g.",
                    clamped);
    return clamped;
}

void writeFields(const KrMaterial& material, int vrmlType) {
    const MaterialState state = materialState(material);
    const int live3D = krPF1to2dumpGetLive3D();
    const bool spinGroupRules = (live3D & kSpinGroupBit) != 0;
    const bool faceOrLineSet = vrmlType == krGEIndexedFaceSet || vrmlType == krGEIndexedLineSet;
    const int width = widestWrittenName({{live3D == 0 && state.ambient, "ambientIntensity"},
                                         {state.diffuse, "diffuseColor"},
                                         {state.specular, "specularColor"},
                                         {state.emissive, "emissiveColor"},
                                         {state.shininess, "shininess"},
                                         {state.transparency, "transparency"}});
    auto name = [width](const char* field) { return krPF1to2dumpGetFieldName(field, width); };

    if (!spinGroupRules && state.ambient) {
        krPF1to2dumpSFFloat(ambientIntensity(material.ambientColor.array[0]), "ambientIntensity");
    }
    bool emissiveWrittenAsDiffuse = false;
    if (state.diffuse) {
        krPF1to2dumpSFColor(&material.diffuseColor.array[0], name("diffuseColor"));
    } else if (spinGroupRules && state.diffuseAtDefault && state.emissive) {
        emissiveWrittenAsDiffuse = faceOrLineSet;
        const KrSFColor& color = faceOrLineSet ? material.emissiveColor.array[0] : kBlack;
        krPF1to2dumpSFColor(&color, name("diffuseColor"));
    }
    if (state.emissive && !emissiveWrittenAsDiffuse)
        krPF1to2dumpSFColor(&material.emissiveColor.array[0], name("emissiveColor"));
    if (state.specular)
        krPF1to2dumpSFColor(&material.specularColor.array[0], name("specularColor"));
    if (state.shininess)
        krPF1to2dumpSFFloat(material.shininess.array[0], name("shininess"));
    if (state.transparency)
        krPF1to2dumpSFFloat(material.transparency.array[0], name("transparency"));
}

} // namespace

int krPF1to2dumpIsMaterial(const KrMaterial* material) {
    if (material == nullptr)
        return 1;
    const MaterialState state = materialState(*material);
    return state.ambientAtDefault && state.diffuseAtDefault && state.specularAtDefault &&
                   state.emissiveAtDefault && state.shininessAtDefault &&
                   state.transparencyAtDefault
               ? 1
               : 0;
}

namespace {

// Writes the material; true when it wrote its DEF or USE name, which the
// caller then drops.
bool writeMaterialRecord(const KrMaterial& material, int vrmlType) {
    UseListEntry* entry = nullptr;
    if (hasDefName(material)) {
        entry = krPFdumpSearchUseList(material.defName);
        if (entry != nullptr && entry->written == 1) {
            krPF1to2dump("material USE %s", writableDefName(material.defName).c_str());
            return true;
        }
    }
    const bool atDefault = krPF1to2dumpIsMaterial(&material) == 1;
    if (atDefault && !hasDefName(material))
        return false;
    const bool named = hasDefName(material);
    if (named) {
        krPF1to2dump("material DEF %s %s %s", writableDefName(material.defName).c_str(),
                     "Material", atDefault ? "{}" : "{");
        markWritten(entry);
    } else {
        krPF1to2dump("material %s {", "Material");
    }
    if (atDefault)
        return named;
    krPF1to2dumpIncIndent();
    writeFields(material, vrmlType);
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return named;
}

} // namespace

int krPF1to2dumpMaterial(KrMaterial* material, int vrmlType) {
    if (material == nullptr)
        return 0;
    if (writeMaterialRecord(*material, vrmlType))
        dropDefName(*material);
    return 0;
}

int writeLeafMaterial(KrLeafMaterial& material, int vrmlType) {
    const KrMaterial& values = material.get();
    if (!writeMaterialRecord(values, vrmlType))
        return 0;
    // The leaf goes on with the record of equal values without the name,
    // which most often exists already.
    KrMaterial unnamed = values;
    unnamed.defName = nullptr;
    if (shareLeafMaterialValues(material, unnamed) == 0)
        return 0;
    return changeLeafMaterial(material, [](KrMaterial& own) {
        dropDefName(own);
        return 0;
    });
}
