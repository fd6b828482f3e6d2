#pragma once

// An internal header in the public interface on purpose: the layering check must refuse it.
#include <vector>

#include "geometry/vector3.h"
