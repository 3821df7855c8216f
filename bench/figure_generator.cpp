// Writes a Kinemation figure for the converter benchmark: a VRML 1.0 model
// whose Info names a motion file, and that motion file, with one model part
// per segment. The segments hang four to a segment, so the tree stays a few
// joints deep however many there are; one joint turns over the frames. The
// same arguments always give the same bytes.
//
//   kinemation_figure_generator --segments S --frames F --folder DIR
//
// writes DIR/figure.wrl (convert this one) and DIR/figure.mtn.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr long long kChildrenPerSegment = 4;

std::optional<long long> parseCount(const char* text) {
    std::string_view digits(text);
    long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 1)
        return std::nullopt;
    return value;
}

void writeModel(std::ofstream& out, long long segments) {
    out << "#VRML V1.0 ascii\nSeparator {\n  DEF Kinemation Info { string \"figure.mtn\" }\n";
    for (long long s = 0; s < segments; ++s)
        out << "  DEF s" << s << " Separator { Separator { Translation { translation " << s % 97
            << " " << s / 97 << " 0 } Cube { width 0.5 height 0.5 depth 0.5 } } }\n";
    out << "}\n";
}

void writeMotion(std::ofstream& out, long long segments, long long frames) {
    out << "bgnbody\nname figure\n";
    for (long long s = 0; s < segments; ++s) {
        out << "bgnsegment\nname s" << s << "\nscale 1 1 1\n"
            << "bgnsite\nname top\nxfm 0 0 0 0 0 0\nendsite\n";
        for (long long c = 0; c < kChildrenPerSegment; ++c)
            out << "bgnsite\nname c" << c << "\nxfm " << c << " -1 0 0 0 0\nendsite\n";
        out << "endsegment\n";
    }
    out << "root s0.top xfm 0 0 0 0 0 0\n";
    for (long long s = 1; s < segments; ++s)
        out << "bgnjoint\nname j" << s << "\nconnect s" << (s - 1) / kChildrenPerSegment << ".c"
            << (s - 1) % kChildrenPerSegment << " s" << s << ".top\nendjoint\n";
    out << "endbody\nbgncapture\nbgninput\nname walk\nfile 9\nfilename walk.dat\nendinput\n";
    if (segments > 1)
        out << "bgntarget\nobject joint figure.j1\ntype angles 7\nendtarget\n";
    out << "endcapture\n";
    for (long long f = 0; f < frames; ++f)
        out << "0 " << f % 10 << " 0 0 " << f % 360 << " 0 " << f % 90 << " 0 0\n";
}

int usage() {
    std::fputs("usage: kinemation_figure_generator --segments S --frames F --folder DIR\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long long segments = 0, frames = 0;
    std::string folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--folder") == 0) {
            folder = argv[i + 1];
            continue;
        }
        const std::optional<long long> value = parseCount(argv[i + 1]);
        if (!value)
            return usage();
        if (std::strcmp(argv[i], "--segments") == 0)
            segments = *value;
        else if (std::strcmp(argv[i], "--frames") == 0)
            frames = *value;
        else
            return usage();
    }
    if (argc % 2 == 0 || segments < 1 || frames < 1 || folder.empty())
        return usage();
    std::ofstream model(folder + "/figure.wrl", std::ios::binary);
    std::ofstream motion(folder + "/figure.mtn", std::ios::binary);
    if (!model || !motion) {
        std::fprintf(stderr, "kinemation_figure_generator: cannot write in %s\n", folder.c_str());
        return 1;
    }
    writeModel(model, segments);
    writeMotion(motion, segments, frames);
    return model && motion ? 0 : 1;
}
