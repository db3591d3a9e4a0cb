#pragma once
// Measures of the inspector entries' header that are pure arithmetic.

namespace nodeStackLayout
{
// The pin label's width when it shares `available` pixels with the name label left of the type
// selector: both shrink together when space runs out, the pin label never below 71 % of its
// natural width (nor beyond the space).
int pinLabelWidth(double pinNatural, double nameNatural, int available);
} // namespace nodeStackLayout
