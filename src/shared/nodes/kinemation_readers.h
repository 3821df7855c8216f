// Readers of a Kinemation motion file: one text stream holding, in this
// order, the body (segments, sites, root and joints), the capture
// description (values per frame and which values drive which joint) and the
// motion frames, one per line. The readers run one after the other on the
// same open stream and fill a KrKinBody.
//
// The tokenizer and the channel targets kept between the capture and the
// motion readers are process-wide: one file is read at a time.
#pragma once

#include <cstdio>

struct KrKinBody;

// The longest token the tokenizer takes; a longer one refuses the file.
inline constexpr int krKinMaxTokenLength = 99;

void krInitTokenizer();
// The next blank-, tab- or line-feed-separated word, or null at the end of
// the file (a word must be followed by white space) or for a word longer
// than krKinMaxTokenLength. A pushed-back word comes back unchanged.
const char* krGetToken(std::FILE* stream);
void krUngetToken();

// Each 0, or -1 after the section's report.
int krKinParseBody(std::FILE* stream, KrKinBody* body);
int krParseCapFile(std::FILE* stream, KrKinBody* body);
// Counts the line feeds from here to the end into the body's frame count and
// goes back to where it started.
int krLineCount(std::FILE* stream, KrKinBody* body);
int krLoadMov(std::FILE* stream, KrKinBody* body);
