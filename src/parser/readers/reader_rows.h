// The rows the node reader files export, one per VRML node type they read.
// The dispatch table points its built-in rows at them.
#pragma once

#include "dispatch.h"

// Each row is declared extern here so that the const definition in its reader file, which sees
// this header, gets external linkage. A const object at namespace scope otherwise has internal
// linkage, and the dispatch table could not refer to it.
extern const VpNodeReader krPFMatrixTransformReader;
extern const VpNodeReader krPFRotationReader;
extern const VpNodeReader krPFScaleReader;
extern const VpNodeReader krPFTranslationReader;
// Separator and TransformSeparator are VRML 1.0 grouping nodes, while Billboard, Collision, Group
// and Transform below are VRML 2.0 ones. One table holds the readers of both versions, as the
// Script reader's version checks show.
extern const VpNodeReader krPFSeparatorReader;
extern const VpNodeReader krPFTransformSeparatorReader;
extern const VpNodeReader krPFBillboardReader;
extern const VpNodeReader krPFCollisionReader;
extern const VpNodeReader krPFGroupReader;
extern const VpNodeReader krPFLODReader;
extern const VpNodeReader krPFSwitchReader;
extern const VpNodeReader krPFTransformReader;
// Cube is the VRML 1.0 box primitive and Box its VRML 2.0 counterpart, so each has its own row.
extern const VpNodeReader krPFCubeReader;
extern const VpNodeReader krPFBoxReader;
extern const VpNodeReader krPFConeReader;
extern const VpNodeReader krPFCylinderReader;
extern const VpNodeReader krPFShapeReader;
extern const VpNodeReader krPFSphereReader;
extern const VpNodeReader krPFMaterialBindingReader;
extern const VpNodeReader krPFNormalBindingReader;
extern const VpNodeReader krPFMaterialReader;
extern const VpNodeReader krPFInfoReader;
extern const VpNodeReader krPFWorldInfoReader;
extern const VpNodeReader krPFDirectionalLightReader;
extern const VpNodeReader krPFPointLightReader;
extern const VpNodeReader krPFSpotLightReader;
extern const VpNodeReader krPFCoordinate3Reader;
extern const VpNodeReader krPFNormalReader;
extern const VpNodeReader krPFColorReader;
extern const VpNodeReader krPFTextureCoordinate2Reader;
extern const VpNodeReader krPFIndexedFaceSetReader;
extern const VpNodeReader krPFWWWInlineReader;
extern const VpNodeReader krPFSpinGroupReader;
extern const VpNodeReader krPFWWWAnchorReader;
extern const VpNodeReader krPFOrthographicCameraReader;
extern const VpNodeReader krPFPerspectiveCameraReader;
extern const VpNodeReader krPFViewpointReader;
// Texture2 and Texture2Transform come from VRML 1.0, while ImageTexture, PixelTexture and
// MovieTexture serve the VRML 2.0 texture field.
extern const VpNodeReader krPFTexture2Reader;
extern const VpNodeReader krPFTransparentTexture2Reader;
extern const VpNodeReader krPFTexture2TransformReader;
extern const VpNodeReader krPFImageTextureReader;
extern const VpNodeReader krPFPixelTextureReader;
extern const VpNodeReader krPFFontStyleReader;
extern const VpNodeReader krPFShapeHintsReader;
extern const VpNodeReader krPFKavo_BindSharedNodeReader;
extern const VpNodeReader krPFIndexedLineSetReader;
extern const VpNodeReader krPFAttributesReader;
extern const VpNodeReader krPFCalendarTaskReader;
extern const VpNodeReader krPFEventHandlerReader;
extern const VpNodeReader krPFPeriodicTaskReader;
extern const VpNodeReader krPFSporadicTaskReader;
extern const VpNodeReader krPFElevationGridReader;
extern const VpNodeReader krPFExtrusionReader;
extern const VpNodeReader krPFPointSetReader;
extern const VpNodeReader krPFAmbientSoundReader;
extern const VpNodeReader krPFSoundReader;
extern const VpNodeReader krPFAudioClipReader;
extern const VpNodeReader krPFMovie2Reader;
extern const VpNodeReader krPFMovieTextureReader;
