// ProximitySensor leaves.
#pragma once

struct KrProximitySensor;
struct KrSFVec3f;

int krGFdeleteKrProximitySensor(KrProximitySensor* sensor);
// The sensor's box in its object's coordinates, as computed when it was set up.
void krGetProximitySensorBox(const KrProximitySensor* sensor, KrSFVec3f* min, KrSFVec3f* max);
