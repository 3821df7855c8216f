#include "texture_writers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "base/memory.h"
#include "field_printing.h"
#include "field_width.h"
#include "host/url_cache.h"
#include "nodes/movie_texture.h"
#include "nodes/shape.h"
#include "output.h"
#include "scene/leaf.h"
#include "writer.h"

namespace {

constexpr KrSFBool kFalse = 0;
constexpr int kPixelsPerLine = 4;

const char* urlText(const KrTexture* texture) {
    if (texture == nullptr || texture->image == nullptr)
        return nullptr;
    const char* url = krGetUrl(texture->image);
    return url != nullptr && url[0] != '\0' ? url : nullptr;
}

bool hasInlineImage(const KrTexture& texture) {
    return texture.imageWidth != 0 && texture.imageHeight != 0 && texture.imageComponents != 0;
}

// The hexadecimal form of one pixel follows the number of components, two
// digits each; an odd count is written as a full word.
const char* pixelFormat(int32_t components) {
    switch (components) {
    case 1:
        return " 0x%02lX";
    case 2:
        return " 0x%04lX";
    case 3:
        return " 0x%06lX";
    default:
        return " 0x%08lX";
    }
}

void forgetInlineImage(KrTexture& texture) {
    texture.imageWidth = 0;
    texture.imageHeight = 0;
    texture.imageComponents = 0;
    krFree(texture.pixels);
    texture.pixels = nullptr;
}

void writeRepeatFlags(const KrTexture& texture, int width) {
    if (texture.repeatS != 0)
        krPF1to2dumpSFBool(kFalse, krPF1to2dumpGetFieldName("repeatS", width));
    if (texture.repeatT != 0)
        krPF1to2dumpSFBool(kFalse, krPF1to2dumpGetFieldName("repeatT", width));
}

void writeImageTexture(const KrTexture& texture, const char* url) {
    krPF1to2dump("texture ImageTexture {");
    krPF1to2dumpIncIndent();
    const int width = widestWrittenName(
        {{true, "url"}, {texture.repeatS != 0, "repeatS"}, {texture.repeatT != 0, "repeatT"}});
    krPF1to2dumpSFString(url, krPF1to2dumpGetFieldName("url", width));
    writeRepeatFlags(texture, width);
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
}

// The pixels stand in columns under the first value of the image line. A
// texture whose pixel array is missing writes the header alone rather than
// reading what is not there.
void writePixelTexture(KrTexture& texture) {
    krPF1to2dump("texture PixelTexture {");
    krPF1to2dumpIncIndent();
    const int width = widestWrittenName(
        {{true, "image"}, {texture.repeatS != 0, "repeatS"}, {texture.repeatT != 0, "repeatT"}});
    krPF1to2dump("%s %ld %ld %ld", krPF1to2dumpGetFieldName("image", width),
                 static_cast<long>(texture.imageWidth), static_cast<long>(texture.imageHeight),
                 static_cast<long>(texture.imageComponents));
    const int64_t count = int64_t{texture.imageWidth} * texture.imageHeight;
    if (texture.pixels != nullptr && count > 0) {
        const char* format = pixelFormat(texture.imageComponents);
        std::string line;
        char value[16];
        for (int64_t i = 0; i < count; ++i) {
            std::snprintf(value, sizeof value, format,
                          static_cast<unsigned long>(texture.pixels[i]));
            line += value;
            if ((i + 1) % kPixelsPerLine == 0 || i + 1 == count) {
                krPF1to2dump("%*s%s", width, "", line.c_str());
                line.clear();
            }
        }
    }
    writeRepeatFlags(texture, width);
    forgetInlineImage(texture);
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
}

bool isSingleOrigin(const KrMFVec2f& list) {
    return list.count == 1 && list.array != nullptr && list.array[0].x == 0 && list.array[0].y == 0;
}

const KrShape* faceShape(const KrLeaf* leaf) {
    return leaf != nullptr && leaf->leafType == krFaceLeaf ? reinterpret_cast<const KrShape*>(leaf)
                                                           : nullptr;
}

struct TextureTransformValues {
    KrSFVec2f translation;
    double rotation;
    KrSFVec2f scale;
    KrSFVec2f center;
};

KrSFVec2f rotated(KrSFVec2f v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// VRML 1.0 moves a texture coordinate by scaling and rotating it about the
// centre and translating it last; VRML 2.0 translates first and turns about
// the centre the other way. The same values would place the texture
// elsewhere, so the VRML 2.0 node gets the translation that lands every
// coordinate where VRML 1.0 put it, and no centre. That is exact whenever
// the scale is uniform or there is no rotation; otherwise the two linear
// parts differ in order and only the position of the centre is kept.
TextureTransformValues vrml2TextureTransform(const KrTexture& texture) {
    const KrSFVec2f& t = texture.translation;
    const KrSFVec2f& c = texture.center;
    const KrSFVec2f& s = texture.scaleFactor;
    const double r = texture.rotation;
    if (s.x == 0 || s.y == 0)
        return {t, r, s, c};
    // VRML 1.0: x -> R S x + (t + c - R S c); VRML 2.0 without centre:
    // x -> S R (x + t'), so t' = R^-1 S^-1 (t + c - R S c).
    const KrSFVec2f turned = rotated({s.x * c.x, s.y * c.y}, r);
    const KrSFVec2f offset = {t.x + c.x - turned.x, t.y + c.y - turned.y};
    KrSFVec2f moved = rotated({offset.x / s.x, offset.y / s.y}, -r);
    // Rounding must not turn "no translation" into a tiny one.
    for (double* component : {&moved.x, &moved.y})
        if (std::fabs(*component) < 1e-12)
            *component = 0;
    return {moved, r, s, {0, 0}};
}

} // namespace

int krPF1to2dumpIsMovie2(const KrTexture* texture) {
    return texture == nullptr || texture->movie == nullptr ? 1 : 0;
}

int krPF1to2dumpIsTexture2(const KrTexture* texture) {
    if (texture == nullptr)
        return 1;
    return urlText(texture) == nullptr && !hasInlineImage(*texture) ? 1 : 0;
}

int krPF1to2dumpIsTexture2Transform(const KrTexture* texture) {
    if (texture == nullptr)
        return 1;
    return texture->translation.x == 0 && texture->translation.y == 0 && texture->rotation == 0 &&
                   texture->scaleFactor.x == 1 && texture->scaleFactor.y == 1 &&
                   texture->center.x == 0 && texture->center.y == 0
               ? 1
               : 0;
}

// A VRML 1.0 movie runs at its frame rate where a MovieTexture runs at a
// speed: four frames a second are speed 1.
int krPF1to2dumpMovie2(KrTexture* texture, int* textureFlag, const char* fieldName) {
    if (textureFlag != nullptr)
        *textureFlag = 0;
    if (texture == nullptr || texture->movie == nullptr)
        return 0;
    if (textureFlag != nullptr)
        *textureFlag = 1;
    krPF1to2dump("%s MovieTexture {", fieldName != nullptr ? fieldName : "texture");
    krPF1to2dumpIncIndent();
    const char* url = urlText(texture);
    const int width = widestWrittenName({{url != nullptr, "url"},
                                         {texture->repeatS != 0, "repeatS"},
                                         {texture->repeatT != 0, "repeatT"},
                                         {true, "speed"}});
    if (url != nullptr)
        krPF1to2dumpSFString(url, krPF1to2dumpGetFieldName("url", width));
    krPF1to2dumpSFFloat(texture->movie->frameRate * 0.25, krPF1to2dumpGetFieldName("speed", width));
    writeRepeatFlags(*texture, width);
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return 0;
}

int krPF1to2dumpTexture2(KrTexture* texture, int* textureFlag) {
    int written = 0;
    if (texture != nullptr) {
        if (const char* url = urlText(texture); url != nullptr) {
            writeImageTexture(*texture, url);
            written = 1;
        } else if (hasInlineImage(*texture)) {
            writePixelTexture(*texture);
            written = 1;
        }
    }
    if (textureFlag != nullptr)
        *textureFlag = written;
    return 0;
}

int krPF1to2dumpTexture2Transform(const KrTexture* texture) {
    if (krPF1to2dumpIsTexture2Transform(texture) == 1)
        return 0;
    const TextureTransformValues values = vrml2TextureTransform(*texture);
    const double numbers[] = {values.translation.x, values.translation.y, values.rotation,
                              values.scale.x,       values.scale.y,       values.center.x,
                              values.center.y};
    if (!allFinite(numbers)) {
        krPFdumpWarning("'TextureTransform' is left out: its translation is not a finite number.");
        return 0;
    }
    const bool translation = values.translation.x != 0 || values.translation.y != 0;
    const bool rotation = values.rotation != 0;
    const bool scale = values.scale.x != 1 || values.scale.y != 1;
    const bool center = values.center.x != 0 || values.center.y != 0;
    // A centre alone moves nothing.
    if (!translation && !rotation && !scale && !center)
        return 0;
    krPF1to2dump("textureTransform TextureTransform {");
    krPF1to2dumpIncIndent();
    const int width = widestWrittenName({{translation, "translation"},
                                         {rotation, "rotation"},
                                         {scale, "scale"},
                                         {center, "center"}});
    if (translation)
        krPF1to2dumpSFVec2f(&values.translation, krPF1to2dumpGetFieldName("translation", width));
    if (rotation)
        krPF1to2dumpSFFloat(values.rotation, krPF1to2dumpGetFieldName("rotation", width));
    if (scale)
        krPF1to2dumpSFVec2f(&values.scale, krPF1to2dumpGetFieldName("scale", width));
    if (center)
        krPF1to2dumpSFVec2f(&values.center, krPF1to2dumpGetFieldName("center", width));
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return 0;
}

int krPF1to2dumpIsTextureCoordinate2IndexedFaceSet(const KrLeaf* firstFace) {
    for (const KrLeaf* leaf = firstFace; leaf != nullptr; leaf = leaf->next)
        if (const KrShape* shape = faceShape(leaf); shape != nullptr)
            if (!isSingleOrigin(shape->texture.get().texCoord))
                return 1;
    return 0;
}

int krPF1to2dumpTextureCoordinate2IndexedFaceSet(const KrLeaf* firstFace) {
    if (krPF1to2dumpIsTextureCoordinate2IndexedFaceSet(firstFace) == 0)
        return 0;
    int64_t total = 0;
    for (const KrLeaf* leaf = firstFace; leaf != nullptr; leaf = leaf->next)
        if (const KrShape* shape = faceShape(leaf);
            shape != nullptr && shape->texture.get().texCoord.array)
            total += shape->texture.get().texCoord.count;
    if (total > INT32_MAX)
        return -5;
    KrMFVec2f joined{};
    if (const int result = krGFinitMFVec2f(&joined, static_cast<int>(total)); result != 0)
        return result;
    int32_t next = 0;
    for (const KrLeaf* leaf = firstFace; leaf != nullptr; leaf = leaf->next) {
        const KrShape* shape = faceShape(leaf);
        if (shape == nullptr || shape->texture.get().texCoord.array == nullptr)
            continue;
        for (int32_t i = 0; i < shape->texture.get().texCoord.count; ++i)
            joined.array[next++] = shape->texture.get().texCoord.array[i];
    }
    krPF1to2dump("texCoord TextureCoordinate {");
    krPF1to2dumpIncIndent();
    krPF1to2dumpMFVec2f(&joined, "point");
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    krGFclearMFVec2f(&joined);
    return 0;
}
