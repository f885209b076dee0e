// A kernel library for the loader's tests: one kernel and one data object of the same naming.

#include "PluginKit/KernelABI.h"

// Inverts the colour bytes, scaled by parameter 0 (1 when absent): v + (255 − 2v) × k / 255.
extern "C" __attribute__((visibility("default"))) void invertKernel(const OrvantaKernelArguments* arguments) {
    const float strength = arguments->parameterCount > 0 ? arguments->parameters[0] : 1.0f;
    const int k = static_cast<int>(strength * 255.0f);
    for (int y = arguments->rowBegin; y < arguments->rowEnd; ++y) {
        const std::uint8_t* from = arguments->input + y * arguments->inputBytesPerRow;
        std::uint8_t* to = arguments->output + y * arguments->outputBytesPerRow;
        for (int x = 0; x < arguments->width * 4; ++x)
            to[x] = x % 4 == 3 ? from[x] : static_cast<std::uint8_t>(from[x] + ((255 - 2 * from[x]) * k) / 255);
    }
}

extern "C" __attribute__((visibility("default"))) const int notAKernel = 7;
