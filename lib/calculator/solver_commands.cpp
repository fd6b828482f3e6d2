/*
 * Runs the solver commands: the five inputs are read from the session's fields, handed to a
 * solver, and the angle it returns is written back in degrees. Two commands go through
 * RunCountedSolver, which also writes a count; Newton2Command has no count and writes the angle
 * alone.
 */
#include "calculator/commands.h"
#include "math/geometry/angle_constants.h"
#include "math/silhouette/silhouette_height.h"

namespace calculator {

using arith::Real;

namespace {

struct SolverInputs {
    Real R, r, Vx, Vz, yT;
};

// The reads every solver command makes, in this order.
SolverInputs ReadSolverInputs(const Session& session)
{
    SolverInputs in;
    in.R = session.Read(FieldId::TextGrandRayon);
    in.r = session.Read(FieldId::TextRayon);
    in.Vx = session.Read(FieldId::P1_1);
    in.Vz = session.Read(FieldId::P1_3);
    in.yT = session.Read(FieldId::PInter_2);
    return in;
}

using CountedSolver = Real (*)(Real, Real, Real, Real, Real, std::int16_t&);

void RunCountedSolver(Session& session, CountedSolver solve)
{
    // Passed by reference: the number written below is whatever the solver leaves here.
    std::int16_t budget = 100;
    const SolverInputs in = ReadSolverInputs(session);
    const Real theta = solve(in.R, in.r, in.Vx, in.Vz, in.yT, budget);
    // Both writes come after the solver returns, so if it throws, the two fields keep their old
    // text.
    session.Write(FieldId::Text_Angle, session.Number(theta * geometry::RadToDeg));
    session.Write(FieldId::PInter_11, IntegerText(budget));
}

}  // namespace

void BisectionCommand(Session& session) { RunCountedSolver(session, Module2::SolveBisection); }

void TangentCommand(Session& session) { RunCountedSolver(session, Module1::SolveTangent); }

void Newton2Command(Session& session)
{
    const SolverInputs in = ReadSolverInputs(session);
    const Real theta = Module4::SolveNewton2(in.R, in.r, in.Vx, in.Vz, in.yT);
    session.Write(FieldId::Text_Angle, session.Number(theta * geometry::RadToDeg));
}

}  // namespace calculator
