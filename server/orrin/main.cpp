/*
 * Entry point: passes the command line to orrinMain and returns its exit status.
 */
#include "orrin/frame.h"

int main(int argc, char** argv) {
    return orrin::orrinMain(argc, argv);
}
