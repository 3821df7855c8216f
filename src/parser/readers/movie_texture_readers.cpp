/*
 * Reads the VRML 1.0 Movie2 extension node and the VRML 2.0 MovieTexture into records, and turns
 * the one in force into a movie record for a texture. The set slots store fields: Movie2's option
 * text is split by a keyword table into frame rate, size and sound, and most MovieTexture fields
 * go through a store table. Traversal pushes each record onto its element stack; a VRML 2.0
 * MovieTexture is first placed (Appearance texture or Sound source) and given its world node.
 * Shape readers later call krPFsetKrTextureMovie or krPFsetKrMwMovieTexture to link a texture with
 * a new movie record, and attach the node.
 */
#include "readers/movie_texture_readers.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "attribute_bridge.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "dispatch.h"
#include "element_stack.h"
#include "host/url_cache.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/movie_texture.h"
#include "nodes/texture.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/field_store.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "traversal.h"

namespace {

// Returned when a movie record cannot be allocated, matching the -5 the header documents.
constexpr int kNoMemory = -5;
constexpr int kUnknownMime = 0;

// The record takes ownership of the read string. The old one is freed only when it is a different
// pointer, so handing the same string in twice does not free what was just stored.
void takeOverString(char*& text, void* value) {
    auto* read = static_cast<char*>(value);
    if (text != read)
        krFree(text);
    text = read;
}

// --- Movie2 ------------------------------------------------------------------------------

constexpr VpFieldInfo kMovie2Fields[] = {
    {kFieldVrml10, krGEsfString, krGEfieldFilename, "filename"},
    {kFieldVrml10, krGEsfBool, krGEfieldAutoPlay, "autoPlay"},
    {kFieldVrml10, krGEsfString, krGEfieldOption, "option"},
    {0, 0, 0, ""},
};

// A whole number or a finite decimal: the text must be that and nothing
// else, apart from blanks around it. "inf" and "nan", which the conversion
// takes, are no rate a file can be written with.
template <typename Number> bool readWhole(std::string_view text, Number& out) {
    // Blanks and a leading '+' are stripped by hand because from_chars takes neither; " +12 "
    // becomes "12" and reads as 12.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text fails the read: "10fps" stops the conversion at 'f', so end falls short of the
    // text's end. Empty text, or a lone "+", also fails.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    if constexpr (std::is_floating_point_v<Number>)
        if (!std::isfinite(value))
            return false;
    out = value;
    return true;
}

// On a failed read the field keeps its earlier value (4.0 frames, 128 by 128 from krPFnewMovie2),
// with only a warning.
void setFramesPerSec(VpMovie2& movie, std::string_view value) {
    if (!readWhole(value, movie.framesPerSec))
        krPFwarning("setFramesPerSec", "fails to get value.");
}
void setWidth(VpMovie2& movie, std::string_view value) {
    if (!readWhole(value, movie.width))
        krPFwarning("setWidth", "fails to get value.");
}
void setHeight(VpMovie2& movie, std::string_view value) {
    if (!readWhole(value, movie.height))
        krPFwarning("setHeight", "fails to get value.");
}
void setSound(VpMovie2& movie, std::string_view value) {
    // The sound name stands between backslash-quote pairs in the option text.
    if (value.size() >= 3 && value.starts_with("\\\""))
        value.remove_prefix(2);
    // `\"a.wav\"` becomes `a.wav`; `\"\"` loses both pairs and leaves an empty name. A lone `\"`
    // (two characters) is kept as it stands.
    if (value.size() >= 2 && value.ends_with("\\\""))
        value.remove_suffix(2);
    // The view is a slice up to a comma and carries no terminator, so a terminated copy is made.
    // If allocation fails, the earlier sound is kept.
    char* copy = static_cast<char*>(krMalloc(value.size() + 1));
    if (copy == nullptr) {
        krPFwarning("setSound", "cannot allocate memory for sound.");
        return;
    }
    std::memcpy(copy, value.data(), value.size());
    copy[value.size()] = '\0';
    // The old name is released only once the new copy exists.
    krFree(movie.sound);
    movie.sound = copy;
}

struct OptionKeyword {
    std::string_view keyword;
    void (*handle)(VpMovie2& movie, std::string_view value);
};
// A keyword matches as a prefix of the remaining text, with no check of what follows. A new
// keyword must not begin with an existing one, or the earlier row would take it.
constexpr OptionKeyword kOptionKeywords[] = {
    {"framesPerSec", setFramesPerSec},
    {"width", setWidth},
    {"height", setHeight},
    {"sound", setSound},
};

// ASCII letters only; used to find where the next keyword starts.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// --- MovieTexture ----------------------------------------------------------------------------

constexpr VpFieldInfo kMovieTextureFields[] = {
    {kExposedField, krGEsfBool, krGEfieldLoop, "loop"},
    {kExposedField, krGEsfFloat, krGEfieldSpeed, "speed"},
    {kExposedField, krGEsfTime, krGEfieldStartTime, "startTime"},
    {kExposedField, krGEsfTime, krGEfieldStopTime, "stopTime"},
    {kExposedField, krGEmfString, krGEfieldUrl, "url"},
    {kField, krGEsfBool, krGEfieldRepeatS, "repeatS"},
    {kField, krGEsfBool, krGEfieldRepeatT, "repeatT"},
    {kEventOut, krGEsfFloat, krGEfieldDuration_changed, "duration_changed"},
    {kEventOut, krGEsfBool, krGEfieldIsActive, "isActive"},
    {0, 0, 0, ""},
};
// Speed and url have no row: krPFsetMovieTexture handles them itself.
constexpr FieldStore kMovieTextureStores[] = {
    KR_FIELD_STORE(VpMovieTexture, krGEfieldLoop, Int32, loop),
    KR_FIELD_STORE(VpMovieTexture, krGEfieldStartTime, Float, startTime),
    KR_FIELD_STORE(VpMovieTexture, krGEfieldStopTime, Float, stopTime),
    KR_FIELD_STORE(VpMovieTexture, krGEfieldRepeatS, Int32, repeatS),
    KR_FIELD_STORE(VpMovieTexture, krGEfieldRepeatT, Int32, repeatT),
    KR_FIELD_STORE(VpMovieTexture, krGEfieldDuration_changed, EventValue, durationChanged),
    KR_FIELD_STORE(VpMovieTexture, krGEfieldIsActive, EventValue, isActive),
    KR_FIELD_STORE(VpMovieTexture, krGEfieldIS, Interface, isList),
};

// A MovieTexture stands in an Appearance's texture field or as a Sound's
// source; elsewhere it is skipped (message 210).
bool placedForMovie(const VpNodeList* record) {
    // A record under krPFdefaultParent() is accepted without looking at where it stands.
    if (record->parent == krPFdefaultParent())
        return true;
    // Only a result of 1 from krPFjudgeTravNode counts as a match.
    return krPFjudgeTravNode(record, "Appearance", "texture") == 1 ||
           krPFjudgeTravNode(record, "Sound", "source") == 1;
}

} // namespace

