#pragma once
// The renderer's side of the e2e test, kept in its own file: the renderer's pixel type and the UI's Image
// component share a name, so the two headers never meet in one file.
#include <cstdint>
#include <string>
#include <vector>

namespace uitest {
struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top down
    const uint8_t* FromBottom(int x, int y) const {
        return rgba.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
    }
};
bool StartRendererGL();
// A main camera clearing the screen to black.
void MakeBlackCamera();
bool RendererIsGLES();
void StopRendererGL();
ScreenPixels ReadScreen();
void SavePng(const ScreenPixels& s, const std::string& path);
}  // namespace uitest
