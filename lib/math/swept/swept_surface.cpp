#include "math/swept/swept_surface.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Why each section's grazing points are C -/+ r n/|n| with n = w x t, w = v(C): a point of the
// section circle is P = C + r d, d a unit vector in the section's plane (perpendicular to its
// tangent t), and the cutter's outward normal at P is d. Its velocity is
// v(P) = v(C) + omega x (r d), and d . (omega x d) = 0, so d . v(P) = d . w: P grazes exactly
// when d is perpendicular to w. The unit vectors perpendicular to both t and w are -/+ n/|n|.
// When w is parallel to t (|n| = 0) every d qualifies: the whole section grazes. The same
// argument on the shank (P = tip + (R + r) e + h a, normal e) leaves e . (u + h omega x a) = 0,
// and on the flat end (normal -a) the condition a . v is affine in the point: a line.

namespace swept {
namespace {

// As the angle constants are formed, so that the sections fall on the curve's angles.
const double kDegToRad = 4 * std::atan(1.0) / 180;
// A velocity below this share of the move's scale counts as zero: where it decides between a
// regular and a degenerate case, either answer grazes to within it.
constexpr double kZero = 1e-12;
// A normal within this of the corner's quarter counts as on it (its ends are shared with the
// flat end and the shank, where rounding puts points on either side).
constexpr double kQuarterSlack = 1e-12;
constexpr int kMaxDepth = 60;

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }
// The length without underflow or overflow of the squares.
double Length(const Vec3& a)
{
    const double big = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
    return big == 0 ? 0 : big * Norm(Scale(a, 1 / big));
}
bool Finite(const Vec3& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Sizes up to this keep every product of two of them within the doubles.
constexpr double kLargest = 1e100;
bool Within(const Vec3& a)
{
    return std::fabs(a.x) <= kLargest && std::fabs(a.y) <= kLargest && std::fabs(a.z) <= kLargest;
}

Vec3 Unit(const Vec3& v)
{
    if (!Finite(v)) throw SweepError("an axis is not finite");
    // Scaled first, so that neither a tiny nor a huge axis overflows its squares.
    const double big = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (big == 0) throw SweepError("an axis has length 0");
    const Vec3 s = Scale(v, 1 / big);
    const double L = Norm(s);
    return {s.x / L, s.y / L, s.z / L};
}

Vec3 Rotate(const Vec3& v, const Vec3& k, double c, double s)
{
    return Add(Add(Scale(v, c), Scale(Cross(k, v), s)), Scale(k, Dot(k, v) * (1 - c)));
}

// The move: the tip's displacement u, the frame (e1, e2, a0) of the tool at tau = 0, and the
// turn of angle phi about k, omega = phi k. The frame turns with the tool, so a section's angle
// names the same section of the cutter at every instant.
struct Motion {
    Vec3 p0, u, a0, e1, e2, k, omega;
    double phi = 0;
    bool turns = false;
};

Motion MakeMotion(const Pose& p0, const Pose& p1)
{
    if (!Finite(p0.tip) || !Finite(p1.tip)) throw SweepError("a tip position is not finite");
    if (!Within(p0.tip) || !Within(p1.tip))
        throw SweepError("a tip position is beyond 1e100 in size");
    Motion m;
    m.p0 = p0.tip;
    m.u = Sub(p1.tip, p0.tip);
    if (!Finite(m.u)) throw SweepError("a move is beyond the range of doubles");
    m.a0 = Unit(p0.axis);
    const Vec3 a1 = Unit(p1.axis);
    // e1: the x axis made perpendicular to the tool axis (exactly x for an upright tool), else y.
    const Vec3 x{1, 0, 0}, y{0, 1, 0};
    Vec3 e1 = Sub(x, Scale(m.a0, m.a0.x));
    if (Norm(e1) < 0.5) e1 = Sub(y, Scale(m.a0, m.a0.y));
    const double L = Norm(e1);
    m.e1 = {e1.x / L, e1.y / L, e1.z / L};
    m.e2 = Cross(m.a0, m.e1);
    const Vec3 c = Cross(m.a0, a1);
    const double sn = Norm(c), cs = Dot(m.a0, a1);
    if (sn > 0) {
        m.k = Scale(c, 1 / sn);
        m.phi = std::atan2(sn, cs);
        m.turns = true;
    } else if (cs < 0) {  // a half turn: any axis perpendicular to the tool's serves
        m.k = m.e2;
        m.phi = 4 * std::atan(1.0);
        m.turns = true;
    }
    m.omega = Scale(m.k, m.phi);
    return m;
}

struct Frame {
    Vec3 tip, e1, e2, a;
};

Frame FrameAt(const Motion& m, double tau)
{
    Frame f{Add(m.p0, Scale(m.u, tau)), m.e1, m.e2, m.a0};
    if (m.turns) {
        const double angle = m.phi * tau, c = std::cos(angle), s = std::sin(angle);
        f.e1 = Rotate(m.e1, m.k, c, s);
        f.e2 = Rotate(m.e2, m.k, c, s);
        f.a = Rotate(m.a0, m.k, c, s);
    }
    return f;
}

void CheckCutter(const CutterSolid& c)
{
    if (!std::isfinite(c.R) || !std::isfinite(c.r) || !std::isfinite(c.fluteLength))
        throw SweepError("the cutter's dimensions must be finite");
    if (c.R > kLargest || c.r > kLargest || c.fluteLength > kLargest)
        throw SweepError("the cutter's dimensions are beyond 1e100");
    if (c.R < 0) throw SweepError("the flat end's radius R must be at least 0");
    if (!(c.r > 0)) throw SweepError("the corner radius r must be greater than 0");
    if (c.fluteLength < c.r)
        throw SweepError("the flute length must be at least the corner radius");
}

// One instant of the move, with the velocities in the tool's frame (e1, e2, a): the tip's u, and
// omega's (wx, wy); omega's component along the axis is 0, since the axis turns about k and k
// stays perpendicular to it.
struct Instant {
    double tau;
    Frame f;
    Vec3 origin;  // the corner's centre plane on the axis: tip + r a
    Vec3 u;
    double wx = 0, wy = 0;
    bool turns = false;
    double zero;  // velocities below this count as 0
};

Vec3 ToWorld(const Vec3& origin, const Frame& f, double x, double y, double z)
{
    return {((origin.x + f.e1.x * x) + f.e2.x * y) + f.a.x * z,
            ((origin.y + f.e1.y * x) + f.e2.y * y) + f.a.y * z,
            ((origin.z + f.e1.z * x) + f.e2.z * y) + f.a.z * z};
}
Vec3 DirectionToWorld(const Frame& f, double x, double y, double z)
{
    return {(f.e1.x * x + f.e2.x * y) + f.a.x * z, (f.e1.y * x + f.e2.y * y) + f.a.y * z,
            (f.e1.z * x + f.e2.z * y) + f.a.z * z};
}

// A vertex being built: where it is, along which parameter of its curve (the section's angle in
// degrees on the corner, the height on the shank, the place along the chord on the flat), and,
// on the corner and the shank, its normal in the plane that the parameter's sections span
// (rho outward, zeta along the axis for the corner; e in (e1, e2) for the shank).
struct Node {
    Vec3 point, normal;
    double t;
    double rho, zeta;
};

// Points of a curve between p and q, in order, until neighbours are at most a step apart around
// their sections (cosStep: the cosine of that step); at(t, node) evaluates the curve, false where
// it has no point.
template <class At>
void Refine(const At& at, const Node& p, const Node& q, int depth, double cosStep,
            std::vector<Node>& out)
{
    if (depth == 0 || p.rho * q.rho + p.zeta * q.zeta >= cosStep) return;
    const double mid = p.t + (q.t - p.t) / 2;
    if (mid == p.t || mid == q.t) return;
    Node m;
    if (!at(mid, m)) return;
    Refine(at, p, m, depth - 1, cosStep, out);
    out.push_back(m);
    Refine(at, m, q, depth - 1, cosStep, out);
}

// The two grazing directions of a section, -/+ n/|n|.
struct SectionNormal {
    double nx, ny, nz, L;
};

class Sampler {
public:
    Sampler(const CutterSolid& c, const Instant& in, std::uint32_t sections)
        : c_(c), in_(in), step_(360.0 / sections), cosStep_(std::cos(step_ * kDegToRad))
    {
    }

    double Step() const { return step_; }
    double CosStep() const { return cosStep_; }

    // n = w x t for the section at (cosA, sinA), w its centre's velocity, in the order of the
    // seed's cross product.
    SectionNormal Normal(double cosA, double sinA) const
    {
        double Vx = in_.u.x, Vy = in_.u.y, Vz = in_.u.z;
        if (in_.turns) {
            const double Cx = c_.R * cosA, Cy = c_.R * sinA, Cz = c_.r;
            Vx = Vx + in_.wy * Cz;
            Vy = Vy - in_.wx * Cz;
            Vz = Vz + (in_.wx * Cy - in_.wy * Cx);
        }
        const double tx = -sinA, ty = cosA, tz = 0;
        SectionNormal n;
        n.nx = Vy * tz - Vz * ty;
        n.ny = Vz * tx - Vx * tz;
        n.nz = Vx * ty - Vy * tx;
        n.L = std::sqrt((n.nx * n.nx + n.ny * n.ny) + n.nz * n.nz);
        return n;
    }

    // The grazing point C + s r n/|n| of the section, s = -1 (the curve's point) or +1.
    Node Corner(double theta, double cosA, double sinA, const SectionNormal& n, double s) const
    {
        const double sr = s * c_.r;
        const double ux = n.nx / n.L, uy = n.ny / n.L, uz = n.nz / n.L;
        const double x = c_.R * cosA + sr * ux, y = c_.R * sinA + sr * uy, z = 0 + sr * uz;
        const double dx = s * ux, dy = s * uy, dz = s * uz;
        return {ToWorld(in_.origin, in_.f, x, y, z), DirectionToWorld(in_.f, dx, dy, dz), theta,
                dx * cosA + dy * sinA, dz};
    }

    // The point of a wholly grazing section whose normal is (rho, zeta) in its plane.
    Node CornerArc(double theta, double cosA, double sinA, double rho, double zeta) const
    {
        const double dx = rho * cosA, dy = rho * sinA;
        const double x = c_.R * cosA + c_.r * dx, y = c_.R * sinA + c_.r * dy, z = c_.r * zeta;
        return {ToWorld(in_.origin, in_.f, x, y, z), DirectionToWorld(in_.f, dx, dy, zeta), theta,
                rho, zeta};
    }

    // On the shank at height h, with the unit radial normal (ex, ey) in (e1, e2).
    Node Shank(double h, double ex, double ey) const
    {
        const double q = c_.R + c_.r;
        return {ToWorld(in_.f.tip, in_.f, q * ex, q * ey, h), DirectionToWorld(in_.f, ex, ey, 0), h,
                ex, ey};
    }

    // On the flat end at (x, y) in (e1, e2).
    Node Flat(double t, double x, double y) const
    {
        return {ToWorld(in_.f.tip, in_.f, x, y, 0), Scale(in_.f.a, -1), t, 0, 0};
    }

    // The sections whose grazing point lies on an end of the corner's quarter, as
    // alpha + beta cos theta + gamma sin theta = 0: at its outer rim (normal e) the centre's
    // velocity w has w . e = e . (u + r omega x a) = 0; at its bottom rim (normal -a),
    // w . a = u . a + R e . (a x omega) = 0.
    void RimCondition(bool bottom, double& alpha, double& beta, double& gamma) const
    {
        if (bottom) {
            alpha = in_.u.z;
            beta = -c_.R * in_.wy;
            gamma = c_.R * in_.wx;
        } else {
            alpha = 0;
            ShankVelocity(c_.r, beta, gamma);
        }
    }

    // The shank's g(h) = u + h omega x a in (e1, e2): its grazing normals are perpendicular to it.
    void ShankVelocity(double h, double& gx, double& gy) const
    {
        gx = in_.u.x;
        gy = in_.u.y;
        if (in_.turns) {
            gx = gx + h * in_.wy;
            gy = gy - h * in_.wx;
        }
    }

private:
    const CutterSolid& c_;
    const Instant& in_;
    double step_, cosStep_;
};

// A wholly grazing section of the corner (or circle of the shank): where a branch arrives (its
// normal from the left, in its plane) and leaves (from the right, the opposite normal).
struct Degenerate {
    double t;             // the angle in degrees (corner) or the height (shank)
    double cosA, sinA;    // the corner section's angle
    double leftX, leftY;  // the branch s = +1's normal on arrival; s = -1 arrives opposite
};

double Degrees(double c, double s)
{
    double d = std::atan2(s, c) / kDegToRad;
    if (d < 0) d += 360;
    if (d >= 360) d -= 360;
    return d;
}

// The corner's wholly grazing sections at the instant: q(theta) = (w . e, w . a) = 0, with
// w . e = e . g and w . a = c0 + e . h.
std::vector<Degenerate> CornerDegenerate(const CutterSolid& c, const Instant& in)
{
    const double gx = in.u.x + c.r * in.wy, gy = in.u.y - c.r * in.wx;
    const double c0 = in.u.z, hx = -c.R * in.wy, hy = c.R * in.wx;
    const double g = std::hypot(gx, gy), h = std::hypot(hx, hy);
    std::vector<std::pair<double, double>> at;  // (cos, sin) of each
    if (g > in.zero) {
        for (double sign : {1.0, -1.0}) {
            const double ca = -sign * gy / g, sa = sign * gx / g;
            if (std::fabs(c0 + (ca * hx + sa * hy)) <= in.zero) at.emplace_back(ca, sa);
        }
    } else if (h > in.zero) {
        // e . h = -c0: e = -c0/|h| h^ +/- sqrt(1 - (c0/|h|)^2) perp(h^)
        const double k = -c0 / h;
        if (std::fabs(k) <= 1) {
            const double root = std::sqrt((1 - k) * (1 + k));
            const double bx = hx / h, by = hy / h;
            at.emplace_back(k * bx - root * by, k * by + root * bx);
            if (root > 0) at.emplace_back(k * bx + root * by, k * by - root * bx);
        }
    }
    std::vector<Degenerate> out;
    for (const auto& [ca, sa] : at) {
        // q'(theta) = (t . g, t . h), t = (-sin, cos); the branch's n is proportional to
        // (-q_a, q_e) = (theta - theta*) (-q'_a, q'_e) beside it.
        const double dqe = -sa * gx + ca * gy, dqa = -sa * hx + ca * hy;
        const double L = std::hypot(dqe, dqa);
        if (!(L > in.zero)) continue;  // a double zero: the branch touches and turns back
        out.push_back({Degrees(ca, sa), ca, sa, dqa / L, -dqe / L});
    }
    std::sort(out.begin(), out.end(),
              [](const Degenerate& a, const Degenerate& b) { return a.t < b.t; });
    return out;
}

// The points of an arc of a wholly grazing circle, from the unit direction `from` turning by
// half a turn, no two more than the step apart, both ends exact; with `quarter`, only its part on
// the corner's lower outer quarter (psi in [-90, 0] degrees), whose ends are exact too.
template <class Emit>
void HalfTurn(double fromX, double fromY, double stepDegrees, bool quarter, Emit&& emit)
{
    const double start = std::atan2(fromY, fromX) / kDegToRad, end = start + 180;
    const int count = std::max(1, static_cast<int>(std::ceil(180 / stepDegrees - 1e-9)));
    auto at = [&](int i) { return start + 180.0 * i / count; };
    auto direction = [&](double psi) {
        const double a = psi * kDegToRad;
        emit(std::cos(a), std::sin(a));
    };
    if (!quarter) {
        emit(fromX, fromY);
        for (int i = 1; i < count; ++i) direction(at(i));
        emit(-fromX, -fromY);
        return;
    }
    // The half turn meets at most one of the quarters [-90 + 360 k, 360 k].
    for (int k = 0; k <= 1; ++k) {
        const double lo = std::max(start, -90.0 + 360 * k), hi = std::min(end, 360.0 * k);
        if (lo > hi) continue;
        if (lo == start)
            emit(fromX, fromY);
        else
            emit(0.0, -1.0);
        for (int i = 1; i < count; ++i)
            if (at(i) > lo && at(i) < hi) direction(at(i));
        if (hi > lo) {
            if (hi == end)
                emit(-fromX, -fromY);
            else
                emit(1.0, 0.0);
        }
    }
}

// A run of grazing points that is one branch at one instant.
struct Piece {
    int group;  // 0, 1: the corner's branches s = -1, +1; 2, 3: the shank's; 4: the flat end;
                // 5: the whole shank (a plunge)
    bool closed = false;
    double from = 0, to = 0;  // the range of the section angles it covers, in degrees
    std::vector<Node> nodes;
    std::uint32_t first = 0;
};

bool InQuarter(const Node& n) { return n.rho >= -kQuarterSlack && n.zeta <= kQuarterSlack; }

class CornerBranch {
public:
    CornerBranch(const Sampler& s, double sign) : s_(s), sign_(sign) {}

    bool Regular(double theta, Node& out) const
    {
        const double a = theta * kDegToRad;
        const double ca = std::cos(a), sa = std::sin(a);
        const SectionNormal n = s_.Normal(ca, sa);
        if (!(n.L > 0)) return false;
        out = s_.Corner(theta, ca, sa, n, sign_);
        return true;
    }

    // Points between p and q, in order, until neighbours are at most a step apart around the
    // section.
    void Refine(const Node& p, const Node& q, int depth, std::vector<Node>& out) const
    {
        const auto at = [this](double theta, Node& node) { return Regular(theta, node); };
        swept::Refine(at, p, q, depth, s_.CosStep(), out);
    }

    // The last point on the quarter between p (on it) and q (off it): where the branch meets
    // the rim it leaves by, in closed form, else by bisection.
    Node Crossing(const Node& inside, const Node& outside) const
    {
        const double lo = std::min(inside.t, outside.t), hi = std::max(inside.t, outside.t);
        for (bool bottom : {true, false}) {
            double alpha, beta, gamma;
            s_.RimCondition(bottom, alpha, beta, gamma);
            const double rho = std::hypot(beta, gamma);
            if (!(rho > 0) || std::fabs(alpha) > rho) continue;
            const double phase = std::atan2(gamma, beta) / kDegToRad;
            const double spread = std::acos(-alpha / rho) / kDegToRad;
            for (double root : {phase - spread, phase + spread}) {
                root += 360 * std::ceil((lo - root) / 360);
                if (root > hi) continue;
                Node m;
                if (Regular(root, m) && InQuarter(m)) return m;
            }
        }
        double in = inside.t, out = outside.t;
        Node best = inside;
        for (int i = 0; i < kMaxDepth; ++i) {
            const double mid = in + (out - in) / 2;
            if (mid == in || mid == out) break;
            Node m;
            if (!Regular(mid, m)) break;
            if (InQuarter(m)) {
                in = mid;
                best = m;
            } else {
                out = mid;
            }
        }
        return best;
    }

private:
    const Sampler& s_;
    double sign_;
};

}  // namespace

std::uint64_t DefaultSteps(const CutterSolid& cutter, const Pose& p0, const Pose& p1)
{
    CheckCutter(cutter);
    const Motion m = MakeMotion(p0, p1);
    const double byTip = std::ceil(Length(m.u) / (cutter.r / 4));
    const double byAxis = std::ceil(m.phi / kDegToRad - 1e-9);
    const double steps = std::max({1.0, byTip, byAxis});
    if (!(steps <= static_cast<double>(MaxSteps)))
        throw SweepError("a move is too long for its steps to be counted");
    return static_cast<std::uint64_t>(steps);
}

Pose PoseAt(const Pose& p0, const Pose& p1, double tau)
{
    const Frame f = FrameAt(MakeMotion(p0, p1), tau);
    return {f.tip, f.a};
}

Vec3 VelocityAt(const Pose& p0, const Pose& p1, double tau, const Vec3& X)
{
    const Motion m = MakeMotion(p0, p1);
    const Frame f = FrameAt(m, tau);
    return Add(m.u, Cross(m.omega, Sub(X, f.tip)));
}

namespace {

class MoveSweeper {
public:
    MoveSweeper(const CutterSolid& c, const Motion& m, std::uint32_t sections, SweepVisitor& v)
        : c_(c), m_(m), n_(sections), v_(v)
    {
        const double reach = c.R + c.r + c.fluteLength;
        scale_ = Length(m.u) + m.phi * reach;
        // Only the velocities' directions matter: scaled by a power of two near 1/scale, exactly,
        // so that no square of theirs leaves the doubles and each n/|n| is the unscaled one's.
        int exponent = 0;
        std::frexp(scale_, &exponent);
        unit_ = std::ldexp(1.0, -exponent);
        const double step = 360.0 / sections;
        grid_.resize(sections);
        for (std::uint32_t j = 0; j < sections; ++j) {
            const double theta = static_cast<double>(j) * step;
            const double a = theta * kDegToRad;
            grid_[j] = {theta, std::cos(a), std::sin(a)};
        }
    }

