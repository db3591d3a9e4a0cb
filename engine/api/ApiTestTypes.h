#pragma once
// The node types the interface's tests build items of, registered through the node system on
// first use. Clients see them only through their type ids, as they see catalogue types.

#include "api/zizuza.h"

namespace apiTestTypes
{
// One single attribute of every value type: A_CAN_WRAP_X bool, A_PIN_COUNT int, A_SIZE int2,
// A_CAM_PAN_MOD_KEY int3, A_CAM_ROT_MOD_KEY int4, A_VALUE float (0.5), A_ASPECT_RATIO float2,
// A_COLOR float3 (0.1, 0.2, 0.3), A_CAM_ZOOM_MOD_KEY float4, A_TRANSFORM matrix, A_TYPE byte,
// A_FILENAME file name, A_BACKGROUND_IMAGE_PATH text ("sky").
Zizuza::NodeType valuesType();
// Arrays as a mesh holds them, one of every element type: A_CAN_WRAP_Y bool, A_VERTICES_PER_POLY
// and A_POLY_VERTEX_INDICES int, A_IMAGE_PAN_MOD_KEY int2, A_IMAGE_PAN_INVERT_FLAG int3,
// A_ALLOW_STATISTICS_COLLECTION int4, A_HAIR_THICKNESS float, A_HAIR_UVS float2, A_VERTICES and
// A_NORMALS float3, A_HAIR_VERTEX_SPEED float4, A_TRANSFORMS matrix, A_MATERIAL_NAMES and
// A_OBJECT_NAMES text, A_ACTIVE_RENDER_DEVICES_LIST file name, A_BUFFER bytes; and the single
// A_CONSTANT_TOPOLOGY and A_RELOAD bools and A_FILENAME.
Zizuza::NodeType meshType();
// Float output with the float input pins P_AMOUNT and P_INPUT (no default nodes), A_VALUE
// and A_COLOR, both single floats.
Zizuza::NodeType consumerType();
// Float output with one input pin of each value type, all with default value nodes: P_INVERT
// bool (true), P_AMOUNT float in [0, 1] (0.5), P_POSITION float3 in [0, 1] (0.1, 0.2, 0.3),
// P_OCTAVES int in [1, 16] (5), P_RESOLUTION int2 in [1, 4096] (640, 480), P_SIZE int3 in
// [0, 100] (1, 2, 3), P_BORDER_MODE enum of 0, 2 and 5 (0), P_TRANSFORM transform,
// P_INPUT text ("default"), P_TEXTURE texture in [0, 1] (grey 0.7).
Zizuza::NodeType pinValuesType();
// How often items of the three types ran their own evaluation.
int evaluationCount(const Zizuza::ApiItem* item);
} // namespace apiTestTypes
