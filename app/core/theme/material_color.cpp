/*
 * Measures a colour as hue, chroma and L* tone, and finds an sRGB colour for such a triple.
 * Cam16::fromArgb is the forward model. The solver runs it backwards, first by iterating on
 * lightness and, when that leaves the sRGB cube, by searching the cube's surface at the same
 * luminance. Both directions depend on the same viewing conditions, and linear RGB and Y run from
 * 0 to 100. The palettes store only hue and chroma, so the solving happens on each call of
 * TonalPalette::tone.
 */
#include "core/theme/material_color.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zarn::color {
namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = 3.14159265358979323846;

// JavaScript's Math.round for the non-negative values that reach it.
int roundHalfUp(double x) { return static_cast<int>(std::floor(x + 0.5)); }

// Powers below are taken of absolute values, and this puts the sign back.
double signum(double x) { return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0); }

double sanitizeDegrees(double degrees)
{
    // fmod keeps the sign of its input, so negative results are lifted by a full turn: -30 becomes
    // 330 and 390 becomes 30.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

// Despite the parameter's name, this is the matrix times a column vector: each result is the dot
// product of the input with one row of m.
Vec3 multiply(const Vec3& row, const Mat3& m)
{
    return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
            row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
            row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

// The two branches meet at e: kappa * e is 8, so the linear one gives 24 / 116, which is 6 / 29,
// the cube root of e.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::pow(t, 1.0 / 3.0) : (kappa * t + 16) / 116;
}

// Inverse of labF. Testing the cube against e puts the switch at the same point as there.
double labInvf(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// L* 50 gives (66 / 116) cubed, so Y is about 18.42; L* 0 takes the linear branch and gives
// exactly 0.
double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

// Undoes the sRGB transfer curve for an 8-bit channel: 0 gives 0, 128 about 21.6 and 255 gives
// 100.
double linearized(int component)
{
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Returns the channel on the 0 to 255 scale without rounding, because bisectToLimit needs the
// fraction to place a value between two 8-bit steps.
double trueDelinearized(double component)
{
    const double normalized = component / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return value * 255.0;
}

// The clamp absorbs small overshoots, such as the values up to 100.01 that findResultByJ accepts.
int delinearized(double component) { return std::clamp(roundHalfUp(trueDelinearized(component)), 0, 255); }

QRgb argbFromLinrgb(const Vec3& linrgb)
{
    return qRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

QRgb argbFromLstar(double lstar)
{
    // The luminance weights add up to 1, so a grey has the same value in Y and in each linear
    // channel. L* 50 gives Y 18.42 and the channel 119.
    const int component = delinearized(yFromLstar(lstar));
    return qRgb(component, component, component);
}

// CAM16 viewing conditions of the standard environment: D65 white, 200/pi * Y(50)/100 cd/m²
// adapting luminance, L* 50 background, average surround.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;

    static const ViewingConditions& standard()
    {
        // Built on the first call and constant afterwards; C++ makes this initialisation
        // thread-safe.
        static const ViewingConditions vc = make();
        return vc;
    }

    static ViewingConditions make()
    {
        const Vec3 white{95.047, 100.0, 108.883};
        const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const double rW = white[0] * 0.401288 + white[1] * 0.650173 + white[2] * -0.051461;
        const double gW = white[0] * -0.250268 + white[1] * 1.204414 + white[2] * 0.045854;
        const double bW = white[0] * -0.002079 + white[1] * 0.048952 + white[2] * 0.953127;
        // A surround of 2.0 makes f 1.0, which puts c at the upper end of its range, 0.69.
        const double f = 0.8 + surround / 10.0;
        auto lerp = [](double a, double b, double t) { return (1.0 - t) * a + t * b; };
        const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
        // The degree of adaptation to the white point. With an adapting luminance near 11.7 it
        // comes to about 0.85.
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        // Gain per cone channel: d = 1 would scale the white to 100 in each channel, and d = 0
        // would leave it as it is.
        const Vec3 rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        const double n = yFromLstar(backgroundLstar) / white[1];
        const double z = 1.48 + std::sqrt(n);
        const double nbb = 0.725 / std::pow(n, 0.2);
        // The white goes through the same compression as a colour in Cam16::fromArgb, so aw is the
        // white's achromatic response and white itself gets a lightness j of 100.
        const Vec3 factors{std::pow(fl * rgbD[0] * rW / 100.0, 0.42), std::pow(fl * rgbD[1] * gW / 100.0, 0.42),
                           std::pow(fl * rgbD[2] * bW / 100.0, 0.42)};
        const Vec3 rgbA{400.0 * factors[0] / (factors[0] + 27.13), 400.0 * factors[1] / (factors[1] + 27.13),
                        400.0 * factors[2] / (factors[2] + 27.13)};
        const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        // The initialiser follows the field order: nbb is given twice because ncb has the same
        // value, and f becomes nc.
        return ViewingConditions{n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
    }
};

struct Cam16 {
    double hue;
    double chroma;

    static Cam16 fromArgb(QRgb argb)
    {
        // The steps run from 8-bit channels to linear RGB, XYZ, cone responses, adapted and
        // compressed responses, and then to hue and chroma. findResultByJ inverts these formulas,
        // so a change here needs its counterpart there.
        const ViewingConditions& vc = ViewingConditions::standard();
        const double redL = linearized(qRed(argb));
        const double greenL = linearized(qGreen(argb));
        const double blueL = linearized(qBlue(argb));
        const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
        const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
        const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;
        const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
        const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
        const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
        const double rD = vc.rgbD[0] * rC;
        const double gD = vc.rgbD[1] * gC;
        const double bD = vc.rgbD[2] * bC;
        // A cone response can be negative, and a negative base with the exponent 0.42 would give
        // NaN, hence the absolute value.
        const double rAF = std::pow(vc.fl * std::abs(rD) / 100.0, 0.42);
        const double gAF = std::pow(vc.fl * std::abs(gD) / 100.0, 0.42);
        const double bAF = std::pow(vc.fl * std::abs(bD) / 100.0, 0.42);
        const double rA = signum(rD) * 400.0 * rAF / (rAF + 27.13);
        const double gA = signum(gD) * 400.0 * gAF / (gAF + 27.13);
        const double bA = signum(bD) * 400.0 * bAF / (bAF + 27.13);
        const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
        const double b = (rA + gA - 2.0 * bA) / 9.0;
        const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
        const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
        const double atanDegrees = std::atan2(b, a) * 180.0 / kPi;
        // atan2 returns -180 to 180 degrees, so a negative angle gains 360.
        const double hue = atanDegrees < 0 ? atanDegrees + 360.0 : atanDegrees >= 360 ? atanDegrees - 360.0 : atanDegrees;
        const double ac = p2 * vc.nbb;
        const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
        // findResultByJ gets the same eHue without this shift, because the cosine repeats every
        // 360 degrees.
        const double huePrime = hue < 20.14 ? hue + 360 : hue;
        const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
        const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
        // For black a, b and u are 0; the 0.305 keeps the divisor above zero, so black ends with
        // hue 0 and chroma 0.
        const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
        const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
        return Cam16{hue, alpha * std::sqrt(j / 100.0)};
    }
};

// The solver that turns hue, chroma and tone into the nearest sRGB colour.
namespace solver {

// Folds the steps of Cam16::fromArgb from linear RGB to the adapted cone responses into one
// matrix, including the rgbD gains and fl / 100. The standard viewing conditions are thus baked
// in: changing them means recomputing this matrix and its inverse below.
const Mat3 kScaledDiscountFromLinrgb{{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};
const Mat3 kLinrgbFromScaledDiscount{{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};
const Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

// Linear RGB values (0..100) where an 8-bit sRGB channel steps from i to i + 1.
const std::array<double, 255>& criticalPlanes()
{
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> values{};
        for (int i = 0; i < 255; ++i) {
            // Rounding to 8 bits flips halfway between two steps, hence the 0.5: entry 127 is the
            // border between 127 and 128.
            const double normalized = (i + 0.5) / 255.0;
            values[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                                  : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return values;
    }();
    return planes;
}

// Adding four full turns first makes the small negative differences of two hues positive, since
// fmod would keep their sign: -pi / 2 becomes 3 pi / 2.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

double chromaticAdaptation(double component)
{
    // There is no fl / 100 here, as the matrix has already applied it.
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

// Gives radians from -pi to pi, not 0 to 2 pi. That is enough because the results are compared
// only through areInCyclicOrder.
double hueOf(const Vec3& linrgb)
{
    const Vec3 scaled = multiply(linrgb, kScaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when turning upwards from a meets b before c. For 350, 10 and 40 degrees the distances from
// a are 20 and 50, so the order holds across zero.
bool areInCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis)
{
    // Divides by the distance along the axis, so the two points must differ there; bisectToLimit
    // skips axes on which they are equal.
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// Finds where the plane of luminance y cuts edge n of the RGB cube. Edges 0 to 3 run along red, 4
// to 7 along green and 8 to 11 along blue, with the other two channels fixed at 0 or 100. For y =
// 50, edge 0 would need red 235 and gives the -1 marker, while edge 4 gives green 69.9.
Vec3 nthVertex(double y, int n)
{
    const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    const Vec3 none{-1.0, -1.0, -1.0};
    if (n < 4) {
        const double r = (y - coordA * kG - coordB * kB) / kR;
        return isBounded(r) ? Vec3{r, coordA, coordB} : none;
    }
    if (n < 8) {
        const double g = (y - coordB * kR - coordA * kB) / kG;
        return isBounded(g) ? Vec3{coordB, g, coordA} : none;
    }
    const double b = (y - coordA * kR - coordB * kG) / kB;
    return isBounded(b) ? Vec3{coordA, coordB, b} : none;
}

// Narrows the outline of that cut to two corners whose hues enclose the target hue.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue)
{
    Vec3 left{-1.0, -1.0, -1.0};
    Vec3 right = left;
    double leftHue = 0.0, rightHue = 0.0;
    bool initialized = false, uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // After the first corner both ends are the same, so the order test could not succeed;
        // uncut lets the second corner split the circle. Later corners count only if they fall
        // between the current ends.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 bisectToLimit(double y, double targetHue)
{
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int lPlane, rPlane;
        if (left[axis] < right[axis]) {
            // Rounding outwards makes the planes enclose the segment: a channel from 0 to 100
            // gives -1 and 255.
            lPlane = static_cast<int>(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = static_cast<int>(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // Eight halvings take the widest span of 256 planes down to 1. The middle plane lies
        // strictly between the ends, so the index stays within 0 to 254.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1)
                break;
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            // Both ends have luminance y and mid lies on the line between them, so it keeps that
            // luminance while its hue moves.
            const Vec3 mid = setCoordinate(left, criticalPlanes()[mPlane], right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    // The forward curve stays below 400. A larger magnitude would make the quotient negative, and
    // max turns it into 0 before the power.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Newton's method on J; 0 when the colour lies outside sRGB.
QRgb findResultByJ(double hueRadians, double chroma, double y)
{
    const ViewingConditions& vc = ViewingConditions::standard();
    // Only a starting guess: y = 18.42 starts at about 47.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // Avoids dividing by zero when j is 0.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        // Combines the equations for t, a, b and u to get the length of the (a, b) vector, whose
        // direction the hue already fixes.
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // Inverts the equations for p2, a and b. With a and b at 0 all three responses equal p2 /
        // 3.05, a grey.
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA), inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return 0;
        // Stops once the luminance is within 0.002 of y, or takes whatever the fifth round
        // reached.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return argbFromLinrgb(linrgb);
        }
        // Treats luminance as growing with the square of j, so the slope is 2 * fnj / j. With j =
        // 50, fnj = 20 and y = 18 the next j is 47.5.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

QRgb solveToArgb(double hueDegrees, double chroma, double lstar)
{
    // Near black, white or zero chroma the answer is a grey, so hue is ignored. Tones 0 and 100
    // end here, which keeps the solver away from the ends of the luminance range.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999)
        return argbFromLstar(lstar);
    hueDegrees = sanitizeDegrees(hueDegrees);
    const double hueRadians = hueDegrees / 180 * kPi;
    const double y = yFromLstar(lstar);
    const QRgb exact = findResultByJ(hueRadians, chroma, y);
    // A real colour always has alpha 255, even black, so 0 is free to mean failure. The fallback
    // then keeps hue and luminance and gives up chroma.
    if (exact != 0)
        return exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

}  // namespace solver
}  // namespace

double lstarFromArgb(QRgb argb)
{
    const double y = 0.2126 * linearized(qRed(argb)) + 0.7152 * linearized(qGreen(argb)) + 0.0722 * linearized(qBlue(argb));
    return 116.0 * labF(y / 100.0) - 16.0;
}

Hct Hct::fromArgb(QRgb argb)
{
    // Alpha is dropped here, so a translucent seed counts as its opaque colour.
    argb |= 0xff000000;
    const Cam16 cam = Cam16::fromArgb(argb);
    return Hct{cam.hue, cam.chroma, lstarFromArgb(argb), argb};
}

Hct Hct::from(double hue, double chroma, double tone)
{
    // Measures the colour that was found, so the returned hue, chroma and tone can differ from the
    // request, with chroma lower where sRGB cannot reach it.
    return fromArgb(solver::solveToArgb(hue, chroma, tone));
}

TonalSpotPalettes TonalSpotPalettes::fromSeed(QRgb seed)
{
    // Only the hue of the seed is used. A pale and a vivid seed of equal hue give the same
    // palettes, and the error palette does not depend on the seed at all.
    const Hct source = Hct::fromArgb(seed);
    return TonalSpotPalettes{
        TonalPalette(source.hue, 36.0),
        TonalPalette(source.hue, 16.0),
        TonalPalette(sanitizeDegrees(source.hue + 60.0), 24.0),
        TonalPalette(source.hue, 6.0),
        TonalPalette(source.hue, 8.0),
        TonalPalette(25.0, 84.0),
    };
}

}  // namespace zarn::color
