#include "url_list.h"

#include "options.h"
#include "parser_messages.h"
#include "paths.h"

// Nothing records inline files yet, so there is nothing to convert.
int krPF1to2dumpForInline() {
    krPF1to2dumpDeleteUrlList();
    return 0;
}

void krPF1to2dumpDeleteUrlList() {
    krPFdumpRmDir(krPF1to2dumpGetTmpDir());
    if (krPF1to2dumpOptions().childRun) {
        krPFpopFileName();
    }
    krPF1to2dumpInitUrlList();
}