    void Run(std::uint64_t steps)
    {
        std::vector<Piece> previous, current;
        for (std::uint64_t k = 0; k <= steps; ++k) {
            const double tau = static_cast<double>(k) / static_cast<double>(steps);
            current = PiecesAt(tau);
            for (Piece& p : current) Emit(p, tau);
            Join(previous, current);
            std::swap(previous, current);
        }
    }

private:
    struct GridAngle {
        double theta, cosA, sinA;
    };

    Instant InstantAt(double tau) const
    {
        Instant in;
        in.tau = tau;
        in.f = FrameAt(m_, tau);
        in.origin = Add(in.f.tip, Scale(in.f.a, c_.r));
        const Vec3 u = Scale(m_.u, unit_), omega = Scale(m_.omega, unit_);
        in.u = {Dot(u, in.f.e1), Dot(u, in.f.e2), Dot(u, in.f.a)};
        in.turns = m_.turns;
        if (m_.turns) {
            in.wx = Dot(omega, in.f.e1);
            in.wy = Dot(omega, in.f.e2);
        }
        in.zero = kZero * (scale_ * unit_);
        return in;
    }

    std::vector<Piece> PiecesAt(double tau) const
    {
        const Instant in = InstantAt(tau);
        const Sampler s(c_, in, n_);
        std::vector<Piece> pieces;
        Corner(in, s, pieces);
        Shank(in, s, pieces);
        if (c_.R > 0) Flat(in, s, pieces);
        return pieces;
    }

