// The smallest page to set the lab's first frame beside: an Emscripten
// program built with the same file system and Asyncify options as ploxen
// and mentak, which paints one 640 x 400 frame on the canvas and ends.
#include <emscripten.h>

#include <cstdint>
#include <vector>

EM_JS(void, hello_present, (const uint8_t* rgba), {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d', {alpha : false});
    const image = context.createImageData(640, 400);
    image.data.set(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4));
    context.putImageData(image, 0, 0);
    window.hello.firstFrameMs = performance.now();
});

int main() {
    std::vector<uint8_t> rgba(640 * 400 * 4, 0xFF);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t* p = &rgba[(y * 640 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / 639);
            p[1] = static_cast<uint8_t>(y * 255 / 399);
        }
    hello_present(rgba.data());
    emscripten_sleep(0);  // one suspension, so that the Asyncify build has something to do
    return 0;
}
