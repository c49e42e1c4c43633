// Axes, scales and markers: the steps of each in the order they are drawn.
#include "plot/axes.hpp"

#include <algorithm>
#include <cmath>

#include "app/base/number_text.hpp"
#include "app/base/text_routines.hpp"
#include "plot/pen_layer.hpp"
#include "plot/stroke_font.hpp"

namespace korvane {
namespace {

constexpr int AXIS_NUMBER_MAX = 12;       // columns FormatAxisNumber uses at most
// DrawTwoThetaAxis asks for labels this wide; since it is under AXIS_NUMBER_MAX, all 10 columns
// are used for formatting.
constexpr int TWO_THETA_LABEL_LENGTH = 10;
constexpr int AXIS_LABEL_LENGTH = 20;
constexpr int AXIS_LABEL_WIDTH = 19;
// Framed-graph labels ask for 40 characters, but FormatAxisNumber formats in at most 12 columns
// and pads the rest with blanks.
constexpr int FRAMED_LABEL_LENGTH = 40;
// Added before trunc, this rounds a positive quotient up unless it is already whole: 34.7 becomes
// 35, while 35.0 stays 35. Subtracted, it rounds a negative quotient down.
constexpr float ALMOST_ONE = 0.99999f;
// As a label step, fmod(value, NO_LABEL_STEP) returns the value itself for any plotted magnitude,
// so OnLabelGrid accepts only values within step / 1000 of zero.
constexpr float NO_LABEL_STEP = 1.0e30f;

float log10f(float v) { return std::log10(v); }
float trunc(float v) { return std::trunc(v); }
int nearest(float v) { return static_cast<int>(std::lround(v)); }
float power10(float e) { return std::pow(10.0f, e); }

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// The label step for the number of intervals and the label budget.
float labelStepFor(int intervals, int budget, float step) {
    if (budget <= 0) return NO_LABEL_STEP;
    // r is the number of ticks per allowed label. Intervals 10 with budget 6 give r 1.67 and a
    // label every 2 steps; intervals 40 with budget 4 give r 10 and a label every 20 steps.
    const float r = static_cast<float>(intervals) / static_cast<float>(budget);
    if (r >= 10.0f) return 20.0f * step;
    if (r >= 5.0f) return 10.0f * step;
    if (r >= 2.0f) return 5.0f * step;
    if (r >= 1.0f) return 2.0f * step;
    if (r >= 0.5f) return 5.0f * step;
    if (r >= 0.2f) return step / 5.0f;
    if (r >= 0.1f) return step / 10.0f;
    return step / 20.0f;
}

// An axis label of value v in fixed form: trailing zeros blanked, a bare
// point or "-." read as 0.
std::string fixedLabel(float v) {
    // Decimals fall as the magnitude grows: 25 has log10 1.40 and gets 1, 0.05 has log10 -1.30 and
    // gets 4, and 1000 or more gets 0. Zero is handled apart because its log10 is minus infinity.
    int decimals = v == 0.0f ? 1 : std::max(0, static_cast<int>(trunc(3.0f - log10f(std::fabs(v)))));
    std::string text = FormatReal(v, AXIS_LABEL_WIDTH, decimals);
    AdjustLeft(text);
    size_t end = static_cast<size_t>(TrimmedLength(text));
    while (end > 0 && text[end - 1] == '0') text[--end] = ' ';
    const std::string t = trimmed(text);
    // A text cut down to a bare point, with or without its sign, had only zero digits.
    if (t == "." || t == "-.") return "0";
    return t;
}

}  // namespace

std::string FormatAxisNumber(float value, int& decimals, int len) {
    const int w = std::min(len, AXIS_NUMBER_MAX);
    // The caller's decimals is clamped to -w..w-2, and the clamped value is what the caller gets
    // back; w 10 allows -10..8.
    decimals = std::clamp(decimals, -w, w - 2);
    std::string text;
    if (decimals == 0) {
        text = FormatInteger(nearest(value), w, 0);
    } else if (decimals > 0) {
        text = FormatReal(value, w - 2, decimals);
    } else {
        text = FormatInteger(0, w, 0);   // a negative count leaves no digit to show
    }
    AdjustLeft(text);
    // A leading zero is dropped only when a non-blank follows it, so a text 0.5 becomes .5 while a
    // lone 0 stays. The second branch turns -0.5 into -.5.
    if (text.size() > 1 && text[0] == '0' && text[1] != ' ') text.erase(0, 1);
    else if (text.size() > 2 && text[0] == '-' && text[1] == '0') text.erase(1, 1);
    // The result has exactly len characters, cut or blank-padded; a negative len gives an empty
    // text.
    text.resize(static_cast<size_t>(std::max(len, 0)), ' ');
    return text;
}

// a must hold n + SCALE_SLOTS values; the three after the data are overwritten.
void ScaleData(std::span<float> a, int n, float length) {
    float minimum = 1.0e30f, maximum = -1.0e30f;
    for (int i = 0; i < n; ++i) {
        minimum = std::min(minimum, a[i]);
        maximum = std::max(maximum, a[i]);
    }
    float sign = 1.0f, big = maximum, small = minimum;
    // The end with the larger magnitude leads the rounding. sign is -1 when that end is the
    // negative minimum, or when all data share one negative value.
    if (std::fabs(maximum) < std::fabs(minimum) || (maximum == minimum && maximum < 0.0f)) {
        sign = -1.0f;
        big = minimum;
        small = maximum;
    }
    float p = 0.0f;
    if (big == 0.0f) {
        minimum = maximum = 0.0f;
    } else {
        const float e = log10f(std::fabs(big));
        // p is one tenth of big's leading decade: 347 gives e 2.54 and p 10.
        p = power10(trunc(e) - 1.0f);
        // trunc moves a negative exponent toward zero, so one more tenth is taken: 0.0347 gives e
        // -1.46, then 10^-2, then p 0.001.
        if (e < 0.0f) p /= 10.0f;
        // big is rounded outward to a multiple of p: 347 / 10 + 0.99999 truncates to 35, giving
        // 350; -347 gives -350.
        big = trunc(big / p + sign * ALMOST_ONE) * p;
        // An end on big's side of zero is rounded toward zero (12 becomes 10 against 350). An end
        // across zero is rounded away (-12 becomes -20), so the range still covers it.
        if ((small > 0.0f && sign > 0.0f) || (small < 0.0f && sign < 0.0f))
            small = trunc(small / p) * p;
        else
            small = trunc(small / p - sign * ALMOST_ONE) * p;
        maximum = sign > 0.0f ? big : small;
        minimum = sign > 0.0f ? small : big;
    }
    a[n] = minimum;
    a[n + 2] = maximum;
    // Plot units per data unit: length 10 over 10..350 gives 10 / 340.
    if (maximum != minimum) {
        a[n + 1] = length / (maximum - minimum);
    } else if (maximum == 0.0f) {
        a[n + 1] = 0.0f;
    } else {
        // Constant nonzero data are widened by p on each side. All values 5 give p 0.1, the range
        // 4.9..5.1 and the scale length / 0.2.
        a[n] = minimum - p;
        a[n + 2] = maximum + p;
        a[n + 1] = length / (2.0f * p);
    }
}

bool OnLabelGrid(float value, float labelStep, float step) {
    // fmod keeps the value's sign, hence fabs. A remainder just under labelStep also counts:
    // 9.9999 with labelStep 5 and step 1 leaves 4.9999, which is within 0.001 of 5.
    const float tolerance = step / 1000.0f;
    const float r = std::fabs(std::fmod(value, labelStep));
    return r < tolerance || labelStep - r < tolerance;
}

AxisSteps SelectAxisSteps(float length, float vmin, float vmax) {
    AxisSteps out;
    // Four ticks per plot unit and at most 11 labels: length 10 gives tickLimit 40 and labelBudget
    // 6.
    const int tickLimit = nearest(4.0f * length);
    const int labelBudget = std::min(10, nearest(length / 2.0f)) + 1;
    const float d = std::fabs(vmax - vmin);
    if (d == 0.0f || tickLimit == 0) {   // no decade to start from: the ends only
        out.intervals = 0;
        out.step = 1.0f;
        out.labelStep = NO_LABEL_STEP;
        return out;
    }
    // p is d's decade, taken one lower for d under 1 because trunc moves the negative exponent
    // toward zero; q then lies from about 1 to 10.
    float p = power10(trunc(log10f(d)));
    if (d < 1.0f) p /= 10.0f;
    float q = d / p, s = p;
    // The step is the decade scaled by 10, 5, 2, 1, 1/2, 1/5 or 1/10. With d 100 on length 10, q
    // is 1 and r is 0.025, so q becomes 10 and s becomes 10. With budget 6, that gives labels
    // every 20.
    const float r = q / static_cast<float>(tickLimit);
    if (r >= 10.0f) { q /= 10.0f; s *= 10.0f; }
    else if (r >= 5.0f) { q /= 5.0f; s *= 5.0f; }
    else if (r >= 2.0f) { q /= 2.0f; s *= 2.0f; }
    else if (r >= 0.5f) { }
    else if (r >= 0.2f) { q *= 2.0f; s /= 2.0f; }
    else if (r >= 0.1f) { q *= 5.0f; s /= 5.0f; }
    else { q *= 10.0f; s /= 10.0f; }
    // The small addition keeps a q that float arithmetic left just under a whole number from
    // losing an interval.
    out.intervals = static_cast<int>(trunc(q + 0.001f));
    out.step = s;
    out.labelStep = labelStepFor(out.intervals, labelBudget, s);
    bool anyLabel = false;
    for (int i = 0; i <= out.intervals && !anyLabel; ++i)
        anyLabel = OnLabelGrid(vmin + static_cast<float>(i) * s, out.labelStep, s);
    // When no tick counted from vmin carries a label, the ticks move onto multiples of s. For vmin
    // 3 and s 10, rest is 3 and firstOffset is 7, so ticks sit at 10, 20, and so on. A rest of 0
    // shifts the ticks by a whole step.
    if (!anyLabel) {
        float rest = std::fmod(vmin, s);
        if (rest < 0.0f) rest += s;
        out.firstOffset = s - rest;
        // The shift can push the last tick past vmax, so one interval is dropped.
        if (vmin + out.firstOffset + static_cast<float>(out.intervals) * s > vmax) --out.intervals;
    }
    return out;
}

void ComputeAxisStep(float length, float vmin, float vmax, int& intervals, float& firstOffset,
                     float& step) {
    const AxisSteps a = SelectAxisSteps(length, vmin, vmax);
    intervals = a.intervals;
    firstOffset = a.firstOffset;
    step = a.step;
}

void DrawAxis(float length, float vmin, float vmax, float factor, float tickLength, float textHeight,
              float angle, std::string_view title) {
    const float c = std::cos(angle / DEGREES_PER_RADIAN), s = std::sin(angle / DEGREES_PER_RADIAN);
    // Ticks and labels go to the right of the direction of travel for angles of zero or more, and
    // to the left for negative angles; angle 0 puts them below the axis.
    const float side = angle < 0.0f ? -1.0f : 1.0f;
    const float tickAngle = angle - side * 90.0f;
    MoveTo(0.0f, 0.0f);
    DrawTo(length * c, length * s);
    const AxisSteps a = SelectAxisSteps(length, vmin, vmax);
    const float lastValue = vmin + a.firstOffset + static_cast<float>(a.intervals) * a.step;
    // One form is used for every label on the axis, chosen from the value of the last tick.
    const bool exponentForm = std::fabs(lastValue) > 1.0e6f || std::fabs(lastValue) < 0.001f;
    for (int i = 0; i <= a.intervals; ++i) {
        const float along = (a.firstOffset + static_cast<float>(i) * a.step);
        const float x = along * factor * c, y = along * factor * s;
        // Every tick gets a half-length stroke; only ticks on the label grid also get a
        // full-length one and a label.
        float half = 0.5f * tickLength;
        DrawVector(x, y, half, tickAngle);
        const float v = vmin + along;
        if (!OnLabelGrid(v, a.labelStep, a.step)) continue;
        float full = tickLength;
        DrawVector(x, y, full, tickAngle);
        std::string label;
        if (exponentForm) {
            label = FormatRealExponent(v, AXIS_LABEL_WIDTH, 5);
            label.resize(AXIS_LABEL_LENGTH, ' ');
            AdjustLeft(label);
        } else {
            label = fixedLabel(v);
        }
        // Labels sit two tick lengths out from the tick point, on the tick side.
        float lx = x + 2.0f * side * tickLength * s, ly = y - 2.0f * side * tickLength * c;
        int justification = side < 0.0f ? 2 : 6;
        if (i == 0) {
            lx -= textHeight / 4.0f * c;
            ly -= textHeight / 4.0f * s;
            justification = side < 0.0f ? 1 : 7;
        }
        DrawSymbolText(lx, ly, label, textHeight, angle, justification);
    }
    const float distance = 2.0f * tickLength + 2.0f * textHeight;
    DrawSymbolText(length / 2.0f * c + side * s * distance, length / 2.0f * s - side * c * distance,
                   trimmed(title), 1.2f * textHeight, angle, side < 0.0f ? 2 : 6);
}

namespace {
struct TwoThetaSteps {
    float major, minor;
};

TwoThetaSteps twoThetaSteps(int span) {
    // span counts the whole degrees labelled: 30 gives 2-degree major ticks over 1-degree minor
    // ticks.
    if (span > 80) return {10.0f, 2.0f};
    if (span >= 40) return {5.0f, 1.0f};
    if (span >= 20) return {2.0f, 1.0f};
    if (span >= 10) return {1.0f, 0.5f};
    if (span >= 5) return {1.0f, 0.2f};
    return {1.0f, 0.1f};
}

// The label spacing grows with the number of majors drawn: major 5 with 12 majors labels every 10
// degrees. Any major other than 1, 2 or 5 is handled like 10.
int twoThetaLabelStep(int major, int majorTicks) {
    switch (major) {
    case 1: return majorTicks < 8 ? 1 : majorTicks <= 14 ? 2 : 5;
    case 2: return majorTicks < 10 ? 2 : 10;
    case 5: return majorTicks < 4 ? 5 : majorTicks <= 15 ? 10 : 20;
    default: return majorTicks < 6 ? 10 : 20;
    }
}
}  // namespace

void DrawTwoThetaAxis(float length, float twoThetaStart, float twoThetaEnd, float factor,
                      float tickLength, float textHeight, std::string_view title) {
    MoveTo(0.0f, 0.0f);
    DrawTo(length, 0.0f);
    float full = tickLength;
    DrawVector(0.0f, 0.0f, full, -90.0f);
    full = tickLength;
    DrawVector(length, 0.0f, full, -90.0f);
    // first is the smallest whole degree at or above the start; the 0.9999 keeps an exact 12.0 at
    // 12. last is the largest whole degree at or below the end.
    const int first = static_cast<int>(trunc(twoThetaStart + 0.9999f));
    const int last = static_cast<int>(trunc(twoThetaEnd));
    const TwoThetaSteps steps = twoThetaSteps(last - first);
    // This is the number of minors per major, rounded because 1 / 0.2 in float need not give
    // exactly 5.
    const int k = nearest(steps.major / steps.minor);
    int majorTicks = 0;
    const int jFirst = static_cast<int>(trunc(static_cast<float>(first) / steps.minor + 0.999f));
    const int jLast = static_cast<int>(trunc(static_cast<float>(last) / steps.minor));
    for (int j = jFirst; j <= jLast; ++j) {
        const float x = (steps.minor * static_cast<float>(j) - twoThetaStart) * factor;
        float half = 0.5f * tickLength;
        DrawVector(x, 0.0f, half, -90.0f);
        // j counts minors from zero degrees, so majors fall on multiples of the major spacing
        // rather than on steps from first.
        if (j % k != 0) continue;
        full = tickLength;
        DrawVector(x, 0.0f, full, -90.0f);
        ++majorTicks;
    }
    // For first 12 and last 47, the span is 35: majors every 2 degrees on 12..46 make 18, so
    // labels go every 10, at 20, 30 and 40.
    const int labelStep = twoThetaLabelStep(static_cast<int>(steps.major), majorTicks);
    for (int g = first; g <= last; ++g) {
        if (g % labelStep != 0) continue;
        int decimals = 0;
        const std::string label = FormatAxisNumber(static_cast<float>(g), decimals, TWO_THETA_LABEL_LENGTH);
        float x = (static_cast<float>(g) - twoThetaStart) * factor;
        int justification = 6;
        // End labels are nudged outward and get their own justification codes. When first equals
        // last, the two shifts cancel and the last code wins.
        if (g == first) {
            x -= textHeight / 4.0f;
            justification = 7;
        }
        if (g == last) {
            x += textHeight / 4.0f;
            justification = 5;
        }
        DrawSymbolText(x, -2.0f * tickLength, label, textHeight, 0.0f, justification);
    }
    DrawSymbolText(length / 2.0f, -2.0f * tickLength - 1.5f * textHeight, trimmed(title),
                   1.2f * textHeight, 0.0f, 6);
}

namespace {
// Decimals of a framed graph's labels from the larger end value of its axis.
int framedDecimals(float low, float high) {
    const float big = std::max(std::fabs(low), std::fabs(high));
    if (big == 0.0f) return 1;   // no decade: "0" reads .0 with one decimal
    // High 347 gives e 2.54 and 0 decimals, 5 gives 1, and 0.5 gives e -0.30 and 2 decimals.
    const float e = log10f(big);
    int decimals = std::max(0, 1 - static_cast<int>(trunc(e)));
    if (e < 0.0f) ++decimals;
    return decimals;
}
}  // namespace

// x and y must carry the ScaleData slots after their n points; indexes n and n + 2 supply the end
// values that are labelled.
void DrawFramedGraph(float width, float height, std::span<const float> x, std::span<const float> y,
                     int n, std::string_view xTitle, std::string_view yTitle) {
    const PenPlotState& pen = penPlotState();
    const float h = pen.textHeight, t = pen.defaultLength;
    DrawCurve(x, y, n);
    SetPen(1, 1, 0);
    MoveTo(0.0f, 0.0f);
    DrawTo(0.0f, height);
    DrawTo(width, height);
    DrawTo(width, 0.0f);
    DrawTo(0.0f, 0.0f);
    float tick = t;
    DrawVector(width, 0.0f, tick, -90.0f);
    tick = t;
    DrawVector(0.0f, 0.0f, tick, -90.0f);
    tick = t;
    DrawVector(0.0f, 0.0f, tick, 180.0f);
    tick = t;
    DrawVector(0.0f, height, tick, 180.0f);
    // Labels stand off by twice a positive default length, or by its magnitude when it is zero or
    // negative.
    const float distance = t > 0.0f ? 2.0f * t : std::fabs(t);
    const int count = std::max(n, 0);

    // Both ends of an axis share one decimals count, taken from the larger magnitude.
    // FormatAxisNumber may clamp it and hand the clamped value on to the second label.
    int decimals = framedDecimals(y[count], y[count + 2]);
    DrawSymbolText(-distance, height + h / 4.0f, FormatAxisNumber(y[count + 2], decimals, FRAMED_LABEL_LENGTH),
                   h, 90.0f, 3);
    DrawSymbolText(-distance, -h / 4.0f, FormatAxisNumber(y[count], decimals, FRAMED_LABEL_LENGTH), h, 90.0f, 1);
    DrawSymbolText(-distance - std::fabs(t), height / 2.0f, trimmed(yTitle), 1.2f * h, 90.0f, 2);

    decimals = framedDecimals(x[count], x[count + 2]);
    DrawSymbolText(-h / 4.0f, -distance, FormatAxisNumber(x[count], decimals, FRAMED_LABEL_LENGTH), h, 0.0f, 7);
    DrawSymbolText(width + h / 4.0f, -distance, FormatAxisNumber(x[count + 2], decimals, FRAMED_LABEL_LENGTH),
                   h, 0.0f, 5);
    DrawSymbolText(width / 2.0f, -distance - std::fabs(t), trimmed(xTitle), 1.2f * h, 0.0f, 6);
}

void DrawMarker(int type, float x, float y, float size) {
    MoveTo(x, y);
    float cx = 0.0f, cy = 0.0f;
    GetPenPosition(cx, cy);
    const float h = size / 2.0f;
    if (type < 1 || type > 9) return;
    switch (type) {
    case 1:
        DrawTo(cx, cy - h); DrawTo(cx - h, cy - h); DrawTo(cx - h, cy + h);
        DrawTo(cx + h, cy + h); DrawTo(cx + h, cy - h); DrawTo(cx, cy - h);
        break;
    case 2: {
        // This is an equilateral triangle of height size: its base lies t below the centre, its
        // apex 2t above, and its half-base is size / sqrt 3.
        const float t = size / 3.0f, r = size / 1.732051f;
        DrawTo(cx, cy - t); DrawTo(cx - r, cy - t); DrawTo(cx, cy + 2.0f * t);
        DrawTo(cx + r, cy - t); DrawTo(cx, cy - t);
        break;
    }
    case 3:
    case 4: {
        // The radius size / sqrt(pi) gives the circle the same area as the type-1 square, size
        // squared.
        const float r = size / 1.772453f;
        DrawTo(cx, cy - r);
        // Type 4 differs only in the last argument, 60 instead of 10, which matches the hexagon
        // named in the header.
        DrawArc(cx, cy, r, r, 0.0f, 360.0f, 0.0f, type == 3 ? 10.0f : 60.0f);
        break;
    }
    case 5: {
        // The half-diagonal size / sqrt 2 gives the diamond the square's area as well.
        const float r = size / 1.41421f;
        DrawTo(cx, cy - r); DrawTo(cx - r, cy); DrawTo(cx, cy + r); DrawTo(cx + r, cy); DrawTo(cx, cy - r);
        break;
    }
    case 6: MoveTo(cx + h, cy + h); DrawTo(cx - h, cy - h); MoveTo(cx + h, cy - h); DrawTo(cx - h, cy + h); break;
    case 7: MoveTo(cx, cy + h); DrawTo(cx, cy - h); MoveTo(cx - h, cy); DrawTo(cx + h, cy); break;
    case 8: MoveTo(cx - h, cy); DrawTo(cx + h, cy); break;
    case 9: MoveTo(cx, cy + h); DrawTo(cx, cy - h); break;
    default: break;
    }
    // The pen is returned to (x, y), even after a cross or bar ended elsewhere.
    MoveTo(x, y);
}

}  // namespace korvane