    void Corner(const Instant& in, const Sampler& s, std::vector<Piece>& pieces) const
    {
        const std::vector<Degenerate> degenerate = CornerDegenerate(c_, in);
        std::vector<SectionNormal> normals(n_);
        for (std::uint32_t j = 0; j < n_; ++j) normals[j] = s.Normal(grid_[j].cosA, grid_[j].sinA);
        for (int b = 0; b < 2; ++b) {
            const double sign = b == 0 ? -1.0 : 1.0;
            const CornerBranch branch(s, sign);
            // The events around the circle in order: the grid's sections, and the wholly
            // grazing ones. A grid section that falls on a wholly grazing one goes on the side
            // whose normal it has.
            struct Event {
                double key;
                int order;  // -1 before an arc at the same key, 0 the arc, 1 after
                int grid;   // the grid index, or -1 - the index of the arc
            };
            std::vector<Event> events;
            for (std::uint32_t j = 0; j < n_; ++j)
                if (normals[j].L > 0) events.push_back({grid_[j].theta, 0, static_cast<int>(j)});
            for (std::size_t d = 0; d < degenerate.size(); ++d) {
                const Degenerate& D = degenerate[d];
                events.push_back({D.t, 0, -1 - static_cast<int>(d)});
                for (Event& e : events) {
                    if (e.grid < 0) continue;
                    double gap = std::fabs(e.key - D.t);
                    gap = std::min(gap, 360 - gap);
                    if (gap > 1e-9) continue;
                    const Node g = s.Corner(grid_[e.grid].theta, grid_[e.grid].cosA,
                                            grid_[e.grid].sinA, normals[e.grid], sign);
                    const double lx = sign * D.leftX, ly = sign * D.leftY;
                    const double toLeft = g.rho * lx + g.zeta * ly;
                    e.key = D.t;
                    e.order = toLeft >= 0 ? -1 : 1;
                }
            }
            // The grid's own events come in order; only the wholly grazing ones need placing.
            if (!degenerate.empty())
                std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
                    return a.key != b.key ? a.key < b.key : a.order < b.order;
                });
            std::vector<Node> nodes;
            bool have = false;
            Node last{};
            auto extend = [&](const Node& next) {
                if (have) branch.Refine(last, next, kMaxDepth, nodes);
            };
            for (const Event& e : events) {
                if (e.grid >= 0) {
                    const GridAngle& g = grid_[e.grid];
                    // A grid section placed beside a wholly grazing one just short of 360
                    // degrees keeps its place in the walk's order.
                    const double t = e.key - g.theta > 180 ? g.theta + 360 : g.theta;
                    Node node = s.Corner(t, g.cosA, g.sinA, normals[e.grid], sign);
                    extend(node);
                    nodes.push_back(node);
                    last = node;
                    have = true;
                } else {
                    // The branch reaches the whole section with the normal (lx, ly) and leaves
                    // it with the opposite one; between, the half of the section it turns through.
                    const Degenerate& D = degenerate[-1 - e.grid];
                    const double lx = sign * D.leftX, ly = sign * D.leftY;
                    const Node start = s.CornerArc(D.t, D.cosA, D.sinA, lx, ly);
                    const Node end = s.CornerArc(D.t, D.cosA, D.sinA, -lx, -ly);
                    extend(start);
                    if (!InQuarter(start)) nodes.push_back(start);
                    HalfTurn(lx, ly, s.Step(), true, [&](double rho, double zeta) {
                        nodes.push_back(s.CornerArc(D.t, D.cosA, D.sinA, rho, zeta));
                    });
                    if (!InQuarter(end)) nodes.push_back(end);
                    last = end;
                    have = true;
                }
            }
            if (nodes.empty() && !have) continue;
            // Around to the first event again.
            if (!events.empty()) {
                const Event& e = events.front();
                Node first;
                if (e.grid >= 0) {
                    const GridAngle& g = grid_[e.grid];
                    first = s.Corner(g.theta + 360, g.cosA, g.sinA, normals[e.grid], sign);
                } else {
                    const Degenerate& D = degenerate[-1 - e.grid];
                    first = s.CornerArc(D.t + 360, D.cosA, D.sinA, sign * D.leftX, sign * D.leftY);
                }
                std::vector<Node> closing;
                if (have) branch.Refine(last, first, kMaxDepth, closing);
                nodes.insert(nodes.end(), closing.begin(), closing.end());
            }
            CutToQuarter(branch, nodes, b, pieces);
        }
    }

