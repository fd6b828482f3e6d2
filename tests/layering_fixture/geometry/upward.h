#pragma once

// Runs upward on purpose: the layering check must refuse it.
#include "calculator/session.h"
