// The 31 easing curves that shape tweens, and their script names.
#include "GRAPHICS/Easing.h"

#include <cmath>

namespace velmora {

namespace {

// The constants are single-precision values widened to double, exactly as the curves were
// tuned with them: changing one shifts every frame of an animation by a little.
constexpr double kHalfPi = 1.5707963705062866;
constexpr double kVolumeHalfPi = 1.57079632679489661923;  // the volume fades' own, in full
constexpr double kPi = 3.1415927410125732;
constexpr double kTwoPi = 6.2831854820251465;
// Carries a back curve about 10% of the change past its end.
constexpr double kBackOvershoot = 1.7015800476074219;
constexpr double kBackInOutFactor = 1.524999976158142;
// A fraction of the run's length: a run of 1000 gets a period of 300.
constexpr double kElasticPeriod = 0.30000001192092896;
constexpr double kElasticInOutPeriod = 0.45000001788139343;

// The position in this table is the number EaseFromName returns and Ease switches on, so the order
// has to follow the EASE_ constants.
const char* const kNames[EASE_COUNT] = {
    "",
    "easein_quad", "easeout_quad", "easeinout_quad",
    "easein_cubic", "easeout_cubic", "easeinout_cubic",
    "easein_quart", "easeout_quart", "easeinout_quart",
    "easein_quint", "easeout_quint", "easeinout_quint",
    "easein_expo", "easeout_expo", "easeinout_expo",
    "easein_circ", "easeout_circ", "easeinout_circ",
    "easein_sine", "easeout_sine", "easeinout_sine",
    "easein_back", "easeout_back", "easeinout_back",
    "easein_elastic", "easeout_elastic", "easeinout_elastic",
    "easein_bounce", "easeout_bounce", "easeinout_bounce",
};

// Elastic amplitude a and phase s: the default amplitude (0), or one smaller than the change,
// becomes the change itself with a quarter-period phase.
void ElasticShape(double c, double p, double& a, double& s)
{
    // The phase is chosen so that a x sin(s x 2 pi / p) equals c, which makes the wave meet the
    // start or end value. A negative change makes `a` negative too, giving the curve its
    // direction.
    if (a == 0.0 || a < std::fabs(c)) {
        a = c;
        s = p / 4.0;
    } else {
        // Here a is at least |c|, so asin stays within its domain. With a = 200, c = 100 and p =
        // 300 the phase is 300 / 2 pi x pi / 6 = 25.
        s = p / kTwoPi * std::asin(c / a);
    }
}

}  // namespace

int32_t EaseFromName(const std::string& name)
{
    for (int32_t i = 1; i < EASE_COUNT; ++i) {
        if (name == kNames[i])
            return i;
    }
    // An unknown name is not reported; the tween simply runs linearly.
    return EASE_LINEAR;
}

const char* EaseName(int32_t ease)
{
    return ease > 0 && ease < EASE_COUNT ? kNames[ease] : "";
}

const char* EaseNameList()
{
    // Built once, on the first call. Being static, the string keeps the returned pointer valid
    // after the call.
    static const std::string list = [] {
        std::string words;
        for (int32_t i = 1; i < EASE_COUNT; ++i)
            words += (i > 1 ? " " : "") + std::string(kNames[i]);
        return words;
    }();
    return list.c_str();
}

double VolumeEaseIn(double t, double b, double c, double d)
{
    // Starts slowly: halfway through, about 29% of the change is done, against about 71% for
    // VolumeEaseOut.
    return b + c * (1.0 - std::cos(t / d * kVolumeHalfPi));
}

double VolumeEaseOut(double t, double b, double c, double d) { return b + c * std::sin(t / d * kVolumeHalfPi); }

double BounceOut(double t, double b, double c, double d)
{
    // Four arcs of one parabola, each touching the full change where it meets the next. Between
    // touches the value falls back to 0.75, 0.9375 and 0.984375 of the change. T = 0.5 lies in the
    // second arc: U is about -0.045, giving 0.0156 + 0.75 = 0.7656.
    double T = t / d;
    if (T < 0.3636363744735718)
        return b + c * (7.5625 * T * T);
    if (T < 0.7272727489471436) {
        double U = T - 0.5454545617103577;
        return b + c * (7.5625 * U * U + 0.75);
    }
    if (T < 0.9090909361839294) {
        double U = T - 0.8181818127632141;
        return b + c * (7.5625 * U * U + 0.9375);
    }
    double U = T - 0.9545454382896423;
    return b + c * (7.5625 * U * U + 0.984375);
}

// t: time into the run, b: start, c: change, d: length; T = t / d, u = t / (d / 2).
double Ease(int32_t ease, double t, double b, double c, double d, double overshoot, double period)
{
    // d must not be 0, and t is not clamped here: past the end, the circular curves would take the
    // root of a negative number and return NaN.
    const double T = t / d;
    // 0 selects the default, so a back curve without overshoot cannot be asked for. The elastic
    // curves read the raw parameter as their amplitude instead.
    const double s = overshoot != 0.0 ? overshoot : kBackOvershoot;
    // Runs from 0 to 2, so the in-out curves change halves at 1 and then shift u for the second
    // half.
    double u = t / (d / 2.0);
    switch (ease) {
    case EASE_IN_QUAD:
        return b + c * T * T;
    case EASE_OUT_QUAD:
        return b - c * T * (T - 2.0);
    case EASE_INOUT_QUAD:
        if (u < 1.0)
            return b + c / 2.0 * u * u;
        u -= 1.0;
        // With b = 0, c = 100 and three quarters of the time gone, u is 0.5 here and the result is
        // 50 x 1.75 = 87.5.
        return b - c / 2.0 * (u * (u - 2.0) - 1.0);
    case EASE_IN_CUBIC:
        return b + c * T * T * T;
    case EASE_OUT_CUBIC:
        return b + c * (std::pow(T - 1.0, 3) + 1.0);
    case EASE_INOUT_CUBIC:
        if (u < 1.0)
            return b + c / 2.0 * u * u * u;
        u -= 2.0;
        return b + c / 2.0 * (u * u * u + 2.0);
    case EASE_IN_QUART:
        return b + c * std::pow(T, 4);
    case EASE_OUT_QUART:
        // An even power loses the sign of T - 1, so the quartic is subtracted where the cubic and
        // quintic are added.
        return b - c * (std::pow(T - 1.0, 4) - 1.0);
    case EASE_INOUT_QUART:
        if (u < 1.0)
            return b + c / 2.0 * std::pow(u, 4);
        u -= 2.0;
        return b - c / 2.0 * (std::pow(u, 4) - 2.0);
    case EASE_IN_QUINT:
        return b + c * std::pow(T, 5);
    case EASE_OUT_QUINT:
        return b + c * (std::pow(T - 1.0, 5) + 1.0);
    case EASE_INOUT_QUINT:
        if (u < 1.0)
            return b + c / 2.0 * std::pow(u, 5);
        u -= 2.0;
        return b + c / 2.0 * (std::pow(u, 5) + 2.0);
    case EASE_IN_EXPO:
        // The power is still 1/1024 at t = 0, so without the test a change of 1000 would start
        // almost 1 away from b.
        return t == 0.0 ? b : b + c * std::pow(2.0, 10.0 * (T - 1.0));
    case EASE_OUT_EXPO:
        return t == d ? b + c : b + c * (1.0 - std::pow(2.0, -10.0 * T));
    case EASE_INOUT_EXPO:
        if (t == 0.0)
            return b;
        if (t == d)
            return b + c;
        if (u < 1.0)
            return b + c / 2.0 * std::pow(2.0, 10.0 * (u - 1.0));
        return b + c / 2.0 * (2.0 - std::pow(2.0, -10.0 * (u - 1.0)));
    case EASE_IN_CIRC:
        return b - c * (std::sqrt(1.0 - T * T) - 1.0);
    case EASE_OUT_CIRC:
        return b + c * std::sqrt(1.0 - (T - 1.0) * (T - 1.0));
    case EASE_INOUT_CIRC:
        if (u < 1.0)
            return b - c / 2.0 * (std::sqrt(1.0 - u * u) - 1.0);
        u -= 2.0;
        return b + c / 2.0 * (std::sqrt(1.0 - u * u) + 1.0);
    case EASE_IN_SINE:
        return b + c - c * std::cos(T * kHalfPi);
    case EASE_OUT_SINE:
        return b + c * std::sin(T * kHalfPi);
    case EASE_INOUT_SINE:
        return b - c / 2.0 * (std::cos(kPi * t / d) - 1.0);
    case EASE_IN_BACK:
        // Dips below the start first: halfway through with the default overshoot, the value is
        // about 8.8% of the change before b. Whatever receives it must accept values outside the
        // range from b to b + c.
        return b + c * T * T * ((s + 1.0) * T - s);
    case EASE_OUT_BACK:
        return b + c * ((T - 1.0) * (T - 1.0) * ((s + 1.0) * (T - 1.0) + s) + 1.0);
    case EASE_INOUT_BACK: {
        const double s2 = s * kBackInOutFactor;
        if (u < 1.0)
            return b + c / 2.0 * u * u * ((s2 + 1.0) * u - s2);
        u -= 2.0;
        return b + c / 2.0 * (u * u * ((s2 + 1.0) * u + s2) + 2.0);
    }
    case EASE_IN_ELASTIC: {
        double p = period != 0.0 ? period : d * kElasticPeriod;
        double a = overshoot, phase = 0.0;
        ElasticShape(c, p, a, phase);
        // The wave has not quite died out at this end (up to 1/1024 of the amplitude), so the
        // start is returned exactly.
        if (t == 0.0)
            return b;
        if (T == 1.0)
            return b + c;
        const double q = T - 1.0;
        return b - a * std::pow(2.0, 10.0 * q) * std::sin((d * q - phase) * kTwoPi / p);
    }
    case EASE_OUT_ELASTIC: {
        double p = period != 0.0 ? period : d * kElasticPeriod;
        double a = overshoot, phase = 0.0;
        ElasticShape(c, p, a, phase);
        if (t == 0.0)
            return b;
        if (T == 1.0)
            return b + c;
        return b + c + a * std::pow(2.0, -10.0 * T) * std::sin((d * T - phase) * kTwoPi / p);
    }
    case EASE_INOUT_ELASTIC: {
        double p = period != 0.0 ? period : d * kElasticInOutPeriod;
        double a = overshoot, phase = 0.0;
        ElasticShape(c, p, a, phase);
        if (t == 0.0)
            return b;
        if (u == 2.0)
            return b + c;
        // q runs from -1 to 1. At 0 the phase makes both formulas below give b + c / 2, so the
        // halves join without a jump.
        const double q = u - 1.0;
        const double w = std::sin((d * q - phase) * kTwoPi / p);
        if (u < 1.0)
            return b - 0.5 * a * std::pow(2.0, 10.0 * q) * w;
        return b + c + 0.5 * a * std::pow(2.0, -10.0 * q) * w;
    }
    case EASE_IN_BOUNCE:
        // The out curve played backwards: time is counted from the end and the result taken off
        // the full change.
        return b + c - BounceOut(d - t, 0.0, c, d);
    case EASE_OUT_BOUNCE:
        return BounceOut(t, b, c, d);
    case EASE_INOUT_BOUNCE:
        // Each half plays a whole bounce at double speed over half the change. At a quarter of the
        // time, BounceOut gives 0.7656 c, so the value is b + 0.117 c.
        if (t < d / 2.0)
            return b + 0.5 * (c - BounceOut(d - 2.0 * t, 0.0, c, d));
        return b + 0.5 * BounceOut(2.0 * t - d, 0.0, c, d) + c / 2.0;
    default:  // linear, and every index outside the table
        return b + t * (c / d);
    }
}

}  // namespace velmora