    // The runs of the branch's closed loop that lie on the cutter's corner, each ending where
    // the loop leaves it.
    void CutToQuarter(const CornerBranch& branch, const std::vector<Node>& loop, int group,
                      std::vector<Piece>& pieces) const
    {
        if (loop.empty()) return;
        const std::size_t count = loop.size();
        std::vector<Node> all;
        std::vector<char> in;
        for (std::size_t i = 0; i < count; ++i) {
            const Node& p = loop[i];
            all.push_back(p);
            in.push_back(InQuarter(p));
            Node q = loop[(i + 1) % count];
            if (i + 1 == count) q.t += 360;
            if (InQuarter(p) == InQuarter(q) || p.t == q.t) continue;
            const Node x = InQuarter(p) ? branch.Crossing(p, q) : branch.Crossing(q, p);
            all.push_back(x);
            in.push_back(1);
        }
        const std::size_t n = all.size();
        std::size_t start = n;
        for (std::size_t i = 0; i < n; ++i)
            if (!in[i]) {
                start = i;
                break;
            }
        auto finish = [&](Piece& p) {
            p.from = std::fmod(p.nodes.front().t, 360.0);
            p.to = std::fmod(p.nodes.back().t, 360.0);
            pieces.push_back(std::move(p));
        };
        if (start == n) {
            Piece p{group, true, 0, 360, std::move(all), 0};
            p.from = 0;
            p.to = 360;
            pieces.push_back(std::move(p));
            return;
        }
        Piece run{group, false, 0, 0, {}, 0};
        for (std::size_t k = 1; k <= n; ++k) {
            const std::size_t i = (start + k) % n;
            if (in[i]) {
                run.nodes.push_back(all[i]);
            } else if (!run.nodes.empty()) {
                finish(run);
                run = Piece{group, false, 0, 0, {}, 0};
            }
        }
        if (!run.nodes.empty()) finish(run);
    }

