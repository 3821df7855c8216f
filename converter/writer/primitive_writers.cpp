#include "primitive_writers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appearance_writer.h"
#include "base/node_types.h"
#include "field_printing.h"
#include "field_width.h"
#include "nodes/shape.h"
#include "output.h"
#include "scene/extension_records.h"
#include "scene/object.h"
#include "writer.h"

namespace {

constexpr KrSFBool kFalse = 0;

const char* defNameOf(const KrObj* object) {
    return object->head.comment[1];
}

// A shape's sizes by their field names.
using NamedSizes = std::initializer_list<std::pair<const char*, double>>;

// VRML 2.0 takes sizes above zero only. The reference browser draws a VRML
// 1.0 shape of a negative size as the shape of its absolute size, so the
// readers' sizes are taken as magnitudes. A size no VRML 2.0 float holds
// leaves the shape out.
std::string nonFiniteSize(NamedSizes sizes) {
    for (const auto& [name, size] : sizes)
        if (!allFinite({&size, 1}))
            return std::string("its ") + name + " is not a finite number";
    return {};
}

// A shape with one size of zero is flat, and the reference browser draws it:
// a Cube of depth 0 as a rectangle, a Cone or Cylinder of height 0 as discs.
// A VRML 2.0 reader refuses the zero, so the shape is written this thin,
// which draws the same flat shape at any scale a world uses and stays a
// normal single-precision float. A size below it is raised to it: a float
// reader would read it as zero, and the shape draws the same either way.
constexpr double kFlatSize = 1e-30;

double writableSize(double size) {
    return std::max(size, kFlatSize);
}

// "its width and depth are zero" for the names of the sizes that are zero.
std::string zeroSizes(NamedSizes sizes) {
    std::vector<const char*> zero;
    for (const auto& [name, size] : sizes)
        if (size == 0)
            zero.push_back(name);
    std::string text = "its ";
    for (std::size_t i = 0; i < zero.size(); ++i) {
        if (i > 0)
            text += i + 1 == zero.size() ? " and " : ", ";
        text += zero[i];
    }
    return text + (zero.size() == 1 ? " is zero" : " are zero");
}

// The frame every primitive shares: the Transform wrapper, the Shape with its
// appearance, the geometry line and the closing lines. collect reads the
// values from the leaf chain, and says whether all of them are at their
// defaults (the node is then written as "Name {}") and the VRML 2.0 node it
// becomes; fitSizes makes every size one VRML 2.0 takes, or gives the reason
// to leave the shape out (it draws nothing, or a size is no number);
// writeFields writes them.
template <typename Values>
int writePrimitive(KrObj* object, Values (*collect)(const KrLeaf* first),
                   void (*writeFields)(const Values& values)) {
    if (krPF1to2dumpIsLeaf(object) == 0)
        return 0;
    Values values = collect(object->firstLeaf);
    if (const std::string reason = values.fitSizes(); !reason.empty())
        return leaveOutNode(object, reason.c_str());
    int transformState = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &transformState); result != 0)
        return result;
    writeOutputLine("Shape {");
    krPF1to2dumpIncIndent();
    int textureFlag = 0;
    if (int result = krPF1to2dumpAppearance(object, &textureFlag); result != 0)
        return result;
    krPF1to2dumpGeometryNode(defNameOf(object), values.typeName, values.empty ? 1 : 0);
    if (!values.empty) {
        krPF1to2dumpIncIndent();
        writeFields(values);
        krPF1to2dumpDecIndent();
        writeOutputLine("}");
    }
    krPF1to2dumpDecIndent();
    writeOutputLine("}");
    return krPF1to2dumpTransformNodeE(&transformState);
}

// --- Box ------------------------------------------------------------------------------------

// The corner the Cube reader puts at (width/2, height/2, depth/2), named by
// the third vertex of the first face.
constexpr int kHalfSizeCornerSlot = 2;

struct BoxValues {
    const char* typeName = "Box";
    KrSFVec3f size{2, 2, 2};
    bool empty = true;
    // A cube with one zero size is a rectangle; with two, a line, which
    // draws nothing.
    std::string fitSizes() {
        const NamedSizes sizes = {{"width", size.x}, {"height", size.y}, {"depth", size.z}};
        if (std::string reason = nonFiniteSize(sizes); !reason.empty())
            return reason;
        const auto zeros = std::count_if(sizes.begin(), sizes.end(),
                                         [](const auto& named) { return named.second == 0; });
        if (zeros > 1)
            return zeroSizes(sizes);
        size = {writableSize(size.x), writableSize(size.y), writableSize(size.z)};
        return {};
    }
};

