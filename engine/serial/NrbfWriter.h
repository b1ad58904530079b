#pragma once
// Writes an object graph in the .NET remoting binary format (MS-NRBF), laid out as .NET's BinaryFormatter
// lays it out: the header, the root object, then every object it refers to in the order first referred to.
// Each class's layout goes out once; later objects of that class name it (ClassWithId). Runs of nulls in
// arrays are packed.

#include "serial/NrbfGraph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs::nrbf {

/// Appends `graph` to `out`. False, with `outError` set and `out` as it was, when a value does not fit its
/// declared type, a reference points outside the graph or the root is neither an object nor a string.
bool write(const Graph& graph, std::vector<std::uint8_t>& out, std::string* outError = nullptr);

} // namespace qs::nrbf
