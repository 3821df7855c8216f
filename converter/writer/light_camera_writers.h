// The VRML 1.0 lights and cameras: DirectionalLight, PointLight and SpotLight
// become the VRML 2.0 light of the same name, OrthographicCamera and
// PerspectiveCamera a Viewpoint. The reader put each node's own placement
// (direction, location, position, orientation) into its object's transform
// as well as into its leaf; these writers take it out again, so that the
// placement is applied once, by the node's own fields, inside the transforms
// that were in force before the node. Each returns 0 or the first failure of
// the extension blocks or of the Transform wrapper.
#pragma once

#include "base/rotate_trans.h"

struct KrObj;

int krPF1to2dumpDirectionalLight(KrObj* object);
// The DirectionalLight with outer applied after the transforms before it:
// for a light written outside the groups it stood in.
int writeTurnedDirectionalLight(KrObj* object, const KrRotateTrans& outer);
int krPF1to2dumpPointLight(KrObj* object);
int krPF1to2dumpSpotLight(KrObj* object);
int krPF1to2dumpOrthographicCamera(KrObj* object);
int krPF1to2dumpPerspectiveCamera(KrObj* object);

// The point and spot lights measure the world once per conversion; the
// measure is dropped when the conversion ends.
void forgetWorldExtent();
