// The user's person: the avatar object that carries the user's eye camera and
// lights, kept under the bound camera's parent and in step with it.
#pragma once

struct KrObj;
struct KrWorld;

// Switches the person's lights, attaches it to the bound camera and places
// it; the viewer's krRestoreCameraWRT result, or -1 without a person or world.
int krInitPerson(KrObj* person);
int krTurnPersonLight(KrObj* person, int state);
int krIsPersonLightON(KrObj* person);
// 0, or -1 when the world has no person or the tree refuses the move.
int krGFattachPersonToBoundCamera(KrWorld* world);
KrObj* krGFgetBodyForNavi(KrWorld* world);
int krGFadjustPersonToBoundCamera(KrWorld* world);
int krGFresetPersonEyeTilt(KrWorld* world);
// 1 for a DirectionalLight, PointLight or SpotLight object, else 0.
int isKrCameraOrSwitch(const KrObj* obj);