    void Shank(const Instant& in, const Sampler& s, std::vector<Piece>& pieces) const
    {
        const double low = c_.r, high = c_.fluteLength;
        if (!(high > low)) return;
        double gx0, gy0, gx1, gy1;
        s.ShankVelocity(low, gx0, gy0);
        s.ShankVelocity(high, gx1, gy1);
        if (std::hypot(gx0, gy0) <= in.zero && std::hypot(gx1, gy1) <= in.zero) {
            WholeShank(s, pieces);
            return;
        }
        // A circle that grazes whole: g(h) = u + h k = 0, k = omega x a.
        bool degenerate = false;
        double hStar = 0, kx = 0, ky = 0;
        if (in.turns) {
            kx = in.wy;
            ky = -in.wx;
            const double kk = kx * kx + ky * ky;
            if (kk > 0) {
                hStar = -(in.u.x * kx + in.u.y * ky) / kk;
                double rx, ry;
                s.ShankVelocity(hStar, rx, ry);
                degenerate = hStar > low && hStar < high && std::hypot(rx, ry) <= in.zero;
            }
        }
        for (int b = 0; b < 2; ++b) {
            const double sign = b == 0 ? -1.0 : 1.0;
            auto at = [&](double h, Node& out) {
                double gx, gy;
                s.ShankVelocity(h, gx, gy);
                const double g = std::hypot(gx, gy);
                if (!(g > 0)) return false;
                out = s.Shank(h, -sign * gy / g, sign * gx / g);
                return true;
            };
            std::vector<Node> nodes;
            auto refine = [&](const Node& p, const Node& q, int depth) {
                Refine(at, p, q, depth, s.CosStep(), nodes);
            };
            bool have = false;
            Node last{};
            bool arcDone = !degenerate;
            const double kl = std::hypot(kx, ky);
            for (std::uint32_t j = 0; j < n_; ++j) {
                const double h =
                    j + 1 == n_ ? high : low + (high - low) * (static_cast<double>(j) / (n_ - 1));
                if (!arcDone && h > hStar) {
                    // Arriving from below, g points along -k: the normal is sign perp(-k^).
                    const double lx = sign * (ky / kl), ly = sign * (-kx / kl);
                    const Node start = s.Shank(hStar, lx, ly);
                    if (have) refine(last, start, kMaxDepth);
                    HalfTurn(lx, ly, s.Step(), false, [&](double ex, double ey) {
                        nodes.push_back(s.Shank(hStar, ex, ey));
                    });
                    last = s.Shank(hStar, -lx, -ly);
                    have = true;
                    arcDone = true;
                }
                Node node;
                if (!at(h, node)) continue;
                if (have) refine(last, node, kMaxDepth);
                nodes.push_back(node);
                last = node;
                have = true;
            }
            if (nodes.empty()) continue;
            Piece p{2 + b, false, 0, 0, std::move(nodes), 0};
            p.from = Degrees(p.nodes.front().rho, p.nodes.front().zeta);
            p.to = Degrees(p.nodes.back().rho, p.nodes.back().zeta);
            pieces.push_back(std::move(p));
        }
    }

