#pragma once
// The pins and upgrade steps that the render kernel node types share. Texts that differ between
// kernels are parameters; everything else is declared once here.

#include <cstdint>

#include "nodes/NodePinInfo.h"

class Node;
class NodePinArray;

constexpr const char* maxSamplesDescription = "Number of samples per pixel reached to stop rendering.";
constexpr const char* filterSizeDescription = "Film splatting width (to reduce aliasing).";
constexpr const char* alphaShadowsDescription = "Enables direct light through opacity maps";
// The coherent ratio that an older item's coherent mode stands for.
constexpr float coherentModeRatio = 0.35f;

NodePinInfo maxSamplesPin(const char* label);
NodePinInfo rayEpsilonPin(const char* description);
NodePinInfo filterSizePin(const char* label, const char* description, float value);
NodePinInfo pathTermPowerPin();
NodePinInfo alphaShadowsPin(const char* label, const char* description, bool value, uint32_t minVersion = 0);
NodePinInfo alphaChannelPin();
NodePinInfo keepEnvironmentPin();
NodePinInfo coherentRatioPin();
NodePinInfo staticNoisePin();
NodePinInfo coherentModePin();
// Deprecated in the path kernels (endVersion 2.1), current in the preview kernel.
NodePinInfo rrProbabilityPin(const char* description, uint32_t endVersion);
NodePinInfo pathDiffuseDepthPin();
NodePinInfo pathSpecularDepthPin();
NodePinInfo pathDepthPin(const char* label, const char* description, uint32_t endVersion);
NodePinInfo causticBlurPin(uint32_t flags);
NodePinInfo giClampPin();

// Items with coherent mode on get the coherent ratio it stood for.
void upgradeCoherentMode(Node& node, const NodePinArray* oldPins);
// The single path depth of old items becomes both the diffuse and the specular depth.
void upgradePathDepth(Node& node, const NodePinArray* oldPins);
// Versions 2.2.0.2 to 2.22 could store the keep-environment pin without its value node.
void restoreKeepEnvironment(Node& node, int32_t oldVersion);
