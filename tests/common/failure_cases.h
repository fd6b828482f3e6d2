/*
 * Holds one table of failing inputs as plain strings, so it depends on no front's own types. Each
 * case gives the texts to set, the button to press, the failure to expect and the field that must
 * stay as it was. Fields a case doesn't list are left to the starting values of whoever runs it,
 * so the outcome rests on those too.
 */
#pragma once

#include <utility>
#include <vector>

// Inputs on which a command must stop on arithmetic it cannot carry out, for every front to run.
// Each case leaves `kept` in the field it names; the command must not overwrite it.
struct FailureCase {
    const char* name;
    // Includes an entry setting untouchedField to "kept", so that an overwrite shows; a new case
    // needs one too.
    std::vector<std::pair<const char*, const char*>> texts;  // field name, text
    const char* button;
    const char* failure;
    const char* untouchedField;
};

// The table is built on the first call and shared by every file that includes this header; the
// reference stays valid until static destruction.
inline const std::vector<FailureCase>& FailureCases()
{
    // The two range cases test different limits: 1e999 is past the largest double, about 1.8e308,
    // while 1e39 fits a double but not a float, which ends near 3.4e38.
    static const std::vector<FailureCase> cases = {
        {"zero displacement",
         {{"P1(1)", "0"}, {"P1(3)", "0"}, {"PInter(1)", "kept"}},
         "Command1",
         "Calcul impossible : division par zéro",
         "PInter(1)"},
        {"feed tangent to the centre line",
         {{"P1(1)", "0"},
          {"P1(2)", "1"},
          {"P1(3)", "0"},
          {"TextAngle", "0"},
          {"PInter(3)", "kept"}},
         "Command1",
         "Calcul impossible : division par zéro",
         "PInter(3)"},
        {"typed number beyond the double range",
         {{"P1(2)", "1e999"}, {"PInter(1)", "kept"}},
         "Command1",
         "Calcul impossible : dépassement de capacité",
         "PInter(1)"},
        {"coordinate beyond single precision",
         {{"TextGrandRayon", "1e39"}, {"TextAngle", "0"}, {"PInter(1)", "kept"}},
         "Command1",
         "Calcul impossible : dépassement de capacité",
         "PInter(1)"},
        {"bisection without displacement",
         {{"P1(1)", "0"}, {"P1(3)", "0"}, {"PInter(2)", "4.876"}, {"Text_Angle", "kept"}},
         "Command2",
         "Calcul impossible : division par zéro",
         "Text_Angle"},
        {"tangent without displacement",
         {{"P1(1)", "0"}, {"P1(3)", "0"}, {"PInter(2)", "4.876"}, {"PInter(11)", "kept"}},
         "Resolution",
         "Calcul impossible : division par zéro",
         "PInter(11)"},
        {"newton with r = 0",
         {{"TextRayon", "0"}, {"PInter(2)", "4.876"}, {"Text_Angle", "kept"}},
         "Command3",
         "Calcul impossible : division par zéro",
         "Text_Angle"},
        {"newton whole-turn count beyond 16 bits",
         {{"TextGrandRayon", "-1"}, {"PInter(2)", "4.876"}, {"Text_Angle", "kept"}},
         "Command3",
         "Calcul impossible : dépassement de capacité",
         "Text_Angle"},
        {"quartic with a zero root term",
         {{"P1(3)", "0"}, {"TextAngle", "90"}, {"Text_Angle", "kept"}},
         "Command4",
         "Calcul impossible : division par zéro",
         "Text_Angle"},
        {"quartic whose resolvent leaves the arc cosine",
         {{"P1(3)", "0"}, {"TextAngle", "30"}, {"Text_Angle", "kept"}},
         "Command4",
         "Calcul impossible : racine carrée d'un nombre négatif",
         "Text_Angle"},
    };
    return cases;
}
