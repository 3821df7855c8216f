// The link to an external web browser, through which a viewer loads files.
#pragma once

struct KrUrlHash;

// The name of a local file holding the entry's contents, or null.
const char* krWwwDoLoadFile(KrUrlHash* entry);
