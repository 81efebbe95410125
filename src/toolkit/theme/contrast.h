#pragma once

// Contrast between tones (L*), as the WCAG ratio of relative luminances.
namespace qv::theme {

// 1..21; arguments are clamped to 0..100.
double contrastRatioOfTones(double toneA, double toneB);
// The tone lighter (darker) than `tone` that reaches `ratio`, or -1 when no tone in 0..100 does.
double lighterTone(double tone, double ratio);
double darkerTone(double tone, double ratio);
// As above, but 100 (0) when the ratio cannot be reached.
double lighterToneOrWhite(double tone, double ratio);
double darkerToneOrBlack(double tone, double ratio);

}  // namespace qv::theme
