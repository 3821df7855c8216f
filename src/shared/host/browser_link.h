// The link to an external web browser, through which a viewer loads files.
#pragma once

struct KrUrlHash;

// The name of a local file holding the entry's contents, or null.
const char* krWwwDoLoadFile(KrUrlHash* entry);

// Keeps url as the name of the file being shown (under 512 bytes); always 0.
int krWwwSetCurrentUrl(const char* url);
