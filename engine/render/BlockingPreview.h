#pragma once
// A preview rendered while the caller waits: the node is compiled by a shader system of its own,
// filed as a job and, once a render thread delivered it, copied into the caller's buffer as
// packed 8-bit RGBA rows (width x height x 4 bytes, first row first).

#include <cstdint>

class NodeItem;
class PreviewJobManager;

// False after an error line when there is no buffer or no render thread to render the job, and
// when the image failed or came as floats (the buffer is then untouched).
bool renderPreviewBlocking(PreviewJobManager& manager, NodeItem* node, std::uint32_t maxSamples, std::uint64_t size,
                           std::int32_t previewType, std::uint8_t* output, float objectSize);
