/*
 * Computes two points from the same input fields and writes the coordinates of each with three
 * decimals. The displacement is stored in the session once and serves both computations, the
 * second being the XZ variant. Both results pass through session.PointResult, so the first has to
 * be written out before the second replaces it.
 */
#include "calculator/commands.h"

namespace calculator {

using arith::Real;
using arith::ToSingle;

void PointCommand(Session& session)
{
    session.Displacement.X = ToSingle(session.Read(FieldId::P1_1));
    session.Displacement.Y = ToSingle(session.Read(FieldId::P1_2));
    session.Displacement.Z = ToSingle(session.Read(FieldId::P1_3));
    Real R = session.Read(FieldId::TextGrandRayon);
    Real r = session.Read(FieldId::TextRayon);
    Real theta = session.Read(FieldId::TextAngle);

    session.PointResult = intersection::SilhouettePoint(session.Displacement, R, r, theta);
    const std::string& sep = session.decimalSeparator();
    session.Write(FieldId::PInter_1, ThreeDecimalText(session.PointResult.X, sep));
    session.Write(FieldId::PInter_2, ThreeDecimalText(session.PointResult.Y, sep));
    session.Write(FieldId::PInter_3, ThreeDecimalText(session.PointResult.Z, sep));

    // The radii and the angle are read again from their fields, while the displacement is kept
    // from above.
    R = session.Read(FieldId::TextGrandRayon);
    r = session.Read(FieldId::TextRayon);
    theta = session.Read(FieldId::TextAngle);
    session.PointResult = intersection::SilhouettePointXZ(session.Displacement, R, r, theta);
    session.Write(FieldId::PInter_4, ThreeDecimalText(session.PointResult.X, sep));
    session.Write(FieldId::PInter_5, ThreeDecimalText(session.PointResult.Y, sep));
    session.Write(FieldId::PInter_6, ThreeDecimalText(session.PointResult.Z, sep));
}

}  // namespace calculator
