// Writes a large VRML 1.0 world to standard output for the converter
// benchmark: a terrain of N x N vertices with normals and per-face materials
// as one IndexedFaceSet, then M Separators with transforms, materials,
// primitives and DEF/USE. The same arguments always give the same bytes.
//
//   vrml_world_generator --size BYTES        about BYTES, half terrain, half Separators
//   vrml_world_generator --terrain N --separators M
//   vrml_world_generator --cubes N           N trivial "Cube {}" in one Separator:
//                                            the memory one node costs, bare
//   vrml_world_generator --named BYTES       as --size, and every tenth Separator
//                                            names an earlier one again with USE:
//                                            thousands of distinct DEF/USE names
//   vrml_world_generator --pairs N           N distinct "DEF Pair<k> Cube {}" each
//                                            named again by one USE

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Bytes one terrain vertex and one Separator take on average, measured on
// generated worlds; they turn a target size into N and M.
constexpr double kBytesPerVertex = 153.0;
constexpr double kBytesPerSeparator = 288.0;
constexpr int kMaterialCount = 8;
constexpr int kSharedShapes = 4;

// Buffered output: the generator is meant to write hundreds of megabytes
// quickly.
class Output {
  public:
    ~Output() { flush(); }
    void text(std::string_view piece) {
        if (used_ + piece.size() > sizeof buffer_)
            flush();
        if (piece.size() > sizeof buffer_) {
            std::fwrite(piece.data(), 1, piece.size(), stdout);
            return;
        }
        std::memcpy(buffer_ + used_, piece.data(), piece.size());
        used_ += piece.size();
    }
    void format(const char* pattern, ...) __attribute__((format(printf, 2, 3))) {
        char line[512];
        va_list arguments;
        va_start(arguments, pattern);
        int length = std::vsnprintf(line, sizeof line, pattern, arguments);
        va_end(arguments);
        if (length > 0)
            text(std::string_view(line, std::min<std::size_t>(length, sizeof line - 1)));
    }
    void flush() {
        std::fwrite(buffer_, 1, used_, stdout);
        used_ = 0;
    }

  private:
    char buffer_[1 << 16];
    std::size_t used_ = 0;
};

// A small linear congruential generator: fixed output on every platform,
// unlike the standard distributions.
class Random {
  public:
    double unit() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53);
    }
    double between(double low, double high) { return low + (high - low) * unit(); }
    int below(int count) { return static_cast<int>(unit() * count) % count; }

  private:
    std::uint64_t state_ = 0x853c49e6748fea9bULL;
};

double heightAt(double x, double z) {
    return 2.0 * std::sin(x * 0.15) * std::cos(z * 0.11) + 0.5 * std::sin(x * 0.7 + z * 0.3);
}

void writeMaterials(Output& out) {
    out.text("    Material {\n      diffuseColor [\n");
    for (int i = 0; i < kMaterialCount; ++i)
        out.format("        %.3f %.3f %.3f,\n", 0.2 + 0.1 * i, 0.8 - 0.05 * i,
                   0.3 + 0.07 * (i % 3));
    out.text("      ]\n    }\n");
}

void writeTerrain(Output& out, int n) {
    out.text("  DEF Terrain Separator {\n");
    writeMaterials(out);
    out.text("    MaterialBinding { value PER_FACE_INDEXED }\n"
             "    NormalBinding { value PER_VERTEX_INDEXED }\n"
             "    Coordinate3 {\n      point [\n");
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column)
            out.format("        %.3f %.4f %.3f,\n", column * 1.0, heightAt(column, row), row * 1.0);
    out.text("      ]\n    }\n    Normal {\n      vector [\n");
    const double step = 0.01;
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column) {
            double dx = (heightAt(column + step, row) - heightAt(column - step, row)) / (2 * step);
            double dz = (heightAt(column, row + step) - heightAt(column, row - step)) / (2 * step);
            double length = std::sqrt(dx * dx + 1 + dz * dz);
            out.format("        %.4f %.4f %.4f,\n", -dx / length, 1 / length, -dz / length);
        }
    out.text("      ]\n    }\n    IndexedFaceSet {\n      coordIndex [\n");
    for (int row = 0; row + 1 < n; ++row)
        for (int column = 0; column + 1 < n; ++column) {
            int corner = row * n + column;
            out.format("        %d, %d, %d, %d, -1,\n", corner, corner + n, corner + n + 1,
                       corner + 1);
        }
    out.text("      ]\n      materialIndex [\n");
    for (int row = 0; row + 1 < n; ++row) {
        out.text("        ");
        for (int column = 0; column + 1 < n; ++column)
            out.format("%d, ", (row / 4 + column / 4) % kMaterialCount);
        out.text("\n");
    }
    out.text("      ]\n      normalIndex [\n");
    for (int row = 0; row + 1 < n; ++row)
        for (int column = 0; column + 1 < n; ++column) {
            int corner = row * n + column;
            out.format("        %d, %d, %d, %d, -1,\n", corner, corner + n, corner + n + 1,
                       corner + 1);
        }
    out.text("      ]\n    }\n  }\n");
}

// Shapes every later Separator may name again with USE.
void writeSharedShapes(Output& out) {
    out.text("  DEF Shared Switch {\n    whichChild -1\n"
             "    DEF Shape0 Sphere { radius 0.5 }\n"
             "    DEF Shape1 Cube { width 1 height 0.5 depth 2 }\n"
             "    DEF Shape2 Cone { bottomRadius 0.4 height 1.2 }\n"
             "    DEF Shape3 Cylinder { radius 0.3 height 2 }\n  }\n");
}

