/*
 * Hands the command line to brennockMain and returns its exit status.
 */
#include "frame.h"

int main(int argc, char** argv) {
    return brennockMain(argc, argv);
}