    // A plunge along the axis: every point of the shank grazes. Its two rims, joined.
    void WholeShank(const Sampler& s, std::vector<Piece>& pieces) const
    {
        Piece p{5, true, 0, 360, {}, 0};
        for (double h : {c_.r, c_.fluteLength})
            for (const GridAngle& g : grid_) p.nodes.push_back(s.Shank(h, g.cosA, g.sinA));
        pieces.push_back(std::move(p));
    }

    // The flat end's grazing line: a . v = c0 + x . m = 0 over the disc, m = a x omega in
    // (e1, e2); with no turn and a motion across the axis the whole disc grazes, and its line is
    // the diameter across the velocity.
    void Flat(const Instant& in, const Sampler& s, std::vector<Piece>& pieces) const
    {
        const double c0 = in.u.z, mx = -in.wy, my = in.wx;
        const double mn = std::hypot(mx, my);
        double x0, y0, dx, dy, half;
        if (mn * c_.R > in.zero) {
            const double dist = -c0 / mn;  // along m^
            if (std::fabs(dist) > c_.R) return;
            x0 = dist * mx / mn;
            y0 = dist * my / mn;
            dx = -my / mn;
            dy = mx / mn;
            half = std::sqrt((c_.R - dist) * (c_.R + dist));
        } else if (std::fabs(c0) <= in.zero) {
            const double un = std::hypot(in.u.x, in.u.y);
            if (!(un > 0)) return;
            x0 = 0;
            y0 = 0;
            dx = -in.u.y / un;
            dy = in.u.x / un;
            half = c_.R;
        } else {
            return;
        }
        Piece p{4, false, 0, 0, {}, 0};
        for (std::uint32_t j = 0; j < n_; ++j) {
            const double t = -half + 2 * half * (static_cast<double>(j) / (n_ - 1));
            const double tt = j + 1 == n_ ? half : t;
            p.nodes.push_back(s.Flat(tt, x0 + tt * dx, y0 + tt * dy));
            if (half == 0) break;
        }
        pieces.push_back(std::move(p));
    }

