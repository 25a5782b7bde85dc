#pragma once

// The painter's view of the board state lives with the painter.
#include "painter/f_painter_host.h"
