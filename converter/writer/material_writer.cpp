#include "material_writer.h"

#include <cmath>
#include <string_view>

#include "base/memory.h"
#include "base/node_types.h"
#include "field_printing.h"
#include "field_width.h"
#include "nodes/shape_material.h"
#include "output.h"
#include "writer.h"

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
bool isDefault(const KrMFColor& list, const KrSFColor& value) {
    return list.count == 1 && list.array != nullptr && list.array[0].r == value.r &&
           list.array[0].g == value.g && list.array[0].b == value.b;
}

bool isDefault(const KrMFFloat& list, double value) {
    return list.count == 1 && list.array != nullptr && list.array[0] == value;
}

// Which lists leave their default, and which of those have a first value to
// write: a list emptied in the input is not at its default, yet writes
// nothing.
struct MaterialState {
    bool ambientAtDefault, diffuseAtDefault, specularAtDefault, emissiveAtDefault,
        shininessAtDefault, transparencyAtDefault;
    bool ambient, diffuse, specular, emissive, shininess, transparency;

    bool atDefault() const {
        return ambientAtDefault && diffuseAtDefault && specularAtDefault && emissiveAtDefault &&
               shininessAtDefault && transparencyAtDefault;
    }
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

void writeFields(const KrMaterial& material, const MaterialState& state, int vrmlType) {
    const int live3D = krPF1to2dumpGetLive3D();
    const bool spinGroupRules = (live3D & kSpinGroupBit) != 0;
    const bool faceOrLineSet = vrmlType == krGEIndexedFaceSet || vrmlType == krGEIndexedLineSet;
    const int width = widestWrittenName({{live3D == 0 && state.ambient, "ambientIntensity"},
                                         {state.diffuse, "diffuseColor"},
                                         {state.specular, "specularColor"},
                                         {state.emissive, "emissiveColor"},
                                         {state.shininess, "shininess"},
                                         {state.transparency, "transparency"}});
    auto name = [width](std::string_view field) { return PaddedName(field, width); };

    if (!spinGroupRules && state.ambient) {
        krPF1to2dumpSFFloat(ambientIntensity(material.ambientColor.array[0]), "ambientIntensity");
    }
    bool emissiveWrittenAsDiffuse = false;
    if (state.diffuse) {
        krPF1to2dumpSFColor(&material.diffuseColor.array[0], name("diffuseColor").c_str());
    } else if (spinGroupRules && state.diffuseAtDefault && state.emissive) {
        emissiveWrittenAsDiffuse = faceOrLineSet;
        const KrSFColor& color = faceOrLineSet ? material.emissiveColor.array[0] : kBlack;
        krPF1to2dumpSFColor(&color, name("diffuseColor").c_str());
    }
    if (state.emissive && !emissiveWrittenAsDiffuse)
        krPF1to2dumpSFColor(&material.emissiveColor.array[0], name("emissiveColor").c_str());
    if (state.specular)
        krPF1to2dumpSFColor(&material.specularColor.array[0], name("specularColor").c_str());
    if (state.shininess)
        krPF1to2dumpSFFloat(material.shininess.array[0], name("shininess").c_str());
    if (state.transparency)
        krPF1to2dumpSFFloat(material.transparency.array[0], name("transparency").c_str());
}

} // namespace

int krPF1to2dumpIsMaterial(const KrMaterial* material) {
    if (material == nullptr)
        return 1;
    return materialState(*material).atDefault() ? 1 : 0;
}

namespace {

// What becomes of an unnamed material at its defaults: left out, or written
// as the empty node an Appearance needs to be lit.
enum class PlainMaterial { leftOut, writtenEmpty };

// Writes the material; true when it wrote its DEF or USE name, which the
// caller then drops.
bool writeMaterialRecord(const KrMaterial& material, int vrmlType, PlainMaterial plain) {
    const bool named = hasDefName(material);
    UseListEntry* entry = nullptr;
    if (named) {
        entry = krPFdumpSearchUseList(material.defName);
        if (entry != nullptr && entry->written == 1) {
            writeLine({"material USE ", writableDefName(material.defName)});
            return true;
        }
    }
    const MaterialState state = materialState(material);
    const bool atDefault = state.atDefault();
    if (atDefault && !named) {
        if (plain == PlainMaterial::writtenEmpty)
            writeOutputLine("material Material {}");
        return false;
    }
    if (named) {
        writeLine({"material DEF ", writableDefName(material.defName), " Material ",
                   atDefault ? "{}" : "{"});
        markWritten(entry);
    } else {
        writeOutputLine("material Material {");
    }
    if (atDefault)
        return named;
    krPF1to2dumpIncIndent();
    writeFields(material, state, vrmlType);
    krPF1to2dumpDecIndent();
    writeOutputLine("}");
    return named;
}

int writeLeafMaterial(KrLeafMaterial& material, int vrmlType, PlainMaterial plain) {
    const KrMaterial& values = material.get();
    if (!writeMaterialRecord(values, vrmlType, plain))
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

} // namespace

int krPF1to2dumpMaterial(KrMaterial* material, int vrmlType) {
    if (material == nullptr)
        return 0;
    if (writeMaterialRecord(*material, vrmlType, PlainMaterial::leftOut))
        dropDefName(*material);
    return 0;
}

int writeLeafMaterial(KrLeafMaterial& material, int vrmlType) {
    return writeLeafMaterial(material, vrmlType, PlainMaterial::leftOut);
}

int writeAppearanceMaterial(KrLeafMaterial& material, int vrmlType) {
    return writeLeafMaterial(material, vrmlType, PlainMaterial::writtenEmpty);
}
