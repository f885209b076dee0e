#pragma once
// A headless engine on a RunLoop installed as the main executor, with the mixer on the null sink. The
// engine is released, and the loop drained, before the loop goes away.
#include <gtest/gtest.h>

#include <memory>

#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"

namespace OrvantaAPITesting {

class EngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        engine.reset();
        loop.runUntilIdle();
    }

    static std::shared_ptr<OrvantaAPI::OrvantaEngine> makeEngine(std::string name = "Untitled") {
        return OrvantaAPI::OrvantaEngine::make(std::move(name),
                                               {.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink});
    }

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine = makeEngine();
};

}  // namespace OrvantaAPITesting
