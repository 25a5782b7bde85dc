#pragma once

#include <nlohmann/json.hpp>

// Peers keep integers and reals apart and keep key order; ordered_json does both.
using Json = nlohmann::ordered_json;
