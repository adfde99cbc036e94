// PNG and PGM writers for frames and the graphics plane.
#pragma once
#include <cstdint>
#include <string>

#include "platform/machine/GraphicsMemory.h"
#include "platform/machine/TextMemory.h"

namespace platform {

// frame: width * height pixels 0x00RRGGBB.
bool writePng(const std::string& path, const uint32_t* frame, int width, int height);
// The frame composed from the memories, written as writePng writes it but
// composed a band at a time.
bool writeComposedPng(const std::string& path, const TextMemory& text,
                      const GraphicsMemory& graphics, const CursorState& cursor, bool blinkOn);
// The same to a file opened for writing (as one created exclusively), which
// is closed in every case.
bool writeComposedPng(int fd, const TextMemory& text, const GraphicsMemory& graphics,
                      const CursorState& cursor, bool blinkOn);
// Binary PGM (P5, 640 x 400, maxval 15), each byte a colour number.
bool writePgm(const std::string& path, const GraphicsMemory& graphics);

}  // namespace platform
