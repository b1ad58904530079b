// parseHexColor moved to core/Color.cpp with the colour type.
