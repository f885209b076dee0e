#pragma once
// A headless engine on a RunLoop installed as the main executor, with the mixer on the null sink. The
// engine is released, and the loop drained, before the loop goes away.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CommandBus/CommandDispatcher.h"
#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Task.h"

namespace OrvantaAPITesting {

/// `n`/`d` seconds, for the timelines the fixtures build.
inline CoreMediaPlus::Rational sec(std::int64_t n, std::int64_t d = 1) { return CoreMediaPlus::Rational(n, d); }

/// Dispatches `command` and, when it has run, records its refusal's message in `error` (left alone on success) and
/// sets `finished`: for a test that starts a command and goes on while it runs.
inline Platform::Core::Task<> dispatchRecordingFailure(CommandBus::CommandDispatcher& dispatcher,
                                                       CommandBus::AnyCommand command, std::string& error,
                                                       bool& finished) {
    const auto result = co_await dispatcher.dispatch(std::move(command));
    if (result.isFailure()) error = result.error().message();
    finished = true;
}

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