// A cube whose corner cannot be found keeps the default size rather than
// reading outside its lists.
BoxValues collectBox(const KrLeaf* first) {
    BoxValues values;
    if (first->leafType == krFaceLeaf) {
        const auto* face = reinterpret_cast<const KrFace*>(first);
        const KrExtIndexedFaceSet* faceSet = face->faceSet;
        const KrMFInt32& indices = face->indexedVertex;
        if (faceSet != nullptr && indices.array != nullptr && indices.count > kHalfSizeCornerSlot) {
            const int corner = indices.array[kHalfSizeCornerSlot];
            const KrMFVec3f& corners = faceSet->vertices;
            if (corners.array != nullptr && corner >= 0 && corner < corners.count) {
                const KrSFVec3f& half = corners.array[corner];
                values.size = {std::fabs(2 * half.x), std::fabs(2 * half.y), std::fabs(2 * half.z)};
            }
        }
    }
    values.empty = values.size.x == 2 && values.size.y == 2 && values.size.z == 2;
    return values;
}

void writeBoxFields(const BoxValues& values) {
    krPF1to2dumpSFVec3f(&values.size, "size");
}

// --- Cylinder -------------------------------------------------------------------------------

struct CylinderValues {
    const char* typeName = krVRMLType2Str(krGECylinder);
    double radius = 1.0;
    double height = 2.0;
    bool side = false;
    bool top = false;
    bool bottom = false;
    bool empty = true;
    // Of height 0 the side is a circle, which draws nothing, and the caps
    // are one disc; of radius 0 the cylinder is a line.
    std::string fitSizes() {
        const NamedSizes sizes = {{"radius", radius}, {"height", height}};
        if (std::string reason = nonFiniteSize(sizes); !reason.empty())
            return reason;
        if (radius == 0)
            return zeroSizes(sizes);
        if (height == 0 && !top && !bottom)
            return "its height is zero and it has no top or bottom";
        if (height == 0)
            makeDisc();
        radius = writableSize(radius);
        height = writableSize(height);
        return {};
    }
    // The reference browser draws a VRML 1.0 cap from both of its sides, so a
    // flat cylinder shows its disc from above and from below: in VRML 2.0,
    // where a cap is seen from outside only, that takes both caps.
    void makeDisc() {
        side = false;
        top = bottom = true;
        empty = false;
    }
};

CylinderValues collectCylinder(const KrLeaf* first) {
    CylinderValues values;
    for (const KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType == krCylinderSideLeaf) {
            const auto* side = reinterpret_cast<const KrCylinderSide*>(leaf);
            values.side = true;
            values.radius = std::fabs(side->topRadius);
            values.height = std::fabs(side->height);
        } else if (leaf->leafType == krCylinderTopLeaf || leaf->leafType == krCylinderBottomLeaf) {
            const auto* cap = reinterpret_cast<const KrCircle*>(leaf);
            (leaf->leafType == krCylinderTopLeaf ? values.top : values.bottom) = true;
            values.radius = std::fabs(cap->radius);
            values.height = std::fabs(cap->height);
        }
    }
    values.empty =
        values.side && values.top && values.bottom && values.radius == 1.0 && values.height == 2.0;
    return values;
}

void writeCylinderFields(const CylinderValues& values) {
    const bool radius = values.radius != 1.0;
    const bool height = values.height != 2.0;
    const int width = widestWrittenName({{radius, "radius"},
                                         {height, "height"},
                                         {!values.side, "side"},
                                         {!values.top, "top"},
                                         {!values.bottom, "bottom"}});
    if (radius)
        krPF1to2dumpSFFloat(values.radius, PaddedName("radius", width).c_str());
    if (height)
        krPF1to2dumpSFFloat(values.height, PaddedName("height", width).c_str());
    if (!values.side)
        krPF1to2dumpSFBool(kFalse, PaddedName("side", width).c_str());
    if (!values.top)
        krPF1to2dumpSFBool(kFalse, PaddedName("top", width).c_str());
    if (!values.bottom)
        krPF1to2dumpSFBool(kFalse, PaddedName("bottom", width).c_str());
}

// --- Cone -----------------------------------------------------------------------------------

struct ConeValues {
    const char* typeName = krVRMLType2Str(krGECone);
    double bottomRadius = 1.0;
    double height = 2.0;
    bool side = false;
    bool bottom = false;
    bool empty = true;
    // A flat cone with its bottom, written as the disc it is; see fitSizes.
    std::optional<CylinderValues> disc;
    // Of radius 0 the cone is a line. Of height 0 it is a disc: the reference
    // browser draws its bottom from both sides, as a flat cylinder's caps
    // are drawn, over most of its side, which has no slope left to be lit
    // by and shows its ambient colour alone. A side without the bottom stays
    // a Cone that thin, which a VRML 2.0 reader draws the same way.
    std::string fitSizes() {
        const NamedSizes sizes = {{"bottomRadius", bottomRadius}, {"height", height}};
        if (std::string reason = nonFiniteSize(sizes); !reason.empty())
            return reason;
        if (bottomRadius == 0)
            return zeroSizes(sizes);
        bottomRadius = writableSize(bottomRadius);
        if (height == 0 && bottom) {
            disc.emplace();
            disc->radius = bottomRadius;
            disc->height = writableSize(height);
            disc->makeDisc();
            typeName = disc->typeName;
        }
        height = writableSize(height);
        return {};
    }
};

