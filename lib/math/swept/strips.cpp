// Joining branches instant to instant: a piece is joined to a piece of its group at the next
// instant when each is the other's only candidate (both open or both closed, and on the corner
// overlapping in section angles); a joined pair is zipped into triangles, stepping along
// whichever side lags in its share of arc length. A strip's direction along its curve and in
// time says nothing of which side is out, and a strip turns over where its curve folds, so each
// triangle is wound by its own vertices' outward normals.

#include "math/swept/strips.h"

#include <cstddef>
#include <vector>

#include "math/swept/vector_ops.h"

namespace swept::detail {
namespace {

bool Overlap(const Piece& a, const Piece& b, double pad)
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

std::vector<double> Lengths(const Piece& p)
{
    std::vector<double> s{0};
    const std::size_t n = p.nodes.size();
    const std::size_t end = p.closed ? n + 1 : n;
    for (std::size_t i = 1; i < end; ++i)
        s.push_back(s.back() + Norm(Sub(p.nodes[i % n].point, p.nodes[i - 1].point)));
    const double total = s.back();
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] =
            total > 0 ? s[i] / total : (s.size() > 1 ? static_cast<double>(i) / (s.size() - 1) : 0);
    return s;
}

}  // namespace

void Strips::Emit(Piece& p, double tau)
{
    if (count_ + p.nodes.size() > std::uint64_t{0xffffffff})
        throw SweepError("a move has more vertices than 32-bit indices can name");
    p.first = static_cast<std::uint32_t>(count_);
    const Part part = PartOf(p.group);
    for (const Node& n : p.nodes) v_.Vertex({n.point, n.normal, tau, part});
    count_ += p.nodes.size();
    if (p.group == PieceGroup::WholeShank) {
        // The two rims of one instant.
        const std::uint32_t N = n_;
        for (std::uint32_t j = 0; j < N; ++j) {
            const std::uint32_t a = j, b = (j + 1) % N;
            Face(p.nodes[a], p.nodes[b], p.nodes[a + N], p.first + a, p.first + b, p.first + a + N);
            Face(p.nodes[b], p.nodes[b + N], p.nodes[a + N], p.first + b, p.first + b + N,
                 p.first + a + N);
        }
    }
}

void Strips::Join(const std::vector<Piece>& previous, const std::vector<Piece>& current)
{
    if (previous.empty()) return;
    const double pad = 2 * 360.0 / n_;
    for (const PieceGroup group : kJoinedGroups) {
        std::vector<const Piece*> a, b;
        for (const Piece& p : previous)
            if (p.group == group) a.push_back(&p);
        for (const Piece& p : current)
            if (p.group == group) b.push_back(&p);
        for (const Piece* p : a) {
            const Piece* match = nullptr;
            int matches = 0;
            for (const Piece* q : b)
                if (p->closed == q->closed && (!IsCorner(group) || Overlap(*p, *q, pad))) {
                    match = q;
                    ++matches;
                }
            if (matches != 1) continue;
            int back = 0;
            for (const Piece* q : a)
                if (q->closed == match->closed && (!IsCorner(group) || Overlap(*q, *match, pad)))
                    ++back;
            if (back != 1) continue;
            Zip(*p, *match);
        }
    }
}

void Strips::Zip(const Piece& a, const Piece& b)
{
    const std::vector<double> sa = Lengths(a), sb = Lengths(b);
    const std::size_t na = a.nodes.size(), nb = b.nodes.size();
    auto ia = [&](std::size_t i) { return a.first + static_cast<std::uint32_t>(i % na); };
    auto ib = [&](std::size_t j) { return b.first + static_cast<std::uint32_t>(j % nb); };
    auto nodeA = [&](std::size_t i) -> const Node& { return a.nodes[i % na]; };
    auto nodeB = [&](std::size_t j) -> const Node& { return b.nodes[j % nb]; };
    std::size_t i = 0, j = 0;
    const std::size_t ea = sa.size() - 1, eb = sb.size() - 1;
    while (i < ea || j < eb) {
        if (j == eb || (i < ea && sa[i + 1] <= sb[j + 1])) {
            Face(nodeA(i), nodeB(j), nodeA(i + 1), ia(i), ib(j), ia(i + 1));
            ++i;
        } else {
            Face(nodeA(i), nodeB(j), nodeB(j + 1), ia(i), ib(j), ib(j + 1));
            ++j;
        }
    }
}

void Strips::Face(const Node& a, const Node& b, const Node& c, std::uint32_t ia, std::uint32_t ib,
                  std::uint32_t ic)
{
    const Vec3 normal = Cross(Sub(b.point, a.point), Sub(c.point, a.point));
    const double side = Dot(normal, Add(Add(a.normal, b.normal), c.normal));
    // Zero: no area (points that coincide, as a flat end mill's rim gives where a whole section
    // grazes, or a sliver rounded flat), or edge on to the normals; neither has a side to show.
    if (side > 0)
        v_.Triangle(ia, ib, ic);
    else if (side < 0)
        v_.Triangle(ia, ic, ib);
}

}  // namespace swept::detail
