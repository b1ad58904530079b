#pragma once
// Reads a stream in the .NET remoting binary format (MS-NRBF) into an object graph. The input is outside
// data: any byte string gives either a graph or a reason, never a crash, and what the reader allocates is
// bounded by the limits below and by the input's own length.

#include "serial/NrbfGraph.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qs::nrbf {

struct ReadLimits {
    /// Class objects, arrays and strings in the stream.
    std::size_t maxObjects = 100000;
    /// Members of class layouts, members of objects and array elements over the whole graph (runs of nulls
    /// count in full).
    std::size_t maxElements = 1u << 18;
    /// Bytes of text: strings, Decimals, and the names in class records.
    std::size_t maxTextBytes = 16u << 20;
    /// Objects written inside the records of other objects, nested.
    int maxDepth = 64;
};

struct ReadResult {
    std::optional<Graph> graph;
    /// Why there is no graph: what was wrong and at which byte.
    std::string error;
    explicit operator bool() const { return graph.has_value(); }
};

/// Layouts the caller expects. A class record that describes one of them exactly (name, library, members and
/// their types) gets that layout, shared, instead of a new one: reading is then cheaper, and the caller can
/// tell its own classes by pointer. Records that differ in any way are read as usual.
using KnownLayouts = std::span<const std::shared_ptr<const ClassLayout>>;

/// Reads one serialised graph: the header, records up to the end record (bytes after it are ignored), with
/// every reference resolved. Strings referred to by id become string values.
ReadResult read(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {}, KnownLayouts known = {});

} // namespace qs::nrbf
