// The 31 easing curves that shape tweens, and their script names.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Curve indices as scripts name them in `ease`; 0 is linear.
enum EASE : int32_t {
    EASE_LINEAR = 0,
    EASE_IN_QUAD, EASE_OUT_QUAD, EASE_INOUT_QUAD,
    EASE_IN_CUBIC, EASE_OUT_CUBIC, EASE_INOUT_CUBIC,
    EASE_IN_QUART, EASE_OUT_QUART, EASE_INOUT_QUART,
    EASE_IN_QUINT, EASE_OUT_QUINT, EASE_INOUT_QUINT,
    EASE_IN_EXPO, EASE_OUT_EXPO, EASE_INOUT_EXPO,
    EASE_IN_CIRC, EASE_OUT_CIRC, EASE_INOUT_CIRC,
    EASE_IN_SINE, EASE_OUT_SINE, EASE_INOUT_SINE,
    EASE_IN_BACK, EASE_OUT_BACK, EASE_INOUT_BACK,
    EASE_IN_ELASTIC, EASE_OUT_ELASTIC, EASE_INOUT_ELASTIC,
    EASE_IN_BOUNCE, EASE_OUT_BOUNCE, EASE_INOUT_BOUNCE,
    EASE_COUNT
};

// The index of a script name ("easein_quad" ... "easeinout_bounce"); any other text is 0.
int32_t EaseFromName(const std::string& name);
// The script name of an index; empty for 0 and for indices outside the table.
const char* EaseName(int32_t ease);
// Every script name in index order, separated by spaces: the words a tag's `ease` may be.
const char* EaseNameList();

// The value of curve `ease` at time t of a run of length d that starts at b and changes by c.
// `overshoot` is the back curves' overshoot and the elastic curves' amplitude, `period` the
// elastic period; 0 selects their defaults. Indices outside 1..30 are linear.
double Ease(int32_t ease, double t, double b, double c, double d, double overshoot = 0.0,
            double period = 0.0);

// A curve of its own in place of the table's, with the same arguments but no shape settings.
using EaseCurve = double (*)(double t, double b, double c, double d);

// The volume fades' quarter sines: b + c·(1 − cos(T·π/2)) and b + c·sin(T·π/2), T = t / d.
// Unlike rows 19 and 20 they take π/2 in full double precision and add the change as a whole:
// the sound was tuned with these numbers, the layers with the others.
double VolumeEaseIn(double t, double b, double c, double d);
double VolumeEaseOut(double t, double b, double c, double d);

// The bounce that the three bounce curves are made of.
double BounceOut(double t, double b, double c, double d);

}  // namespace velmora
