// Minimal bodies of calls into modules that are not built yet. Each one moves
// out of here when its module lands.

#include "base/diagnostics.h"
#include "nodes/appearance.h"
#include "nodes/geometry_props.h"
#include "nodes/node_head.h"
#include "nodes/texture.h"
#include "nodes/time_sensor.h"
#include "nodes/touch_sensor.h"

// --- Called by worlds and scene objects -------------------------------------
// Each body does what the converter needs of its module until that module
// lands: nothing, or the plain default of the record.

#include "base/node_types.h"
#include "host/url_cache.h"
#include "nodes/appearance.h"
#include "nodes/bindables.h"
#include "nodes/camera.h"
#include "nodes/event_handler.h"
#include "nodes/geometry_props.h"
#include "nodes/shape.h"
#include "nodes/texture.h"
#include "nodes/time_sensor.h"
#include "nodes/timeout.h"
#include "nodes/touch_sensor.h"
#include "scene/bounding_cube.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

#include <cstdio>

#include "host/links.h"


// Authoring information: objects carry none yet.
int krSetKrAuthInfoInKrObjExtension(KrObj*, unsigned long, KrUrlHash*) { return 0; }


