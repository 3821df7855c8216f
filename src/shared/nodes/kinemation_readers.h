// Readers of a Kinemation motion file: one text stream holding, in this
// order, the body (segments, sites, root and joints), the capture
// description (values per frame and which values drive which joint) and the
// motion frames, one per line. The readers run one after the other on the
// same open stream and fill a KrKinBody.
//
// The tokenizer and the channel targets kept between the capture and the
// motion readers are process-wide: one file is read at a time.
//
// A reader that fails reports nothing itself: it says why in
// krKinReadingFailure, and the figure names the file and the line with it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct KrKinBody;

// The longest token the tokenizer takes; a longer one refuses the file.
inline constexpr int krKinMaxTokenLength = 99;

void krInitTokenizer();
// The next blank-, tab- or line-feed-separated word, or null at the end of
// the file (a word must be followed by white space) or for a word longer
// than krKinMaxTokenLength. A pushed-back word comes back unchanged.
const char* krGetToken(std::FILE* stream);
void krUngetToken();

// Each 0, or -1 with the reason in krKinReadingFailure.
int krKinParseBody(std::FILE* stream, KrKinBody* body);
int krParseCapFile(std::FILE* stream, KrKinBody* body);
// Counts the line feeds from here to the end into the body's frame count and
// goes back to where it started.
int krLineCount(std::FILE* stream, KrKinBody* body);
int krLoadMov(std::FILE* stream, KrKinBody* body);

// The most rotations (segments and the root, times frames) a figure may
// hold: 72 bytes each, so about 300 MB. A few bytes of motion file can claim
// many frames for a body of many segments.
inline constexpr std::int64_t krKinMaxRotations = std::int64_t{1} << 22;

// A word of a motion file as a report shows it: in double quotes, with a
// byte that is no printable ASCII as \xNN.
std::string krKinQuotedWord(std::string_view word);

// Why the last reader that failed did so ("segment \"hips\" is declared
// twice"); empty after krInitTokenizer. The line it was reading when it
// failed, from 1, or 0 at the end of the file.
const std::string& krKinReadingFailure();
long krKinReadingFailureLine();