// --- Movie2 slots
// ---------------------------------------------------------------------------------

void* krPFnewMovie2() {
    // No filename, autoPlay 1, 4.0 frames per second, 128 by 128, no sound.
    return newRecord("krPFnewMovie2", "VpMovie2", VpMovie2{nullptr, 1, 4.0, 128, 128, nullptr});
}

void krPFdelMovie2(void* data) {
    // Null data is tolerated; the owned strings go before the record itself.
    if (auto* movie = static_cast<VpMovie2*>(data); movie != nullptr) {
        krFree(movie->filename);
        krFree(movie->sound);
    }
    deleteRecord<VpMovie2>(data);
}

// -1 when the record has no data or the field is not one of the three Movie2 fields.
int krPFsetMovie2(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr);
    auto* movie = recordDataOf<VpMovie2>(record);
    if (movie == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldFilename:
        takeOverString(movie->filename, value);
        return 0;
    case krGEfieldAutoPlay:
        movie->autoPlay = *static_cast<const int32_t*>(value);
        return 0;
    case krGEfieldOption: {
        // The option text is parsed and then freed here; the record keeps none of it.
        auto* option = static_cast<char*>(value);
        const int result = parseMovie2Option(*movie, option);
        krFree(option);
        return result;
    }
    default:
        return -1;
    }
}

int parseMovie2Option(VpMovie2& movie, const char* option) {
    std::string_view rest = option != nullptr ? option : "";
    // "framesPerSec=10, width=64": framesPerSec matches, "=" is stripped, handle gets "10". Rest
    // is " width=64", the blank is skipped, and handle gets "64". With no comma left, reading
    // ends.
    while (!rest.empty()) {
        const OptionKeyword* row = nullptr;
        for (const OptionKeyword& candidate : kOptionKeywords)
            if (rest.starts_with(candidate.keyword)) {
                row = &candidate;
                break;
            }
        // An unknown keyword stops the reading; values already set stay.
        if (row == nullptr)
            return 0;
        rest.remove_prefix(row->keyword.size());
        // Blanks and '=' are all dropped, so "width = 64", "width=64" and "width64" read alike.
        while (!rest.empty() &&
               (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '='))
            rest.remove_prefix(1);
        // A value runs to the next comma, or to the end when there is none (substr with npos); a
        // value therefore cannot hold a comma.
        const std::size_t comma = rest.find(',');
        row->handle(movie, rest.substr(0, comma));
        if (comma == std::string_view::npos)
            return 0;
        rest.remove_prefix(comma + 1);
        // Blanks, quotes, digits and anything else not a letter are dropped before the next
        // keyword.
        while (!rest.empty() && !isLetter(rest.front()))
            rest.remove_prefix(1);
    }
    return 0;
}