// The last part leaf of the chain gives the sizes; other leaves are passed over.
ConeValues collectCone(const KrLeaf* first) {
    ConeValues values;
    for (const KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType == krConeSideLeaf) {
            const auto* side = reinterpret_cast<const KrConeSide*>(leaf);
            values.side = true;
            values.bottomRadius = std::fabs(side->bottomRadius);
            values.height = std::fabs(side->height);
        } else if (leaf->leafType == krConeBottomLeaf) {
            const auto* bottom = reinterpret_cast<const KrCircle*>(leaf);
            values.bottom = true;
            values.bottomRadius = std::fabs(bottom->radius);
            values.height = std::fabs(bottom->height);
        }
    }
    values.empty =
        values.side && values.bottom && values.bottomRadius == 1.0 && values.height == 2.0;
    return values;
}

void writeConeFields(const ConeValues& values) {
    if (values.disc) {
        writeCylinderFields(*values.disc);
        return;
    }
    const bool radius = values.bottomRadius != 1.0;
    const bool height = values.height != 2.0;
    const int width = widestWrittenName({{radius, "bottomRadius"},
                                         {height, "height"},
                                         {!values.side, "side"},
                                         {!values.bottom, "bottom"}});
    if (radius)
        krPF1to2dumpSFFloat(values.bottomRadius, PaddedName("bottomRadius", width).c_str());
    if (height)
        krPF1to2dumpSFFloat(values.height, PaddedName("height", width).c_str());
    if (!values.side)
        krPF1to2dumpSFBool(kFalse, PaddedName("side", width).c_str());
    if (!values.bottom)
        krPF1to2dumpSFBool(kFalse, PaddedName("bottom", width).c_str());
}

// --- Sphere ---------------------------------------------------------------------------------

struct SphereValues {
    const char* typeName = krVRMLType2Str(krGESphere);
    double radius = 1.0;
    bool empty = true;
    std::string fitSizes() {
        const NamedSizes sizes = {{"radius", radius}};
        if (std::string reason = nonFiniteSize(sizes); !reason.empty())
            return reason;
        if (radius == 0)
            return zeroSizes(sizes);
        radius = writableSize(radius);
        return {};
    }
};

SphereValues collectSphere(const KrLeaf* first) {
    SphereValues values;
    if (first->leafType == krSphereLeaf)
        values.radius = std::fabs(reinterpret_cast<const KrSphere*>(first)->radius);
    values.empty = values.radius == 1.0;
    return values;
}

void writeSphereFields(const SphereValues& values) {
    krPF1to2dumpSFFloat(values.radius, "radius");
}

// --- Text -----------------------------------------------------------------------------------

struct TextValues {
    const char* typeName = "Text";
    const KrAsciiText* text = nullptr;
    bool empty = true;
    std::string fitSizes() { return {}; }
};

bool isDefaultWidth(const KrMFFloat& width) {
    return width.count == 1 && width.array != nullptr && width.array[0] == 0.0;
}

// Only the string, spacing, justification and width decide whether the Text
// is empty; a font style alone does not make a Text worth writing.
TextValues collectText(const KrLeaf* first) {
    TextValues values;
    if (first->leafType == krAsciiTextLeaf)
        values.text = reinterpret_cast<const KrAsciiText*>(first);
    const KrAsciiText* text = values.text;
    values.empty = text == nullptr || (text->string.count == 0 && text->string.array == nullptr &&
                                       text->spacing == 1.0 && text->justification == 0 &&
                                       isDefaultWidth(text->length));
    return values;
}

void writeTextFields(const TextValues& values) {
    const KrAsciiText& text = *values.text;
    krPF1to2dumpMFString(&text.string, "string");
    krPF1to2dumpFontStyle(&text);
    krPF1to2dumpMFFloat(&text.length, "length");
}

} // namespace

int krPF1to2dumpAsciiText(KrObj* object) {
    return writePrimitive(object, collectText, writeTextFields);
}

int krPF1to2dumpCube(KrObj* object) {
    return writePrimitive(object, collectBox, writeBoxFields);
}

int krPF1to2dumpCone(KrObj* object) {
    return writePrimitive(object, collectCone, writeConeFields);
}

int krPF1to2dumpCylinder(KrObj* object) {
    return writePrimitive(object, collectCylinder, writeCylinderFields);
}

int krPF1to2dumpSphere(KrObj* object) {
    return writePrimitive(object, collectSphere, writeSphereFields);
}