    void Emit(Piece& p, double tau)
    {
        if (count_ + p.nodes.size() > std::uint64_t{0xffffffff})
            throw SweepError("a move has more vertices than 32-bit indices can name");
        p.first = static_cast<std::uint32_t>(count_);
        const Part part = p.group < 2 ? Part::Corner : (p.group == 4 ? Part::FlatEnd : Part::Shank);
        for (const Node& n : p.nodes) v_.Vertex({n.point, n.normal, tau, part});
        count_ += p.nodes.size();
        if (p.group == 5) {
            // The two rims of one instant.
            const std::uint32_t N = static_cast<std::uint32_t>(grid_.size());
            for (std::uint32_t j = 0; j < N; ++j) {
                const std::uint32_t a = p.first + j, b = p.first + (j + 1) % N;
                v_.Triangle(a, b, a + N);
                v_.Triangle(b, b + N, a + N);
            }
        }
    }

    static bool Overlap(const Piece& a, const Piece& b, double pad)
    {
        if (a.closed || b.closed) return true;
        // Circular ranges [from, to], going up.
        auto span = [](const Piece& p) {
            double len = p.to - p.from;
            if (len < 0) len += 360;
            return len;
        };
        auto inside = [&](double x, const Piece& p) {
            double d = x - p.from;
            while (d < -pad) d += 360;
            while (d >= 360 - pad) d -= 360;
            return d >= -pad && d <= span(p) + pad;
        };
        return inside(a.from, b) || inside(a.to, b) || inside(b.from, a) || inside(b.to, a);
    }

