#pragma once
// The C interface of a compiled kernel: a function a kernel library exports by name, run by the host over rows of
// 8-bit, four-component pictures (BGRA or RGBA; the kernel treats the fourth byte as alpha).
//
//   extern "C" void myKernel(const OrvantaKernelArguments* arguments);
//
// A kernel reads rows [rowBegin, rowEnd) of `input` and writes the same rows of `output`; both pictures are
// `width` by `height`. It must not throw and must not keep the pointers after it returns.

#include <cstdint>

extern "C" {

struct OrvantaKernelArguments {
    const std::uint8_t* input;
    std::int64_t inputBytesPerRow;
    std::uint8_t* output;
    std::int64_t outputBytesPerRow;
    std::int32_t width;
    std::int32_t height;
    const float* parameters;
    std::int32_t parameterCount;
    std::int32_t rowBegin;
    std::int32_t rowEnd;
};

using OrvantaKernelFunction = void (*)(const OrvantaKernelArguments* arguments);
}
