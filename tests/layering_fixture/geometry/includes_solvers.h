#pragma once

// A lower folder of the mathematics including a higher one on purpose: the layering check must
// refuse it.
#include "solvers/every_angle.h"