void writePrimitive(Output& out, Random& random) {
    switch (random.below(4)) {
    case 0:
        out.format("    Sphere { radius %.3f }\n", random.between(0.2, 2));
        break;
    case 1:
        out.format("    Cube { width %.3f height %.3f depth %.3f }\n", random.between(0.5, 3),
                   random.between(0.5, 3), random.between(0.5, 3));
        break;
    case 2:
        out.format("    Cone { bottomRadius %.3f height %.3f }\n", random.between(0.2, 1.5),
                   random.between(0.5, 3));
        break;
    default:
        out.format("    Cylinder { radius %.3f height %.3f }\n", random.between(0.2, 1.5),
                   random.between(0.5, 3));
        break;
    }
}

void writeSeparator(Output& out, Random& random, int index, int spread) {
    out.format("  DEF Object%d Separator {\n", index);
    out.format("    Transform {\n      translation %.3f %.3f %.3f\n"
               "      rotation 0 1 0 %.4f\n      scaleFactor %.3f %.3f %.3f\n    }\n",
               random.between(0, spread), random.between(0, 5), random.between(0, spread),
               random.between(0, 6.2832), random.between(0.5, 2), random.between(0.5, 2),
               random.between(0.5, 2));
    if (index % 5 == 0) {
        out.format("    USE Paint%d\n", random.below(kMaterialCount));
    } else {
        out.format("    Material {\n      diffuseColor %.3f %.3f %.3f\n"
                   "      specularColor %.3f %.3f %.3f\n      shininess %.3f\n    }\n",
                   random.unit(), random.unit(), random.unit(), random.unit(), random.unit(),
                   random.unit(), random.unit());
    }
    if (index % 3 == 0)
        out.format("    USE Shape%d\n", random.below(kSharedShapes));
    else
        writePrimitive(out, random);
    out.text("  }\n");
}

// With named on, every tenth Separator is followed by a USE of the one five
// before it, so the world holds as many distinct USE'd names as a tenth of
// its Separators, not just the dozen shared paints and shapes.
void writeWorld(int n, int separators, bool named) {
    Output out;
    Random random;
    out.text("#VRML V1.0 ascii\n\nSeparator {\n");
    out.text("  Info { string \"generated benchmark world\" }\n");
    for (int i = 0; i < kMaterialCount; ++i)
        out.format("  DEF Paint%d Material { diffuseColor %.3f %.3f %.3f }\n", i, random.unit(),
                   random.unit(), random.unit());
    writeSharedShapes(out);
    if (n >= 2)
        writeTerrain(out, n);
    const int spread = n >= 2 ? n : 100;
    for (int i = 0; i < separators; ++i) {
        writeSeparator(out, random, i, spread);
        if (named && i % 10 == 9)
            out.format("  USE Object%d\n", i - 5);
    }
    out.text("}\n");
}

std::optional<long long> parseCount(const char* text) {
    std::string_view digits(text);
    long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0)
        return std::nullopt;
    return value;
}

// The cheapest node there is, many times over: what is left per node is the
// converter's own bookkeeping.
void writeCubes(long long count) {
    Output out;
    out.text("#VRML V1.0 ascii\nSeparator {\n");
    for (long long i = 0; i < count; ++i)
        out.text("Cube {}\n");
    out.text("}\n");
}

// Distinct names, each defined once and named again once: the cost of the
// name lookups alone, with almost nothing else to convert.
void writePairs(long long count) {
    Output out;
    out.text("#VRML V1.0 ascii\nSeparator {\n");
    for (long long i = 0; i < count; ++i)
        out.format("DEF Pair%lld Cube {} USE Pair%lld\n", i, i);
    out.text("}\n");
}

int usage() {
    std::fputs("usage: vrml_world_generator --size BYTES\n"
               "       vrml_world_generator --terrain N --separators M\n"
               "       vrml_world_generator --cubes N\n"
               "       vrml_world_generator --named BYTES\n"
               "       vrml_world_generator --pairs N\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long long terrain = -1, separators = -1, size = -1, cubes = -1, pairs = -1;
    bool named = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::optional<long long> value = parseCount(argv[i + 1]);
        if (!value)
            return usage();
        if (std::strcmp(argv[i], "--size") == 0)
            size = *value;
        else if (std::strcmp(argv[i], "--terrain") == 0)
            terrain = *value;
        else if (std::strcmp(argv[i], "--separators") == 0)
            separators = *value;
        else if (std::strcmp(argv[i], "--cubes") == 0)
            cubes = *value;
        else if (std::strcmp(argv[i], "--pairs") == 0)
            pairs = *value;
        else if (std::strcmp(argv[i], "--named") == 0) {
            size = *value;
            named = true;
        } else
            return usage();
    }
    if (argc % 2 == 0)
        return usage();
    if (cubes >= 0) {
        writeCubes(cubes);
        return 0;
    }
    if (pairs >= 0) {
        writePairs(pairs);
        return 0;
    }
    if (size >= 0) {
        terrain = static_cast<long long>(std::sqrt(size / 2.0 / kBytesPerVertex));
        separators = static_cast<long long>(size / 2.0 / kBytesPerSeparator);
    }
    // The vertex indices of the face set are 32-bit numbers.
    if (terrain < 0 || separators < 0 || terrain > 40000 || separators > 100000000)
        return usage();
    writeWorld(static_cast<int>(terrain), static_cast<int>(separators), named);
    return 0;
}