int krPFsrhMovie2(VpFieldList* field) {
    return krPFsearchFieldInfo(kMovie2Fields, field);
}

int krPFtrvMovie2(VpNodeList* record) {
    assert(record != nullptr);
    // Pushed as the Movie2 element so that krPFsetKrTextureMovie finds it through recordInForce.
    return pushPropertyRecord(krPEelementMovie2, record);
}

const VpFieldInfo* krPFgetFieldInfoMovie2() {
    return kMovie2Fields;
}

// --- MovieTexture slots ------------------------------------------------------------------------

void* krPFnewMovieTexture() {
    // Speed 1 and both repeats on; loop, times and events start at zero, and the url list starts
    // empty.
    VpMovieTexture defaults{};
    defaults.speed = 1.0f;
    defaults.repeatS = 1;
    defaults.repeatT = 1;
    krPFinitMFIS(&defaults.isList);
    return newRecord("krPFnewMovieTexture", "VpMovieTexture", defaults);
}

void krPFdelMovieTexture(void* data) {
    if (auto* movie = static_cast<VpMovieTexture*>(data); movie != nullptr)
        krGFclearMFString(&movie->url);
    deleteRecord<VpMovieTexture>(data);
}

int krPFsetMovieTexture(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr);
    auto* movie = recordDataOf<VpMovieTexture>(record);
    if (movie == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldSpeed:
        // Speed arrives as a double and is narrowed to the record's float.
        movie->speed = static_cast<float>(*static_cast<const double*>(value));
        return 0;
    case krGEfieldUrl: {
        auto* read = static_cast<KrMFString*>(value);
        // As with strings, the old list is released unless the same array comes back. The record
        // then takes over the read entries by copying the list head.
        if (movie->url.array != read->array)
            krGFclearMFString(&movie->url);
        movie->url = *read;
        return 0;
    }
    default:
        return storeFieldByTable(kMovieTextureStores, record, field, value);
    }
}

int krPFsrhMovieTexture(VpFieldList* field) {
    return krPFsearchFieldInfo(kMovieTextureFields, field);
}

int krPFtrvMovieTexture(VpNodeList* record) {
    assert(record != nullptr);
    switch (record->version) {
    case krGEversionMovingWorlds:
        // Misplaced nodes are skipped with 0, so traversal of the rest of the file goes on.
        if (!placedForMovie(record)) {
            skipRecordSubtree(record);
            return 0;
        }
        // The world node must exist before the push, since krPFsetKrMwMovieTexture reads it from
        // the top record's mwNode.
        if (const int result = krPFcreateKrMwNode(record); result != 0) {
            krPFwarning("krPFtrvMovieTexture", "krPFcreateKrMwNode( ) failed.");
            return result;
        }
        return pushPropertyRecord(krPEelementMovieTexture, record);
    case krGEversionVRML10:
        // A VRML 1.0 MovieTexture is only pushed; no world node is made for it.
        return pushPropertyRecord(krPEelementMovieTexture, record);
    default:
        return -1;
    }
}

const VpFieldInfo* krPFgetFieldInfoMovieTexture() {
    return kMovieTextureFields;
}

// --- Texture movies ---------------------------------------------------------------------------

int krPFsetKrTextureMovie(KrTexture* texture) {
    assert(texture != nullptr);
    const VpNodeList* record = recordInForce(krPEelementMovie2);
    const auto* values = record != nullptr ? static_cast<VpMovie2*>(record->nodeData) : nullptr;
    if (values == nullptr)
        return -1;
    // A Movie2 without a filename gives no movie; the warning names the node's line.
    if (values->filename == nullptr) {
        krPFverboseWarning("krPFsetKrTextureMovie",
                           "Line %lu: 'filename' field should be specified in Movie2 node.",
                           record->line);
        return -1;
    }
    // The movie is made before the image load, so a failed load must delete it again.
    KrTextureMovie* movie = krNewMovie();
    if (movie == nullptr) {
        krPFwarning("krPFsetKrTextureMovie", "krNewMovie( ) failed.");
        return kNoMemory;
    }
    // An image already on the texture is kept; only an empty one is loaded from the filename.
    if (texture->image == nullptr) {
        texture->image = krPFwwwLoadFile(values->filename);
        if (texture->image == nullptr) {
            krDeleteTextureMovie(movie);
            return -1;
        }
        texture->image->mime_type = kUnknownMime;
    }
    movie->play = values->autoPlay;
    movie->width = values->width;
    movie->height = values->height;
    movie->frameRate = values->framesPerSec;
    movie->version = record->version;
    movie->texture = texture;
    // Texture and movie point at each other.
    texture->movie = movie;
    return 0;
}

