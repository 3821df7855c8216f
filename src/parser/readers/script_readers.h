// Script nodes of both VRML versions.
#pragma once

struct VpNodeList;

// Attaches the VRML 1.0 Scripts in force to the record's object; 0 or negative.
int krPFsetKrScript(VpNodeList* record);
