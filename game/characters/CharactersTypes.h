#pragma once
// Registers the characters' types (so that scene files can name them) and their scenario commands.

/// Safe to call again.
void registerCharactersTypes();
/// Safe to call again.
void registerCharactersCommands();
