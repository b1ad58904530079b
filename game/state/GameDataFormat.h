#pragma once
// The progress record as the save file holds it: the object graph of `GameData` (the record, its `carData`
// array and the five `CarData` records) in the .NET remoting binary format, laid out as .NET's
// BinaryFormatter lays it out, so that .NET and Mono read the file as their own.

#include "state/GameData.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The library (assembly) the file names for both classes. Readers do not depend on it.
inline constexpr std::string_view gameDataLibrary =
    "Quiverstone, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

/// Replaces `out` with the file's bytes for `data`.
void writeGameData(const GameData& data, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> writeGameData(const GameData& data);

/// The record the bytes hold, or nullptr with `outWhy` set when they hold no valid `GameData`: not the
/// format, damaged, another class, a member missing or of another type, or not exactly five gun entries.
/// Class names match with or without a namespace; library names are not looked at.
std::unique_ptr<GameData> readGameData(std::span<const std::uint8_t> bytes, std::string& outWhy);