    // Strips between the branches of two neighbouring instants that match one to one; a branch
    // that appears, vanishes or splits gets none.
    void Join(const std::vector<Piece>& previous, const std::vector<Piece>& current)
    {
        if (previous.empty()) return;
        const double pad = 2 * 360.0 / n_;
        for (int group = 0; group < 5; ++group) {
            std::vector<const Piece*> a, b;
            for (const Piece& p : previous)
                if (p.group == group) a.push_back(&p);
            for (const Piece& p : current)
                if (p.group == group) b.push_back(&p);
            for (const Piece* p : a) {
                const Piece* match = nullptr;
                int matches = 0;
                for (const Piece* q : b)
                    if (p->closed == q->closed && (group >= 2 || Overlap(*p, *q, pad))) {
                        match = q;
                        ++matches;
                    }
                if (matches != 1) continue;
                int back = 0;
                for (const Piece* q : a)
                    if (q->closed == match->closed && (group >= 2 || Overlap(*q, *match, pad)))
                        ++back;
                if (back != 1) continue;
                Zip(*p, *match);
            }
        }
    }

    static std::vector<double> Lengths(const Piece& p)
    {
        std::vector<double> s{0};
        const std::size_t n = p.nodes.size();
        const std::size_t end = p.closed ? n + 1 : n;
        for (std::size_t i = 1; i < end; ++i)
            s.push_back(s.back() + Norm(Sub(p.nodes[i % n].point, p.nodes[i - 1].point)));
        const double total = s.back();
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = total > 0 ? s[i] / total
                             : (s.size() > 1 ? static_cast<double>(i) / (s.size() - 1) : 0);
        return s;
    }

    void Zip(const Piece& a, const Piece& b)
    {
        const std::vector<double> sa = Lengths(a), sb = Lengths(b);
        const std::size_t na = a.nodes.size(), nb = b.nodes.size();
        auto ia = [&](std::size_t i) { return a.first + static_cast<std::uint32_t>(i % na); };
        auto ib = [&](std::size_t j) { return b.first + static_cast<std::uint32_t>(j % nb); };
        std::size_t i = 0, j = 0;
        const std::size_t ea = sa.size() - 1, eb = sb.size() - 1;
        while (i < ea || j < eb) {
            if (j == eb || (i < ea && sa[i + 1] <= sb[j + 1])) {
                v_.Triangle(ia(i), ib(j), ia(i + 1));
                ++i;
            } else {
                v_.Triangle(ia(i), ib(j), ib(j + 1));
                ++j;
            }
        }
    }

    const CutterSolid& c_;
    const Motion& m_;
    std::uint32_t n_;
    SweepVisitor& v_;
    double scale_ = 0, unit_ = 1;
    std::vector<GridAngle> grid_;
    std::uint64_t count_ = 0;
};

}  // namespace

void SweepMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1,
               const SweepOptions& options, SweepVisitor& visitor)
{
    CheckCutter(cutter);
    if (options.sections < 3) throw SweepError("at least 3 sections are needed");
    const Motion m = MakeMotion(p0, p1);
    const std::uint64_t steps = options.steps ? options.steps : DefaultSteps(cutter, p0, p1);
    if (steps > MaxSteps) throw SweepError("more steps than a move can be cut into");
    if (m.u == Vec3{} && !m.turns) return;
    MoveSweeper(cutter, m, options.sections, visitor).Run(steps);
}

}  // namespace swept