int krPFsetKrMwMovieTexture(KrTexture* texture) {
    assert(texture != nullptr && "pTexture != NULL");
    // Values come from the record in force, while the world node comes from the top of the
    // MovieTexture element.
    const VpNodeList* record = recordInForce(krPEelementMovieTexture);
    const auto* values =
        record != nullptr ? static_cast<VpMovieTexture*>(record->nodeData) : nullptr;
    if (values == nullptr)
        return -1;
    // An empty url list gives no movie, even when a node exists.
    if (values->url.count < 1) {
        krPFverboseWarning("krPFsetKrMwMovieTexture",
                           "Warning: Line %lu: 'url' field is not specified in MovieTexture node.",
                           record->line);
        return -1;
    }
    const auto* top = static_cast<VpNodeList*>(krPFgetDataInVpElement(krPEelementMovieTexture));
    auto* node = top != nullptr ? reinterpret_cast<KrMwMovieTexture*>(top->mwNode) : nullptr;
    if (node == nullptr)
        return -1;
    KrTextureMovie* movie = krNewMovie();
    if (movie == nullptr) {
        krPFwarning("krPFsetKrMwMovieTexture", "cannot allocate memory for KrTextureMovie.");
        return kNoMemory;
    }
    // A node plays one movie; a shape after another one gets its own
    // record, and the node follows the newest.
    movie->texture = texture;
    movie->node = node;
    node->movie = movie;
    node->texture = texture;
    texture->movie = movie;
    // The texture takes the node's first url entry as its image, only when it has none and that
    // entry is set.
    if (texture->image == nullptr && node->url.count > 0 && node->url.entries[0] != nullptr) {
        texture->image = node->url.entries[0];
        texture->image->mime_type = kUnknownMime;
    }
    // MovieTexture has no rate field, so the frame rate is fixed at 4.0.
    movie->frameRate = 4.0;
    // Loop and speed are stored twice: in the movie's own fields and in nodeLoop and nodeSpeed.
    movie->loop = values->loop;
    movie->nodeLoop = values->loop;
    movie->speed = values->speed;
    movie->nodeSpeed = values->speed;
    movie->version = record->version;
    movie->startTime = values->startTime;
    movie->stopTime = values->stopTime;
    movie->repeatS = values->repeatS;
    movie->repeatT = values->repeatT;
    return 0;
}

int krPFsetNewKrMwMovieTexture(KrNode** node) {
    assert(node != nullptr && "ppKrMwNode != NULL");
    const auto* record =
        static_cast<const VpNodeList*>(krPFgetDataInVpElement(krPEelementMovieTexture));
    *node = record != nullptr ? record->mwNode : nullptr;
    return 0;
}

int krPFattachMovieTextureToShape(KrObj* shape) {
    assert(shape != nullptr);
    auto* record = static_cast<VpNodeList*>(krPFgetDataInVpElement(krPEelementMovieTexture));
    // No MovieTexture, or one without a world node, is not an error.
    if (record == nullptr || record->mwNode == nullptr)
        return 0;
    // A failed attach leaves the node in the world, where it stays listed.
    if (const int result = krPFattachKrMwNodeToShape(shape, record->mwNode, record); result != 0) {
        krPFwarning("krPFattachMovieTextureToShape", "krGFattachMovieTextureToShape( ) failed.");
        return result;
    }
    return 0;
}

// --- Dispatch rows -------------------------------------------------------------------------------

const VpNodeReader krPFMovie2Reader = {krPFnewMovie2, krPFdelMovie2, krPFsetMovie2,
                                       krPFsrhMovie2, krPFtrvMovie2, nullptr,
                                       nullptr,       nullptr,       krPFgetFieldInfoMovie2};

// As with Movie2, the leaf and rest slots that the PointSet row fills stay null here.
const VpNodeReader krPFMovieTextureReader = {krPFnewMovieTexture,
                                             krPFdelMovieTexture,
                                             krPFsetMovieTexture,
                                             krPFsrhMovieTexture,
                                             krPFtrvMovieTexture,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             krPFgetFieldInfoMovieTexture};
