// The traversal that turns the parser-node list into the scene objects,
// leaves and VRML 2.0 nodes of the parser's world.
#pragma once

struct KrNode;
struct KrUrlHash;
struct KrWorld;
struct VpNodeList;

// Lets the record's trv slot build its part of the world and sets the
// record's next-after-subtree word.
int krPFtrvNode(VpNodeList* record);

// The world objects are created in, and the world of the main file.
void krPFsetKrWorld(KrWorld* world);
KrWorld* krPFgetKrWorld();
void krPFsetMainKrWorld(KrWorld* world);
KrWorld* krPFgetMainKrWorld();
void krPFclrKrWorld();

int krPFsetKrAuthInfoInKrNode(KrNode* node, int source, unsigned long line, KrUrlHash* entry);
