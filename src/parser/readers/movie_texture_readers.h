// Movies as textures: the VRML 1.0 Movie2 extension node and the VRML 2.0
// MovieTexture. Either gives the texture of the shapes after it a movie
// record; a MovieTexture also becomes a world MovieTexture node, in an
// Appearance's texture field or as a Sound's source.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "declarations.h"

struct KrNode;
struct KrObj;
struct KrTexture;
struct VpFieldInfo;
struct VpFieldList;
struct VpNodeList;

struct VpMovie2 {
    char* filename; // owned
    int32_t autoPlay;
    double framesPerSec;
    int32_t width;
    int32_t height;
    char* sound; // owned
};

struct VpMovieTexture {
    int32_t loop;
    float speed;
    double startTime;
    double stopTime;
    KrMFString url;
    int32_t repeatS;
    int32_t repeatT;
    double durationChanged; // eventOut values: accepted, never read
    int32_t isActive;
    VpMFIS isList;
};

void* krPFnewMovie2();
void krPFdelMovie2(void* data);
int krPFsetMovie2(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhMovie2(VpFieldList* field);
int krPFtrvMovie2(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoMovie2();
// Reads "framesPerSec=10, width=64, height=32, sound=\"a.wav\"" into the
// record; a keyword not in the table ends the reading. Always 0.
int parseMovie2Option(VpMovie2& movie, const char* option);

void* krPFnewMovieTexture();
void krPFdelMovieTexture(void* data);
int krPFsetMovieTexture(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhMovieTexture(VpFieldList* field);
int krPFtrvMovieTexture(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoMovieTexture();

// The texture movie from the Movie2 (VRML 1.0) or MovieTexture (VRML 2.0) in
// force: 0, -1 when none is usable, -5 without memory.
int krPFsetKrTextureMovie(KrTexture* texture);
int krPFsetKrMwMovieTexture(KrTexture* texture);
// The world MovieTexture node in force, or null; always 0.
int krPFsetNewKrMwMovieTexture(KrNode** node);
// Attaches the MovieTexture node in force to the shape object; 0 when none.
int krPFattachMovieTextureToShape(KrObj* shape);
