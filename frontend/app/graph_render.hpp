// Graph rendering lives with the graphs.
#pragma once

#include "frontend/graphs/graph_render.hpp"
