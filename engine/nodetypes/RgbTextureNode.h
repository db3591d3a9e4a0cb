#pragma once
// The RGB colour texture: three floats in A_VALUE, the default node of texture pins whose
// default is a colour.

class AttributeContainer;

// Brings each component of A_VALUE into 0..1; NaN becomes 0. Writes only when a component changes.
void clampRgbTextureValue(AttributeContainer& attributes);
