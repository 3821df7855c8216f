#include "appearance_writer.h"

#include <initializer_list>

#include "base/node_types.h"
#include "extension_blocks.h"
#include "field_printing.h"
#include "field_width.h"
#include "keywords.h"
#include "material_writer.h"
#include "nodes/shape.h"
#include "output.h"
#include "scene/object.h"
#include "texture_writers.h"

namespace {

// The extension blocks of a shape stand inside its Appearance.
constexpr int kInsideAppearance = 1;
constexpr int kPlainStyle = 1;
// Both versions give the glyph height in world units; only the default
// differs (10 in VRML 1.0, 1 in VRML 2.0). The size is written unchanged
// whenever a VRML 2.0 reader would not take it for its default, so text
// keeps its size beside the rest of the scene.
constexpr double kVrml2TextSize = 1.0;

const KrShape* shapeOf(const KrLeaf* leaf) {
    if (leaf == nullptr || krIsShapeLeaf(leaf) == 0)
        return nullptr;
    return reinterpret_cast<const KrShape*>(leaf);
}

} // namespace

int krPF1to2dumpIsAppearance(const KrLeaf* leaf) {
    const KrShape* shape = shapeOf(leaf);
    if (shape == nullptr)
        return 1;
    const KrTexture& texture = shape->texture.get();
    return krPF1to2dumpIsMaterial(&shape->material.get()) && krPF1to2dumpIsMovie2(&texture) &&
                   krPF1to2dumpIsTexture2(&texture) && krPF1to2dumpIsTexture2Transform(&texture)
               ? 1
               : 0;
}

int krPF1to2dumpAppearance(KrObj* object, int* textureFlag) {
    int written = 0;
    int& texture = textureFlag != nullptr ? *textureFlag : written;
    texture = 0;
    if (object == nullptr || shapeOf(object->firstLeaf) == nullptr)
        return 0;
    auto* shape = reinterpret_cast<KrShape*>(object->firstLeaf);
    // Every shape gets an Appearance with a Material: without one a VRML 2.0
    // shape is drawn unlit, where the VRML 1.0 shape was lit by the default
    // material.
    writeOutputLine("appearance Appearance {");
    krPF1to2dumpIncIndent();
    // A material at its defaults is still written, so that the shape stays
    // lit; a named one keeps its DEF/USE form.
    if (const int result = writeAppearanceMaterial(shape->material, object->head.vrmlType);
        result != 0)
        return result;
    // A leaf without a texture of its own has neither a movie nor an image.
    krPF1to2dumpMovie2(shape->texture.made(), &texture, "texture");
    if (texture == 0)
        krPF1to2dumpTexture2(shape->texture.made(), &texture);
    krPF1to2dumpTexture2Transform(&shape->texture.get());
    for (auto* block : {krPF1to2dumpAttributes, krPF1to2dumpEventHandler, krPF1to2dumpPeriodicTask,
                        krPF1to2dumpSporadicTask, krPF1to2dumpScript})
        if (const int result = block(object, kInsideAppearance); result != 0)
            return result;
    krPF1to2dumpDecIndent();
    writeOutputLine("}");
    return 0;
}

int krPF1to2dumpFontStyle(const KrAsciiText* text) {
    if (text == nullptr)
        return 0;
    const KrFontStyle& style = text->fontStyle;
    const bool size = style.size != kVrml2TextSize;
    const bool family = style.family != krFontSerif;
    const bool bits = style.style != kPlainStyle;
    const bool justify = text->justification != 0;
    const bool spacing = text->spacing != 1.0;
    if (!size && !family && !bits && !justify && !spacing)
        return 0;
    krPF1to2dump("fontStyle FontStyle {");
    krPF1to2dumpIncIndent();
    const int width = widestWrittenName({{size, "size"},
                                         {family, "family"},
                                         {bits, "style"},
                                         {justify, "justify"},
                                         {spacing, "spacing"}});
    auto name = [width](const char* field) { return krPF1to2dumpGetFieldName(field, width); };
    if (family)
        krPF1to2dumpSFString(krPFfamilyType2Str(style.family), name("family"));
    if (justify)
        krPF1to2dumpSFString(krPFjustificationType2StrMW(text->justification), name("justify"));
    if (size)
        krPF1to2dumpSFFloat(style.size, name("size"));
    if (spacing)
        krPF1to2dumpSFFloat(text->spacing, name("spacing"));
    if (bits)
        krPF1to2dumpSFString(
            krPFstyleType2Str(static_cast<unsigned>(style.style), krGEversionMovingWorlds),
            name("style"));
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return 0;
}

int krPF1to2dumpKavo_AppearancePROTO() {
    return 0;
}
